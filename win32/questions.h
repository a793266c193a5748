// The questions the windows put to the user, with the dialogs of Windows:
// the common open and save dialogs and message boxes. Their settings are
// worked out by the functions below, so tests see them without a dialog.
#pragma once

#include <windows.h>

#include <string>

#include "forms/questions.h"

namespace corvatel::win32 {

// A filter of the forms ("Description|patterns|...") as the common dialogs
// take it: each part ended by a zero character, and one more at the end.
std::wstring FilterText(const std::string& filter);
// The OPENFILENAME flags of an open and a save dialog for the forms' flags
// (which are the Windows ones): an open dialog takes only an existing file, a
// save dialog asks before overwriting, and neither shows the read-only check
// box; neither changes this program's working directory.
DWORD OpenFlags(int flags);
DWORD SaveFlags(int flags);
// The MessageBox style of a message: its buttons, icon and default button.
UINT MessageStyle(const forms::Message& message);

class NativeQuestions : public forms::UserQuestions {
public:
    bool queryOpenFile(forms::FileDialog& dialog) override;
    bool querySaveFile(forms::FileDialog& dialog) override;
    forms::Answer queryMessage(const forms::Message& message) override;
};

}  // namespace corvatel::win32
