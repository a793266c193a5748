#include "win32/questions.h"

// After windows.h, whose types it uses.
#include <commdlg.h>

#include <vector>

#include "forms/messages.h"
#include "win32/text.h"

namespace corvatel::win32 {
namespace {

// Room for a long path (\\?\ and past MAX_PATH) in the dialogs' answer.
constexpr DWORD kPathRoom = 32768;

// The dialog for dialog's state; save picks the save dialog. On a choice the
// dialog's FileName is the file chosen.
bool Ask(forms::FileDialog& dialog, bool save) {
    const std::wstring filter = FilterText(dialog.Filter);
    const std::wstring defaultExt = FromUtf8(dialog.suffix());
    std::vector<wchar_t> file(kPathRoom, L'\0');
    const std::wstring proposed = FromUtf8(dialog.FileName);
    if (proposed.size() < file.size()) std::copy(proposed.begin(), proposed.end(), file.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ::GetActiveWindow();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kPathRoom;
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = save ? SaveFlags(dialog.Flags) : OpenFlags(dialog.Flags);
    const BOOL chosen = save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
    // Cancelled, or the dialog failed (CommDlgExtendedError): no choice either way.
    if (!chosen) return false;
    dialog.FileName = ToUtf8(file.data());
    return true;
}

}  // namespace

std::wstring FilterText(const std::string& filter) {
    if (filter.empty()) return {};
    std::wstring text = FromUtf8(filter);
    for (wchar_t& c : text)
        if (c == L'|') c = L'\0';
    text.push_back(L'\0');
    text.push_back(L'\0');
    return text;
}

DWORD OpenFlags(int flags) {
    const auto f = static_cast<DWORD>(flags);
    return (f & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY)) | OFN_PATHMUSTEXIST | OFN_EXPLORER |
           OFN_NOCHANGEDIR | OFN_LONGNAMES;
}

DWORD SaveFlags(int flags) {
    const auto f = static_cast<DWORD>(flags);
    // A file to be made need not exist yet.
    return (f & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY)) | OFN_PATHMUSTEXIST | OFN_EXPLORER |
           OFN_NOCHANGEDIR | OFN_LONGNAMES;
}

UINT MessageStyle(const forms::Message& message) {
    UINT style = MB_OK;
    if (message.buttons == forms::Buttons::YesNo) style = MB_YESNO;
    if (message.buttons == forms::Buttons::YesNoCancel) style = MB_YESNOCANCEL;
    if (message.icon == forms::Icon::Question) style |= MB_ICONQUESTION;
    if (message.icon == forms::Icon::Exclamation) style |= MB_ICONEXCLAMATION;
    // The buttons in their order: Yes, No, Cancel.
    if (message.buttons != forms::Buttons::Ok) {
        if (message.defaultButton == forms::Answer::No) style |= MB_DEFBUTTON2;
        if (message.defaultButton == forms::Answer::Cancel &&
            message.buttons == forms::Buttons::YesNoCancel)
            style |= MB_DEFBUTTON3;
    }
    return style | MB_APPLMODAL | MB_SETFOREGROUND;
}

bool NativeQuestions::queryOpenFile(forms::FileDialog& dialog) { return Ask(dialog, false); }

bool NativeQuestions::querySaveFile(forms::FileDialog& dialog) { return Ask(dialog, true); }

forms::Answer NativeQuestions::queryMessage(const forms::Message& message) {
    const std::wstring text = FromUtf8(message.text);
    const std::wstring title = FromUtf8(forms::messages::kTitle);
    const int pressed =
        ::MessageBoxW(::GetActiveWindow(), text.c_str(), title.c_str(), MessageStyle(message));
    if (pressed == IDYES) return forms::Answer::Yes;
    if (pressed == IDNO) return forms::Answer::No;
    // Cancel, Esc or the close box, where the box has a Cancel button.
    if (pressed == IDCANCEL && message.buttons == forms::Buttons::YesNoCancel)
        return forms::Answer::Cancel;
    // OK, or a box closed without a button: the safe answer.
    return message.buttons == forms::Buttons::Ok ? forms::Answer::Ok : forms::Answer::No;
}

}  // namespace corvatel::win32
