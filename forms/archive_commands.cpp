#include "forms/archive_commands.h"

#include "core/edit/archive.h"
#include "forms/messages.h"

namespace corvatel::forms {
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

std::string ProposedArchiveName(const std::string& exePath) {
    std::string name = exePath.substr(0, exePath.size() < 3 ? 0 : exePath.size() - 3);
    return name + "mpq";
}

bool CheckUnchanged(const CurrentExe& exe, UserQuestions& questions) {
    const FileState state = CheckStamp(exe);
    if (state == FileState::Unchanged) return true;
    questions.queryMessage(state == FileState::Gone ? messages::FileGone(exe.file)
                                                    : messages::FileChanged(exe.file));
    return false;
}

void ArchiveCommands::report(const Error& error, const std::string& failed) {
    if (auto m = messages::ForError(error)) {
        questions_.queryMessage(*m);
        return;
    }
    const std::string& path = error.path.empty() ? session_.exe.file : error.path;
    questions_.queryMessage(messages::ArchiveFailed(failed, path, messages::ReasonText(error)));
}

void ArchiveCommands::importCommand() {
    CurrentExe& exe = session_.exe;
    if (exe.file.empty() || exe.HasArchive) return;
    BorrowedDialog borrowed(CD);
    CD.Flags = FileDialog::kStandardFlags;
    CD.Filter = kImportFilter;
    if (!questions_.queryOpenFile(CD)) return;
    const std::string source = CD.FileName;
    if (!CheckUnchanged(exe, questions_)) return;
    // The game would go on loading the archive the file already holds.
    OtherGameArchive other = OtherGameArchive::Refuse;
    if (exe.gameLoadsFirst) {
        if (questions_.queryMessage(messages::ConfirmImportOverGameArchive(*exe.gameLoadsFirst)) !=
            Answer::Yes)
            return;
        other = OtherGameArchive::Import;
    }

    // Behind a length that is not a multiple of 512 the archive would not be
    // found again: the user may have the import pad the file first.
    const auto pad = [this, &exe](std::uint64_t length, std::uint64_t padded) {
        return questions_.queryMessage(messages::PadForArchive(exe.file, length, padded)) ==
               Answer::Yes;
    };
    auto imported = Import(exe, source, pad, other);
    Restamp(exe);
    if (!imported) {
        report(imported.error(), "imported");
        return;
    }
    if (!imported->imported) {
        questions_.queryMessage(messages::NoArchive());
        return;
    }
    questions_.queryMessage(messages::Imported(source, exe.file));
    // Imported all the same: the archive library may be wrong about it.
    auto opens = library_.tryOpen(source, imported->sourceStart);
    if (opens && opens->failure)
        questions_.queryMessage(messages::ImportedUnopened(source, *opens->failure));
}

void ArchiveCommands::extractCommand() {
    const CurrentExe& exe = session_.exe;
    if (exe.file.empty() || !exe.HasArchive) return;
    BorrowedDialog borrowed(CD);
    CD.Flags = FileDialog::kStandardFlags;
    CD.Filter = kExtractFilter;
    CD.DefaultExt = kArchiveDefaultExt;
    CD.FileName = ProposedArchiveName(exe.file);
    if (!questions_.querySaveFile(CD) || CD.FileName.empty()) return;
    if (!CheckUnchanged(exe, questions_)) return;

    // No message on success.
    if (auto written = Extract(exe, CD.FileName); !written) report(written.error(), "extracted");
}

void ArchiveCommands::removeCommand() {
    CurrentExe& exe = session_.exe;
    if (exe.file.empty() || !exe.HasArchive) return;
    // The question says what is cut; a file that cannot be read here gets
    // the question alone, and Remove then reports why.
    std::string cut;
    if (auto opens = library_.tryOpen(exe.file, exe.ExeLength))
        cut = RemoveCutText(exe.ExeLength, opens->length, opens->failure.value_or(""), kLineBreak);
    if (questions_.queryMessage(messages::ConfirmRemove(cut)) != Answer::Yes) return;
    if (!CheckUnchanged(exe, questions_)) return;
    const Status removed = Remove(exe);
    Restamp(exe);
    // Only an access error is told; the archive then stays, and so do the buttons.
    if (!removed && removed.error().kind == ErrorKind::Access)
        questions_.queryMessage(messages::AccessError());
}

}  // namespace corvatel::forms
