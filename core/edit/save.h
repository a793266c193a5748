// Saving: the field texts and the found names written back into the current
// file in place, and Save As, which first makes the copy under the new name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/edit/current_exe.h"
#include "core/io/error.h"

namespace corvatel {

// Writes the texts of the shown boxes (session.exe.view) at the positions of
// every built-in version whose identifying word is in the file, then at the
// positions of the version-table entry that identified it, then every found
// name at its position; where a found name and a field overlap, the one
// edited last is written last (see CurrentExe::edits). A hidden box, a field
// at position 0 and a found name that does not lie wholly inside the file
// are never written. All writes are checked first: a text longer than its field's width
// refuses the whole save with nothing written. When a write fails part way,
// the bytes written before it are put back, so the file is as it was (the
// failure says so when they could not be). The file is locked while it is
// written (see io::WriteLock) and forced to the disk before Save reports
// success.
Status Save(const Session& session);

// One write of a save: where, the bytes it finds there (those of the file,
// with the save's earlier writes made) and the bytes it puts there.
struct PlannedWrite {
    std::uint64_t offset = 0;
    std::string before;
    std::string bytes;

    bool changes() const { return before != bytes; }
};

// Every write that Save(session) would make, in the order it makes them,
// with every check Save makes first; nothing is written. The file is opened
// for writing as Save opens it, so that one that may not be written is
// refused here too.
Result<std::vector<PlannedWrite>> PlanSave(const Session& session);

// The text of field's box, for the next Save. Refused, with the box
// unchanged, when exe's kind has no such field, when its position is not
// known (UnknownPositionText) and when text is longer than the field
// (FieldTooLongText).
Status SetFieldText(CurrentExe& exe, Field field, std::string_view text);

// After a save: the texts of the shown boxes read again from the current
// file, so that they show what it now holds where a found name was written
// over a field. On failure the boxes keep their texts.
Status ReadBackFields(Session& session);

// The answer to "Do you want to save the MPQ archive into the new exe?".
enum class ArchiveAnswer {
    Keep,    // Yes: the new file is the whole old one
    Drop,    // No: the new file ends where the archive began
    Refuse,  // no answer: nothing is done
};
using ArchiveQuestion = std::function<ArchiveAnswer()>;

// True when SaveAs to newPath copies the file, that is when newPath names
// another file than the current one: other text, and not the same existing file.
bool SaveAsCopies(const CurrentExe& exe, const std::string& newPath);
// True when SaveAs to newPath asks the archive question.
bool SaveAsAsks(const CurrentExe& exe, const std::string& newPath);

struct SaveAsResult {
    bool refused = false;  // the question was not answered; nothing changed
    Status copy;           // making the new file and putting it in place
    Status save;           // the writes of the save (into the new file when it copies)

    bool ok() const { return !refused && copy.ok() && save.ok(); }
};

// Save As to newPath. When it copies and the file has an archive, ask decides
// whether the copy keeps it. The copy is made as a new file in newPath's
// folder, the save is written into it, and only the finished file takes
// newPath's place (with its permission bits set last). Any failure before
// that leaves whatever was at newPath exactly as it was and the old file
// current; after it newPath is the current file (without the archive when
// dropped). When it does not copy, it is a Save of the file under its new
// spelling.
SaveAsResult SaveAs(Session& session, const std::string& newPath, const ArchiveQuestion& ask);

// What SaveAs to newPath would do, decided as SaveAs decides it; nothing is
// written. A copy's writes are planned on the bytes the copy takes.
struct SaveAsPlan {
    bool refused = false;              // the question was not answered
    bool copies = false;               // newPath is another file (SaveAsCopies)
    std::string target;                // newPath
    std::uint64_t length = 0;          // the length newPath will have
    bool keepsArchive = false;         // the new file holds the archive
    std::vector<PlannedWrite> writes;  // the save's writes into it
};
Result<SaveAsPlan> PlanSaveAs(const Session& session, const std::string& newPath,
                              const ArchiveQuestion& ask);

}  // namespace corvatel
