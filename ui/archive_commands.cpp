#include "ui/archive_commands.h"

#include "core/edit/archive.h"
#include "mpq/archive_reader.h"
#include "ui/messages.h"
#include "ui/text.h"

namespace corvatel::ui {
namespace {

// Puts the borrowed dialog state back when the command ends, whichever way.
class BorrowedDialog {
public:
    explicit BorrowedDialog(FileDialog& dialog) : dialog_(dialog), saved_(dialog) {}
    ~BorrowedDialog() { dialog_ = saved_; }
    BorrowedDialog(const BorrowedDialog&) = delete;
    BorrowedDialog& operator=(const BorrowedDialog&) = delete;

private:
    FileDialog& dialog_;
    const FileDialog saved_;
};

}  // namespace

QString ProposedArchiveName(const QString& exePath) {
    QString name = exePath;
    name.chop(3);
    return name + QStringLiteral("mpq");
}

bool CheckUnchanged(const CurrentExe& exe, UserQuestions& questions, QWidget* parent) {
    const FileState state = CheckStamp(exe);
    if (state == FileState::Unchanged) return true;
    const QString file = PathFromCore(exe.file);
    questions.queryMessage(parent, state == FileState::Gone ? messages::FileGone(file)
                                                            : messages::FileChanged(file));
    return false;
}

void ArchiveCommands::report(const Error& error, const QString& failed) {
    if (auto m = messages::ForError(error)) {
        questions_.queryMessage(parent_, *m);
        return;
    }
    const std::string& path = error.path.empty() ? session_.exe.file : error.path;
    questions_.queryMessage(parent_, messages::ArchiveFailed(failed, PathFromCore(path),
                                                             messages::ReasonText(error)));
}

void ArchiveCommands::importCommand() {
    CurrentExe& exe = session_.exe;
    if (exe.file.empty() || exe.HasArchive) return;
    BorrowedDialog borrowed(CD);
    CD.Flags = FileDialog::kStandardFlags;
    CD.Filter = kImportFilter;
    if (!questions_.queryOpenFile(parent_, CD)) return;
    const QString source = CD.FileName;
    if (!CheckUnchanged(exe, questions_, parent_)) return;
    // The game would go on loading the archive the file already holds.
    OtherGameArchive other = OtherGameArchive::Refuse;
    if (exe.gameLoadsFirst) {
        if (questions_.queryMessage(parent_, messages::ConfirmImportOverGameArchive(
                                                 *exe.gameLoadsFirst)) != Answer::Yes)
            return;
        other = OtherGameArchive::Import;
    }

    // Behind a length that is not a multiple of 512 the archive would not be
    // found again: the user may have the import pad the file first.
    const auto pad = [this, &exe](std::uint64_t length, std::uint64_t padded) {
        return questions_.queryMessage(parent_, messages::PadForArchive(PathFromCore(exe.file),
                                                                        length, padded)) ==
               Answer::Yes;
    };
    auto imported = Import(exe, PathToCore(source), pad, other);
    Restamp(exe);
    if (!imported) {
        report(imported.error(), QStringLiteral("imported"));
        return;
    }
    if (!imported->imported) {
        questions_.queryMessage(parent_, messages::NoArchive());
        return;
    }
    questions_.queryMessage(parent_, messages::Imported(PathToCore(source), exe.file));
    // Imported all the same: the archive library may be wrong about it.
    auto opens = mpq::TryOpenArchive(PathToCore(source), imported->sourceStart);
    if (opens && opens->failure)
        questions_.queryMessage(parent_,
                                messages::ImportedUnopened(PathToCore(source), *opens->failure));
}

void ArchiveCommands::extractCommand() {
    const CurrentExe& exe = session_.exe;
    if (exe.file.empty() || !exe.HasArchive) return;
    BorrowedDialog borrowed(CD);
    CD.Flags = FileDialog::kStandardFlags;
    CD.Filter = kExtractFilter;
    CD.DefaultExt = kArchiveDefaultExt;
    CD.FileName = ProposedArchiveName(PathFromCore(exe.file));
    if (!questions_.querySaveFile(parent_, CD) || CD.FileName.isEmpty()) return;
    if (!CheckUnchanged(exe, questions_, parent_)) return;

    // No message on success.
    if (auto written = Extract(exe, PathToCore(CD.FileName)); !written)
        report(written.error(), QStringLiteral("extracted"));
}

void ArchiveCommands::removeCommand() {
    CurrentExe& exe = session_.exe;
    if (exe.file.empty() || !exe.HasArchive) return;
    // The question says what is cut; a file that cannot be read here gets
    // the question alone, and Remove then reports why.
    std::string cut;
    if (auto opens = mpq::TryOpenArchive(exe.file, exe.ExeLength))
        cut = RemoveCutText(exe.ExeLength, opens->length, opens->failure.value_or(""), kLineBreak);
    if (questions_.queryMessage(parent_, messages::ConfirmRemove(cut)) != Answer::Yes) return;
    if (!CheckUnchanged(exe, questions_, parent_)) return;
    const Status removed = Remove(exe);
    Restamp(exe);
    // Only an access error is told; the archive then stays, and so do the buttons.
    if (!removed && removed.error().kind == ErrorKind::Access)
        questions_.queryMessage(parent_, messages::AccessError());
}

}  // namespace corvatel::ui
