/*
 * Takes arguments, program folder and console state from the Windows API in wide characters and
 * hands them on as UTF-8. For output, ConsoleText swaps the buffer of std::cout and std::cerr for
 * a Utf16Writer where the handle is a console. The writer gathers bytes until a flush, converts
 * the whole characters and passes them to WriteConsole. The old buffers must be back in the
 * streams before the writers are destroyed.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>

#include "cli/platform.h"
#include "core/io/wide.h"

namespace corvatel::cli {

std::vector<std::string> SplitCommandLine(const wchar_t* line) {
    std::vector<std::string> words;
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(line, &count);
    if (!argv) return words;
    // The words are copied out first, as the array and its strings are one block that the single
    // LocalFree releases.
    for (int i = 0; i < count; ++i) words.push_back(wide::ToUtf8(argv[i]));
    ::LocalFree(argv);
    return words;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> words = SplitCommandLine(::GetCommandLineW());
    // An empty list means that the split failed; argv then serves as it stands.
    if (words.empty()) words.assign(argv, argv + argc);
    // The help switch Windows programs know; no file name holds a '?'.
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i] == "/?") words[i] = "--help";
    return words;
}

std::string ProgramFolder(const char* argv0) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n == 0) return argv0;
        // A result equal to the buffer size means the path was cut, so only a smaller one is
        // accepted; otherwise the buffer doubles, from 260 to 520 and on.
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);  // cut short: try again with more room
    }
    const std::size_t slash = self.find_last_of(L"\\/");
    return wide::ToUtf8(slash == std::wstring::npos ? self : self.substr(0, slash));
}

bool StdinIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode fails on handles that are not consoles, such as files and pipes.
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool StdoutIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void BinaryStdout() {
    // What the streams hold still goes out as text, then every byte as it is.
    std::cout.flush();
    // Must follow the flush of std::cout, which may have just moved its text into this buffer.
    std::fflush(stdout);
    (void)::_setmode(::_fileno(stdout), _O_BINARY);
}

// --- Utf16Writer ------------------------------------------------------------

Utf16Writer::int_type Utf16Writer::overflow(int_type ch) {
    // No put area is ever set, so single characters arrive here; eof adds nothing and still counts
    // as success.
    if (!traits_type::eq_int_type(ch, traits_type::eof()))
        pending_.push_back(traits_type::to_char_type(ch));
    return traits_type::not_eof(ch);
}

std::streamsize Utf16Writer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    return n;
}

namespace {

// Where the last character of text begins when its bytes are not all there
// yet; text.size() when it ends with a whole character.
std::size_t CutCharacter(std::string_view text) {
    // A character has at most 4 bytes: look back over at most 3 continuation bytes.
    for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
        const auto c = static_cast<unsigned char>(text[text.size() - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        // The lead byte tells the length. For 61 E2 82 the loop stops at E2 with back 2 and length
        // 3, so the cut is at 1; once AC follows, back is 3 and the text is whole.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    // Reached for an empty text or one ending in four continuation bytes, which no further byte
    // could complete.
    return text.size();
}

}  // namespace

int Utf16Writer::sync() {
    const std::size_t whole = CutCharacter(pending_);
    // Nothing is pending but perhaps a cut character, which stays for the next flush.
    if (whole == 0) return 0;
    const std::string_view text(pending_.data(), whole);
    const int length = static_cast<int>(text.size());
    // The first call only counts the UTF-16 units, so that the buffer can be sized for the second.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring utf16(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, utf16.data(), n);
    // This ends the life of the view text; the sink gets utf16, which holds its own copy.
    pending_.erase(0, whole);
    sink_(utf16);
    return 0;
}

// --- ConsoleText ------------------------------------------------------------

namespace {

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

void WriteConsole(HANDLE h, std::wstring_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
        // One call may write less than asked, so the loop goes on from what was written; stopping
        // at 0 keeps it from running forever.
        if (!::WriteConsoleW(h, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace

struct ConsoleText::Streams {
    struct Redirect {
        std::ostream& stream;
        std::streambuf* before;
        std::unique_ptr<Utf16Writer> writer;
    };
    std::vector<Redirect> redirects;

    void use(std::ostream& stream, DWORD which) {
        HANDLE h = ::GetStdHandle(which);
        if (!IsConsole(h)) return;
        auto writer =
            std::make_unique<Utf16Writer>([h](std::wstring_view text) { WriteConsole(h, text); });
        // The stream keeps a bare pointer to the writer. It stays valid when redirects grows,
        // because moving the unique_ptr does not move the writer.
        std::streambuf* before = stream.rdbuf(writer.get());
        redirects.push_back({stream, before, std::move(writer)});
    }
};

ConsoleText::ConsoleText() : streams_(std::make_unique<Streams>()) {
    streams_->use(std::cout, STD_OUTPUT_HANDLE);
    streams_->use(std::cerr, STD_ERROR_HANDLE);
}

ConsoleText::~ConsoleText() {
    for (auto& r : streams_->redirects) {
        // The flush must come before the swap, so that pending text still goes through the writer.
        // The writers die with streams_ after this body, while the standard streams live on.
        r.stream.flush();
        r.stream.rdbuf(r.before);
    }
}

}  // namespace corvatel::cli
