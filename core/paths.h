// How a path divides into folders. '/' separates folders everywhere; on
// Windows '\' does too, and a path may begin with a drive ("C:") or a server
// share ("\\server\share\").
#pragma once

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
constexpr std::string_view FolderPart(std::string_view path) { return path.substr(0, NameStart(path)); }
constexpr std::string_view NamePart(std::string_view path) { return path.substr(NameStart(path)); }

// folder followed by a separator, unless it ends in one already.
inline std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back())) folder += kSeparator;
    return folder;
}

}  // namespace corvatel::paths
