// Saving: the field texts and the found names written back into the current
// file in place, and Save As, which first makes the copy under the new name.
#pragma once

#include <functional>
#include <string>

#include "core/current_exe.h"
#include "core/error.h"

namespace corvatel {

// Writes the texts of the shown boxes (session.exe.view) at the positions of
// every built-in version whose identifying word is in the file, then at the
// positions of the version-table entry that identified it, then every found
// name at its position. A hidden box and a field at position 0 are never
// written. All writes are checked first: a text longer than its field's width
// refuses the whole save with nothing written. When a write fails part way,
// the writes made before it stay in the file.
Status Save(const Session& session);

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
    Status copy;           // making the new file; on failure the current file stays the old one
    Status save;           // the Save into the new file, which is then the current file

    bool ok() const { return !refused && copy.ok() && save.ok(); }
};

// Save As to newPath. When it copies and the file has an archive, ask decides
// whether the copy keeps it. The copy is written beside newPath under a
// temporary name and renamed over it, so a failure leaves whatever was at
// newPath untouched. After the copy newPath is the current file (without the
// archive when dropped) and Save writes into it.
SaveAsResult SaveAs(Session& session, const std::string& newPath, const ArchiveQuestion& ask);

}  // namespace corvatel
