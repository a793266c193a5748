// How a path divides into folders. '/' separates folders everywhere; on
// Windows '\' does too, and a path may begin with a drive ("C:") or a server
// share ("\\server\share\").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvatel::paths {

#ifdef _WIN32
inline constexpr bool kWindowsPaths = true;
inline constexpr char kSeparator = '\\';
#else
inline constexpr bool kWindowsPaths = false;
inline constexpr char kSeparator = '/';
#endif

constexpr bool IsSeparator(char c) { return c == '/' || (kWindowsPaths && c == '\\'); }

// Where the last name of path starts: after its last separator, or after the
// drive of "C:name"; 0 when path is a name alone.
constexpr std::size_t NameStart(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return i;
    if (kWindowsPaths && path.size() >= 2 && path[1] == ':') return 2;
    return 0;
}

// The folder part with its separator ("C:\games\" of "C:\games\x.exe"), empty
// for a name alone; and the name part.
constexpr std::string_view FolderPart(std::string_view path) {
    return path.substr(0, NameStart(path));
}
constexpr std::string_view NamePart(std::string_view path) { return path.substr(NameStart(path)); }

// True for a path from a root: "/x", and on Windows "C:\x", "C:/x" and "\\server\share".
constexpr bool IsAbsolute(std::string_view path) {
    if (!path.empty() && path[0] == '/') return true;
    if (!kWindowsPaths) return false;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
    return path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

// folder followed by a separator, unless it ends in one already.
inline std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back())) folder += kSeparator;
    return folder;
}

// name in folder, with "." and ".." parts taken out. std::filesystem takes
// and gives plain strings in the system's code page, which on Windows is not
// the UTF-8 of the program's paths; there they pass as UTF-8.
inline std::string Join(const std::string& folder, const std::string& name) {
    if constexpr (kWindowsPaths) {
        const std::filesystem::path p =
            std::filesystem::path(std::u8string(folder.begin(), folder.end())) /
            std::filesystem::path(std::u8string(name.begin(), name.end()));
        const std::u8string s = p.lexically_normal().u8string();
        return std::string(s.begin(), s.end());
    } else {
        return (std::filesystem::path(folder) / name).lexically_normal().string();
    }
}

}  // namespace corvatel::paths
