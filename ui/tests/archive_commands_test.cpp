/*
 * Runs the import, extract and remove commands on real files in a temporary folder and compares
 * the bytes they leave behind. A test calls open() to write an executable and load it into the
 * session, then queues answers in the scripted questions, may arm a fault in the file layer, and
 * runs a command made by commands(). Afterwards it checks the messages shown, the files, the
 * session's view of the executable and that the shared file dialog state is as it was. Most
 * archives are synthetic and cannot be opened by the archive library; where a sound one matters,
 * the smpq tool makes it.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/edit/archive.h"
#include "core/io/copy.h"
#include "core/io/file_io.h"
#include "forms/archive_commands.h"
#include "mpq/forms_library.h"
#include "mpq/tests/smpq.h"
#include "ui/questions.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::forms::ArchiveCommands;
using corvatel::forms::ProposedArchiveName;
using corvatel::test::B;
using corvatel::test::ExeBuilder;
using corvatel::ui::test::ReadFile;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::Shown;
using corvatel::ui::test::ShownDialog;
using corvatel::ui::test::ShownMessage;
using corvatel::ui::test::WriteFile;

namespace {

// Put into the file dialog's state by open(). The commands show filters of their own, so a test
// can tell that this one is back afterwards.
const QString kExeFilter = QStringLiteral("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*");

// The kind of failure a data row asks for. arm() turns it into a failing read or write for import
// and extract; removeAsksFirst maps it to other operations.
enum class Fault { None, DiskFull, Access, ReadError };

}  // namespace

// Lets addColumn and QFETCH carry these types in the data tables.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(std::optional<Answer>)

class ArchiveCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;  // a fresh one for each test
    Session session;
    FileDialog CD;
    ScriptedQuestions questions;
    mpq::FormsLibrary library;

    // 2048 bytes is a multiple of 512, so an archive appended to it is found without padding and
    // no padding question gets in the way.
    const std::string head = ExeBuilder(2048).bytes();
    // Three pieces, so a fault can strike part way.
    const std::string archive = ExeBuilder(0).archiveAt(0, 2 * CopyChunk + 100).bytes();

    QString path(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }

    // The main window after opening StarCraft.exe with these bytes.
    QString open(const std::string& bytes) {
        // Must come first in a test, as it replaces the session, the dialog state and the scripted
        // questions together.
        QString exe = path("StarCraft.exe");
        WriteFile(exe, bytes);
        session = Session{};
        // qFatal, because QVERIFY leaves with a plain return and cannot be used in a function that
        // returns a value.
        if (!OpenFile(session, PathToCore(exe))) qFatal("the test executable did not open");
        // The flags start at 0, so the 4102 that the tests see in the shown dialogs was set by the
        // command, and comparing CD afterwards shows that it was taken back.
        CD = FileDialog{PathToCore(exe), ToUtf8(kExeFilter), "*.exe", 0};
        // Drops earlier answers too, so chooseFile() and answer() have to be called after open().
        questions = ScriptedQuestions{};
        return exe;
    }

    // Each call makes a new command object over the same members, so the outcome of one command is
    // seen in session and CD and by the next object.
    ArchiveCommands commands() { return ArchiveCommands(session, CD, questions, library); }

    // Resets first, so that counting begins with the command under test. The number tells which
    // operation of its kind fails: write 1 fails before anything is written, write 2 after a first
    // piece has gone through, and read 3 after two reads have succeeded.
    static void arm(Fault fault) {
        io::FaultInjector::reset();
        switch (fault) {
            case Fault::None: break;
            case Fault::DiskFull: io::FaultInjector::failAt(io::Op::Write, 2, ENOSPC); break;
            case Fault::Access: io::FaultInjector::failAt(io::Op::Write, 1, EACCES); break;
            case Fault::ReadError: io::FaultInjector::failAt(io::Op::Read, 3, EIO); break;
        }
    }

private slots:
    void init() {
        // Replacing the pointer deletes the preceding test's folder with its files, so a test may
        // list the folder and expect only what it wrote itself.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        io::FaultInjector::reset();
    }
    // Runs even when a failed check left the test early, so an armed fault cannot reach the next
    // one.
    void cleanup() { io::FaultInjector::reset(); }

    // The last three characters are replaced, whatever they are: "StarCraft.exe" gives
    // "StarCraft.mpq", "starcraft" loses its "aft" and gives "starcrmpq", and "ab", shorter than
    // three, is replaced whole by "mpq".
    void proposedName_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("game") << "/games/x/StarCraft.exe"
                              << "/games/x/StarCraft.mpq";
        QTest::newRow("upper case") << "/games/STAREDIT.EXE"
                                    << "/games/STAREDIT.mpq";
        QTest::newRow("no extension") << "/games/starcraft"
                                      << "/games/starcrmpq";
        QTest::newRow("short") << "ab"
                               << "mpq";
    }
    void proposedName() {
        QFETCH(QString, exe);
        QFETCH(QString, proposed);
        QCOMPARE(PathFromCore(ProposedArchiveName(PathToCore(exe))), proposed);
    }

    void importAppendsTheArchiveAndSaysSo() {
        const QString exe = open(head);
        const FileDialog before = CD;
        const QString source = path("maps.mpq");
        WriteFile(source, head + archive);  // an executable carrying an archive at 2048
        questions.chooseFile(source);
        commands().importCommand();

        QCOMPARE(questions.dialogs.size(), std::size_t{1});
        const ShownDialog& shown = questions.dialogs[0].state;
        QVERIFY(!questions.dialogs[0].save);
        QCOMPARE(shown.Flags, 4102);
        QCOMPARE(shown.Filter, FromUtf8(forms::kImportFilter));
        QCOMPARE(shown.FileName, exe);
        // The synthetic archive has no tables: the archive library's warning
        // follows the success.
        const auto told = questions.texts();
        QCOMPARE(told.size(), std::size_t{2});
        QCOMPARE(told[0], "\"" + source + "\" was imported into \"" + exe + "\" successfully.");
        QVERIFY2(told[1].startsWith("\"" + source + "\": the archive cannot be read: "),
                 qPrintable(told[1]));
        // Only the part of the source from its archive on is taken; the 2048 bytes of program
        // before it are not copied along.
        VERIFY_SAME_BYTES(ReadFile(exe), head + archive);
        // ExeLength is where the program ends and the archive begins, so it stays 2048 although
        // the file has grown.
        QCOMPARE(session.exe.ExeLength, std::uint64_t{2048});
        QCOMPARE(session.exe.HasArchive, true);
        QVERIFY(CD == before);
    }

    void importAsksWhereTheGameWouldLoadAnotherArchive_data() {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("no") << Answer::No;
        QTest::newRow("yes") << Answer::Yes;
    }
    void importAsksWhereTheGameWouldLoadAnotherArchive() {
        QFETCH(Answer, answer);
        // A header of format version 1 at 1024, which the game's library
        // opens before anything appended.
        const std::string bytes =
            ExeBuilder(2048).put(1025, B("MPQ\x1A\x2C\0\0\0\0\x10\0\0\x01\0")).bytes();
        // put() counts positions from 1, so 1025 is the offset 1024 that the question names; the
        // header size 44 in the text is the byte 0x2C after the signature.
        const QString exe = open(bytes);
        const CurrentExe before = session.exe;
        const QString source = path("maps.mpq");
        WriteFile(source, archive);
        questions.chooseFile(source);
        questions.answer(answer);
        commands().importCommand();

        QVERIFY(!questions.messages.empty());
        const ShownMessage asked = questions.messages[0];
        QCOMPARE(asked.text,
                 QStringLiteral("The game would load the archive at offset 1024 (format version 1, "
                                "header size 44), which the file already holds, and not the "
                                "imported one.\r\nImport it all the same?"));
        QCOMPARE(asked.buttons, Buttons::YesNo);
        QCOMPARE(asked.icon, Icon::Exclamation);
        QCOMPARE(asked.defaultButton, Answer::No);
        // No ends the command right after the question, with file and session untouched. Yes
        // appends behind byte 2048 and leaves the earlier header where it is.
        if (answer == Answer::No) {
            QCOMPARE(questions.messages.size(), std::size_t{1});
            VERIFY_SAME_BYTES(ReadFile(exe), bytes);
            QVERIFY(session.exe == before);
        } else {
            // The synthetic archive has no tables: the archive library's
            // warning follows the success.
            const auto told = questions.texts();
            QCOMPARE(told.size(), std::size_t{3});
            QCOMPARE(told[1], "\"" + source + "\" was imported into \"" + exe + "\" successfully.");
            QVERIFY2(told[2].startsWith("\"" + source + "\": the archive cannot be read: "),
                     qPrintable(told[2]));
            VERIFY_SAME_BYTES(ReadFile(exe), bytes + archive);
            QCOMPARE(session.exe.HasArchive, true);
        }
        QCOMPARE(questions.unscripted, 0);
    }

    // An empty message means that nothing is shown. The others are compared as the beginning of
    // the text only, so the command may add details after them.
    void importThatDoesNotImport_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("sourceHasArchive");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("cancelled") << true << true << Fault::None << none;
        QTest::newRow("no archive in the source")
            << false << false << Fault::None << "This file does not contain an mpq archive.";
        QTest::newRow("disk full part way") << false << true << Fault::DiskFull << "Disk full.";
        QTest::newRow("access error")
            << false << true << Fault::Access
            << "Cannot write to file.\r\nThe file is being used by another program.";
        QTest::newRow("read error part way")
            << false << true << Fault::ReadError << "The archive could not be imported.";
    }
    void importThatDoesNotImport() {
        QFETCH(bool, cancel);
        QFETCH(bool, sourceHasArchive);
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        const QString exe = open(head);
        const FileDialog before = CD;
        const QString source = path("source.bin");
        // The archive at 700 counts as none: 700 is not a multiple of 512, and the scan finds
        // archives only at such offsets.
        WriteFile(source, sourceHasArchive ? archive : ExeBuilder(0).archiveAt(700, 100).bytes());
        questions.chooseFile(cancel ? std::nullopt : std::optional<QString>(source));
        // Armed only now, so that the preparation above neither meets the fault nor uses up its
        // count.
        arm(fault);
        commands().importCommand();
        io::FaultInjector::reset();

        if (message.isEmpty()) {
            QVERIFY(questions.messages.empty());
        } else {
            QCOMPARE(questions.messages.size(), std::size_t{1});
            QVERIFY2(questions.messages[0].text.startsWith(message),
                     qPrintable(questions.messages[0].text));
            QCOMPARE(questions.messages[0].buttons, Buttons::Ok);
        }
        // Nothing of a partial archive stays behind the executable.
        VERIFY_SAME_BYTES(ReadFile(exe), head);
        // The session must still describe the file on disk after a failure: the same length, the
        // same name and no archive.
        QCOMPARE(session.exe.ExeLength, std::uint64_t{2048});
        QCOMPARE(session.exe.file, PathToCore(exe));
        QCOMPARE(session.exe.HasArchive, false);
        QVERIFY(CD == before);
    }

    // An executable whose length is not a multiple of 512: the archive would
    // not be found behind it, and padding is offered first.
    void importIntoAnUnalignedExecutableOffersPadding_data() {
        // The next multiple of 512 after 1000 is 1024, so Yes puts 24 zero bytes between program
        // and archive, and No puts none.
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("padding");
        QTest::newRow("yes pads") << Answer::Yes << 24;
        QTest::newRow("no imports behind the last byte") << Answer::No << 0;
    }
    void importIntoAnUnalignedExecutableOffersPadding() {
        QFETCH(Answer, answer);
        QFETCH(int, padding);
        const std::string odd = ExeBuilder(1000).bytes();
        const QString exe = open(odd);
        const QString source = path("maps.mpq");
        WriteFile(source, archive);
        questions.chooseFile(source);
        questions.answer(answer);
        commands().importCommand();

        // The synthetic archive has no tables: the archive library's warning
        // follows the success.
        QCOMPARE(questions.messages.size(), std::size_t{3});
        // The question comes before anything is reported as imported, and it names both lengths:
        // 1000 now, 1024 when padded.
        QCOMPARE(questions.messages[0], messages::PadForArchive(PathToCore(exe), 1000, 1024));
        QVERIFY(questions.messages[0].text.contains("would not be found"));
        QCOMPARE(questions.messages[0].buttons, Buttons::YesNo);
        QCOMPARE(questions.messages[1].text,
                 "\"" + source + "\" was imported into \"" + exe + "\" successfully.");
        QVERIFY2(questions.messages[2].text.startsWith("\"" + source +
                                                       "\": the archive cannot be read: "),
                 qPrintable(questions.messages[2].text));
        const std::string zeros(static_cast<std::size_t>(padding), '\0');
        VERIFY_SAME_BYTES(ReadFile(exe), odd + zeros + archive);
        // The padding counts as part of the program from then on: 1000 + 24 = 1024, or 1000 when
        // the answer was No.
        QCOMPARE(session.exe.ExeLength, std::uint64_t(1000 + padding));
        QCOMPARE(session.exe.HasArchive, true);
        QCOMPARE(questions.unscripted, 0);

        // Opened again, the padded file has its archive where the scan finds it.
        Session reopened;
        QVERIFY(OpenFile(reopened, PathToCore(exe)).ok());
        // Right after the import the session has an archive either way, as it knows what was
        // appended. Opening again depends on the scan, which finds the archive at 1024 but not at
        // 1000.
        QCOMPARE(reopened.exe.HasArchive, padding > 0);
    }

    // Nothing is asked when the source holds no archive or the executable
    // already ends at a multiple of 512.
    void importAsksNothingWhereNothingNeedsPadding() {
        // At 1000 bytes this executable would need padding, so the lack of a question shows that
        // the source is examined for an archive first.
        const QString exe = open(ExeBuilder(1000).bytes());
        const QString none = path("none.bin");
        WriteFile(none, ExeBuilder(3000).bytes());
        questions.chooseFile(none);
        commands().importCommand();
        QCOMPARE(questions.texts(),
                 std::vector<QString>{"This file does not contain an mpq archive."});
        VERIFY_SAME_BYTES(ReadFile(exe), ExeBuilder(1000).bytes());
    }

    void extractWritesTheArchiveWhereChosen() {
        const QString exe = open(head + archive);
        const FileDialog before = CD;
        const QString target = path("maps.mpq");
        questions.chooseFile(target);
        commands().extractCommand();

        QCOMPARE(questions.dialogs.size(), std::size_t{1});
        const ShownDialog& shown = questions.dialogs[0].state;
        QVERIFY(questions.dialogs[0].save);
        QCOMPARE(shown.Flags, 4102);
        QCOMPARE(shown.Filter, FromUtf8(forms::kExtractFilter));
        QCOMPARE(shown.DefaultExt, QStringLiteral("*.mpq"));
        // The save dialog proposes the executable's own path with its last three characters
        // changed to "mpq".
        QCOMPARE(shown.FileName, path("StarCraft.mpq"));
        QVERIFY(questions.messages.empty());  // no message on success
        VERIFY_SAME_BYTES(ReadFile(target), archive);
        VERIFY_SAME_BYTES(ReadFile(exe), head + archive);
        QCOMPARE(session.exe.HasArchive, true);
        QVERIFY(CD == before);
    }

    // As in the import table, an empty message means that nothing is shown, and the other texts
    // are compared as beginnings.
    void extractThatDoesNotExtract_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("ontoItself");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("cancelled") << true << false << Fault::None << none;
        QTest::newRow("disk full part way") << false << false << Fault::DiskFull << "Disk full.";
        QTest::newRow("access error")
            << false << false << Fault::Access
            << "Cannot write to file.\r\nThe file is being used by another program.";
        QTest::newRow("onto the executable itself")
            << false << true << Fault::None << "The archive could not be extracted.";
    }
    void extractThatDoesNotExtract() {
        QFETCH(bool, cancel);
        QFETCH(bool, ontoItself);
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        const QString exe = open(head + archive);
        const FileDialog before = CD;
        // The chosen target already exists, so a failed extraction could destroy it; the checks
        // below require its old contents to survive.
        const QString earlier = path("old.mpq");
        WriteFile(earlier, "an earlier file");
        const QString target = ontoItself ? exe : earlier;
        questions.chooseFile(cancel ? std::nullopt : std::optional<QString>(target));
        arm(fault);
        commands().extractCommand();
        io::FaultInjector::reset();

        if (message.isEmpty()) {
            QVERIFY(questions.messages.empty());
        } else {
            QCOMPARE(questions.messages.size(), std::size_t{1});
            QVERIFY2(questions.messages[0].text.startsWith(message),
                     qPrintable(questions.messages[0].text));
        }
        // Here the fixed opening is followed by the reason, which must be the one for extracting
        // onto the executable itself. The text is built from pointer and size, so it need not end
        // in a null.
        if (ontoItself)
            QVERIFY(questions.messages[0].text.contains(
                QString::fromLatin1(kExtractOntoItselfText.data(),
                                    static_cast<qsizetype>(kExtractOntoItselfText.size()))));
        VERIFY_SAME_BYTES(ReadFile(exe), head + archive);
        VERIFY_SAME_BYTES(ReadFile(earlier), "an earlier file");
        // No half-written file, no temporary file left behind.
        QCOMPARE(QDir(dir->path())
                     .entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                 (QStringList{"old.mpq", "StarCraft.exe"}));
        QCOMPARE(session.exe.HasArchive, true);
        QVERIFY(CD == before);
    }

    // A real archive, made by the archive library's own tool.
    std::string realArchive() {
        // Although declared among the slots, this does not run as a test: Qt Test calls only slots
        // that return void and take no parameters.
        const corvatel::test::Smpq smpq(PathToCore(dir->path()));
        WriteFile(path("readme.txt"), "the files of a map\n");
        // qFatal for the same reason as in open(): the check macros cannot leave a function that
        // returns a string.
        if (smpq.make("real.mpq", {"readme.txt"}).empty()) qFatal("smpq could not make an archive");
        return ReadFile(path("real.mpq"));
    }

    void importWarnsWhenTheLibraryCannotOpenTheSource_data() {
        // 16 and 20 are the places in the archive's header that hold the positions of the hash
        // table and the block table.
        QTest::addColumn<int>("tableAt");  // the table position made to point far away; 0: none
        QTest::addColumn<bool>("warned");
        QTest::newRow("sound archive") << 0 << false;
        QTest::newRow("hash table outside") << 16 << true;
        QTest::newRow("block table outside") << 20 << true;
    }
    void importWarnsWhenTheLibraryCannotOpenTheSource() {
        QFETCH(int, tableAt);
        QFETCH(bool, warned);
        std::string real = realArchive();
        // The four bytes are 0x7FFFFFF0 in little-endian order, nearly 2 GiB and far behind the
        // end of this small archive, so the library looks for the table outside the file.
        if (tableAt > 0)
            real.replace(static_cast<std::size_t>(tableAt), 4, std::string("\xF0\xFF\xFF\x7F", 4));
        const QString exe = open(head);
        const QString source = path("maps.mpq");
        WriteFile(source, real);
        questions.chooseFile(source);
        commands().importCommand();

        // An archive the library cannot open is imported byte for byte all the same; the user gets
        // a warning after the success message, not a refusal.
        VERIFY_SAME_BYTES(ReadFile(exe), head + real);
        const auto told = questions.texts();
        QCOMPARE(told.size(), std::size_t{warned ? 2u : 1u});
        QCOMPARE(told[0], "\"" + source + "\" was imported into \"" + exe + "\" successfully.");
        if (warned) {
            QVERIFY2(told[1].startsWith("\"" + source +
                                        "\": the archive library cannot open the archive: "),
                     qPrintable(told[1]));
            QVERIFY2(told[1].endsWith("; the archive is imported as it is"), qPrintable(told[1]));
            QCOMPARE(questions.messages[1].icon, Icon::Exclamation);
        }
    }

    void removeSaysWhatItCuts_data() {
        QTest::addColumn<bool>("straySignature");
        QTest::newRow("appended archive") << false;
        QTest::newRow("signature inside the program") << true;
    }
    void removeSaysWhatItCuts() {
        QFETCH(bool, straySignature);
        std::string program = ExeBuilder(4096).bytes();
        // Replaces eight bytes by eight, so the program stays 4096 bytes long. The length 8 is
        // passed because the literal holds zero bytes, at which a plain C string would end.
        if (straySignature) program.replace(1024, 8, std::string("MPQ\x1A\x20\0\0\0", 8));
        const std::string bytes = program + realArchive();
        const QString exe = open(bytes);
        // The scan takes the first signature it meets at a multiple of 512. With the stray one at
        // 1024, the cut would take the last 3072 bytes of the program along with the archive, and
        // the question has to show that.
        const std::uint64_t cutAt = straySignature ? 1024 : 4096;
        QCOMPARE(session.exe.ExeLength, cutAt);
        // Only the wording of the question is of interest, so No keeps the file whole for the
        // comparison at the end.
        questions.answer(Answer::No);
        commands().removeCommand();

        QCOMPARE(questions.messages.size(), std::size_t{1});
        const QStringList lines = questions.messages[0].text.split("\r\n");
        // Two lines of question and one for the cut; the fourth, a warning about the archive,
        // comes only when the library cannot open what stands at the cut.
        QCOMPARE(lines.size(), straySignature ? 4 : 3);
        QCOMPARE(lines[2], QString("The file is cut at offset %1: the %2 bytes from there to its "
                                   "end are removed.")
                               .arg(cutAt)
                               .arg(bytes.size() - cutAt));
        if (straySignature)
            QVERIFY2(lines[3].startsWith("The archive ") && lines[3].contains("archive library"),
                     qPrintable(lines[3]));
        VERIFY_SAME_BYTES(ReadFile(exe), bytes);
    }

    void removeAsksFirst_data() {
        // An empty optional scripts no answer at all, so the question is answered by its default
        // button, which must be No.
        QTest::addColumn<std::optional<Answer>>("answer");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QStringList>("afterQuestion");
        QTest::newRow("yes") << std::optional(Answer::Yes) << Fault::None << true << QStringList{};
        QTest::newRow("no") << std::optional(Answer::No) << Fault::None << false << QStringList{};
        QTest::newRow("the default button")
            << std::optional<Answer>() << Fault::None << false << QStringList{};
        QTest::newRow("yes, file in use")
            << std::optional(Answer::Yes) << Fault::Access << false
            << QStringList{"Cannot write to file.\r\nThe file is being used by another program."};
        QTest::newRow("yes, other error shows nothing")
            << std::optional(Answer::Yes) << Fault::ReadError << false << QStringList{};
    }
    void removeAsksFirst() {
        QFETCH(std::optional<Answer>, answer);
        QFETCH(Fault, fault);
        QFETCH(bool, removed);
        QFETCH(QStringList, afterQuestion);
        const QString exe = open(head + archive);
        const FileDialog before = CD;
        if (answer) questions.answer(*answer);
        // The fault names are mapped anew here instead of through arm(), because removing shortens
        // the file and copies nothing: Access becomes a file in use when it is opened, ReadError a
        // failed resize.
        io::FaultInjector::reset();
        // The first open is the question's look at the archive; the second Remove's.
        if (fault == Fault::Access) io::FaultInjector::failAt(io::Op::Open, 2, ETXTBSY);
        if (fault == Fault::ReadError) io::FaultInjector::failAt(io::Op::Resize, 1, EIO);
        commands().removeCommand();
        io::FaultInjector::reset();

        QVERIFY(!questions.messages.empty());
        const ShownMessage& asked = questions.messages[0];
        QCOMPARE(asked.buttons, Buttons::YesNo);
        QCOMPARE(asked.icon, Icon::Exclamation);
        QCOMPARE(asked.defaultButton, Answer::No);
        // What is cut, and that the library cannot open the synthetic archive.
        const QString question = QStringLiteral(
            "Are you sure you want to permanently\r\n"
            "remove the MPQ archive from this file?\r\n"
            "The file is cut at offset 2048: the %1 bytes from there to its end are removed.\r\n"
            "The archive cannot be read: its hash table of ");
        QVERIFY2(asked.text.startsWith(question.arg(archive.size())), qPrintable(asked.text));
        // Collects whatever was shown after the question, so an extra message fails the comparison
        // just as a missing one does.
        QStringList rest;
        for (std::size_t i = 1; i < questions.messages.size(); ++i)
            rest << questions.messages[i].text;
        QCOMPARE(rest, afterQuestion);
        // Unless the removal succeeded the file must be complete, with its archive still behind
        // the program.
        VERIFY_SAME_BYTES(ReadFile(exe), (removed ? head : head + archive));
        QCOMPARE(session.exe.HasArchive, !removed);
        QVERIFY(questions.dialogs.empty());
        QVERIFY(CD == before);
    }

    void extractRemoveImportGivesBackTheFile() {
        const std::string original = head + archive;
        const QString exe = open(original);
        const QString taken = path("StarCraft.mpq");
        // The answers are queued in the order the commands ask for them: the save dialog of the
        // extraction, the question of the removal, the open dialog of the import.
        questions.chooseFile(taken);
        questions.answer(Answer::Yes);
        questions.chooseFile(taken);
        // One object runs all three commands, so each must work with the session as the one before
        // left it; the import is possible only because the removal cleared HasArchive.
        ArchiveCommands c = commands();
        c.extractCommand();
        c.removeCommand();
        VERIFY_SAME_BYTES(ReadFile(exe), head);
        QCOMPARE(session.exe.HasArchive, false);
        c.importCommand();
        VERIFY_SAME_BYTES(ReadFile(exe), original);
        QCOMPARE(session.exe.HasArchive, true);
        QCOMPARE(questions.unscripted, 0);
        QCOMPARE(PathFromCore(CD.FileName), exe);
    }

    // Extracting and removing need an archive in the open file, importing needs a file without
    // one; otherwise the command returns without a dialog or a message.
    void disabledCommandsDoNothing() {
        // The buttons are disabled then; a stray call still changes nothing.
        const QString plain = open(head);
        commands().extractCommand();
        commands().removeCommand();
        VERIFY_SAME_BYTES(ReadFile(plain), head);
        open(head + archive);
        commands().importCommand();
        QVERIFY(questions.dialogs.empty());
        QVERIFY(questions.messages.empty());
        QCOMPARE(questions.unscripted, 0);
    }
};

QTEST_MAIN(ArchiveCommandsTest)
#include "archive_commands_test.moc"
