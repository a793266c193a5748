#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/archive.h"
#include "core/copy.h"
#include "core/file_io.h"
#include "ui/archive_commands.h"
#include "ui/messages.h"
#include "ui/tests/scripted_questions.h"
#include "ui/tests/support.h"
#include "ui/text.h"

using namespace corvatel;
using namespace corvatel::ui;
using corvatel::test::B;
using corvatel::test::ExeBuilder;
using corvatel::ui::test::ReadFile;
using corvatel::ui::test::ScriptedQuestions;
using corvatel::ui::test::WriteFile;

namespace {

const QString kExeFilter = QStringLiteral("StarCraft.exe; StarEdit.exe|*.exe|All Files (*.*)|*.*");

enum class Fault { None, DiskFull, Access, ReadError };

}  // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(std::optional<Answer>)

class ArchiveCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;  // a fresh one for each test
    Session session;
    FileDialog CD;
    ScriptedQuestions questions;
    QWidget window;

    const std::string head = ExeBuilder(2048).bytes();
    // Three pieces, so a fault can strike part way.
    const std::string archive = ExeBuilder(0).archiveAt(0, 2 * CopyChunk + 100).bytes();

    QString path(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }

    // The main window after opening StarCraft.exe with these bytes.
    QString open(const std::string& bytes) {
        QString exe = path("StarCraft.exe");
        WriteFile(exe, bytes);
        session = Session{};
        if (!OpenFile(session, PathToCore(exe))) qFatal("the test executable did not open");
        CD = FileDialog{exe, kExeFilter, QStringLiteral("*.exe"), 0};
        questions = ScriptedQuestions{};
        return exe;
    }

    ArchiveCommands commands() { return ArchiveCommands(session, CD, questions, &window); }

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
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        io::FaultInjector::reset();
    }
    void cleanup() { io::FaultInjector::reset(); }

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
        QCOMPARE(ProposedArchiveName(exe), proposed);
    }

    void importAppendsTheArchiveAndSaysSo() {
        const QString exe = open(head);
        const FileDialog before = CD;
        const QString source = path("maps.mpq");
        WriteFile(source, head + archive);  // an executable carrying an archive at 2048
        questions.chooseFile(source);
        commands().importCommand();

        QCOMPARE(questions.dialogs.size(), std::size_t{1});
        const FileDialog& shown = questions.dialogs[0].state;
        QVERIFY(!questions.dialogs[0].save);
        QCOMPARE(shown.Flags, 4102);
        QCOMPARE(shown.Filter, kImportFilter);
        QCOMPARE(shown.FileName, exe);
        QCOMPARE(questions.texts(), std::vector<QString>{"\"" + source + "\" was imported into \"" +
                                                         exe + "\" successfully."});
        VERIFY_SAME_BYTES(ReadFile(exe), head + archive);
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
        const QString exe = open(bytes);
        const CurrentExe before = session.exe;
        const QString source = path("maps.mpq");
        WriteFile(source, archive);
        questions.chooseFile(source);
        questions.answer(answer);
        commands().importCommand();

        QVERIFY(!questions.messages.empty());
        const Message asked = questions.messages[0];
        QCOMPARE(asked.text,
                 QStringLiteral("The game would load the archive at offset 1024 (format version 1, "
                                "header size 44), which the file already holds, and not the "
                                "imported one.\r\nImport it all the same?"));
        QCOMPARE(asked.buttons, Buttons::YesNo);
        QCOMPARE(asked.icon, Icon::Exclamation);
        QCOMPARE(asked.defaultButton, Answer::No);
        if (answer == Answer::No) {
            QCOMPARE(questions.messages.size(), std::size_t{1});
            VERIFY_SAME_BYTES(ReadFile(exe), bytes);
            QVERIFY(session.exe == before);
        } else {
            QCOMPARE(questions.texts().back(),
                     "\"" + source + "\" was imported into \"" + exe + "\" successfully.");
            VERIFY_SAME_BYTES(ReadFile(exe), bytes + archive);
            QCOMPARE(session.exe.HasArchive, true);
        }
        QCOMPARE(questions.unscripted, 0);
    }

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
        WriteFile(source, sourceHasArchive ? archive : ExeBuilder(0).archiveAt(700, 100).bytes());
        questions.chooseFile(cancel ? std::nullopt : std::optional<QString>(source));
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
        QCOMPARE(session.exe.ExeLength, std::uint64_t{2048});
        QCOMPARE(session.exe.file, PathToCore(exe));
        QCOMPARE(session.exe.HasArchive, false);
        QVERIFY(CD == before);
    }

    void extractWritesTheArchiveWhereChosen() {
        const QString exe = open(head + archive);
        const FileDialog before = CD;
        const QString target = path("maps.mpq");
        questions.chooseFile(target);
        commands().extractCommand();

        QCOMPARE(questions.dialogs.size(), std::size_t{1});
        const FileDialog& shown = questions.dialogs[0].state;
        QVERIFY(questions.dialogs[0].save);
        QCOMPARE(shown.Flags, 4102);
        QCOMPARE(shown.Filter, kExtractFilter);
        QCOMPARE(shown.DefaultExt, QStringLiteral("*.mpq"));
        QCOMPARE(shown.FileName, path("StarCraft.mpq"));
        QVERIFY(questions.messages.empty());  // no message on success
        VERIFY_SAME_BYTES(ReadFile(target), archive);
        VERIFY_SAME_BYTES(ReadFile(exe), head + archive);
        QCOMPARE(session.exe.HasArchive, true);
        QVERIFY(CD == before);
    }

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

    void removeAsksFirst_data() {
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
        io::FaultInjector::reset();
        if (fault == Fault::Access) io::FaultInjector::failAt(io::Op::Open, 1, ETXTBSY);
        if (fault == Fault::ReadError) io::FaultInjector::failAt(io::Op::Resize, 1, EIO);
        commands().removeCommand();
        io::FaultInjector::reset();

        QVERIFY(!questions.messages.empty());
        QCOMPARE(questions.messages[0], messages::ConfirmRemove());
        QCOMPARE(questions.messages[0].text,
                 QStringLiteral("Are you sure you want to permanently\r\n"
                                "remove the MPQ archive from this file?"));
        QStringList rest;
        for (std::size_t i = 1; i < questions.messages.size(); ++i)
            rest << questions.messages[i].text;
        QCOMPARE(rest, afterQuestion);
        VERIFY_SAME_BYTES(ReadFile(exe), (removed ? head : head + archive));
        QCOMPARE(session.exe.HasArchive, !removed);
        QVERIFY(questions.dialogs.empty());
        QVERIFY(CD == before);
    }

    void extractRemoveImportGivesBackTheFile() {
        const std::string original = head + archive;
        const QString exe = open(original);
        const QString taken = path("StarCraft.mpq");
        questions.chooseFile(taken);
        questions.answer(Answer::Yes);
        questions.chooseFile(taken);
        ArchiveCommands c = commands();
        c.extractCommand();
        c.removeCommand();
        VERIFY_SAME_BYTES(ReadFile(exe), head);
        QCOMPARE(session.exe.HasArchive, false);
        c.importCommand();
        VERIFY_SAME_BYTES(ReadFile(exe), original);
        QCOMPARE(session.exe.HasArchive, true);
        QCOMPARE(questions.unscripted, 0);
        QCOMPARE(CD.FileName, exe);
    }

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
