// corvatel-edit.exe: the main window on the file named on the command line,
// native to Windows.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <optional>
#include <string>

#include "core/edit/current_exe.h"
#include "core/format/table_location.h"
#include "forms/guard.h"
#include "forms/messages.h"
#include "mpq/forms_library.h"
#include "win32/main_window.h"
#include "win32/questions.h"
#include "win32/text.h"

namespace {

// The folder this program was started from.
std::string ProgramFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0) return ".";
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);  // cut short: again with more room
    }
    const std::size_t slash = self.find_last_of(L"\\/");
    return corvatel::win32::ToUtf8(slash == std::wstring::npos ? self : self.substr(0, slash));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    // A start stopped by an exception leaves the window with what was loaded
    // so far, and says so.
    const std::string appDir = ProgramFolder();
    const std::string file =
        corvatel::win32::ToUtf8(corvatel::win32::CommandLinePath(::GetCommandLineW()));
    corvatel::Session session;
    corvatel::StartupReport report;
    const std::optional<std::string> stopped = corvatel::forms::Guard([&] {
        report = corvatel::Startup(session, appDir, file, corvatel::LocateVersionTable(appDir));
    });
    corvatel::win32::NativeQuestions questions;
    corvatel::mpq::FormsLibrary library;
    corvatel::win32::MainWindow window(instance, session, questions, library);
    if (!window.window().handle()) return 1;
    window.window().endsProgram();
    window.show(show);
    window.reportStartup(report);
    if (stopped) questions.queryMessage(corvatel::forms::messages::CommandStopped(*stopped));
    return corvatel::win32::RunMessages(window.window());
}
