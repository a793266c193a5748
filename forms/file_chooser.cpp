/*
 * Keeps one folder's listing and turns the name box into a chosen path. load() reads a folder into
 * entries_, showRows() derives rows_ from them under the current filter, and enter(), up() and
 * activateRow() move between folders through load(). accept() resolves the name against folder_
 * and lists the parent folder anew, then either enters a folder, refuses, asks, or stores chosen_.
 * The view closes the dialog on a true result; a false one leaves it open.
 */
#include "forms/file_chooser.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/io/file_io.h"
#include "core/io/paths.h"
#include "forms/messages.h"

namespace corvatel::forms {
namespace {

// Only ASCII letters change; bytes above 127 stay as they are, so names in any encoding pass
// through without a locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsRootOfDrive(const std::string& path) {
    return paths::kWindowsPaths && path.size() == 3 && path[1] == ':';
}

// path without the separators at its end, but for a root's own ("/", "C:\").
std::string WithoutEndSeparator(std::string path) {
    // The size test keeps "/" and the drive test keeps "C:\"; "/a//" becomes "/a".
    while (path.size() > 1 && paths::IsSeparator(path.back()) && !IsRootOfDrive(path))
        path.pop_back();
    return path;
}

// The folder that holds path; none for a root.
std::optional<std::string> Parent(const std::string& path) {
    const std::string_view part = paths::FolderPart(path);
    // A folder part as long as the path means there is nothing higher. This empty result is what
    // ends the climbing loops in the constructor and lookIn().
    if (part.empty() || part.size() == path.size()) return std::nullopt;
    return WithoutEndSeparator(std::string(part));
}

// The process's working folder: where a relative name is taken from.
std::string WorkingFolder() {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (error) return std::string(1, paths::kSeparator);
    if constexpr (paths::kWindowsPaths) {
        // The native path is wide on Windows, so it is taken as UTF-8 and copied byte by byte,
        // since char8_t strings do not convert to std::string.
        const std::u8string s = here.u8string();
        return std::string(s.begin(), s.end());
    } else {
        return here.string();
    }
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Empty parts are kept, so n separators give n + 1 parts and "a||b" gives "a", "" and "b";
// ParseFilter() relies on this to pair by position.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// Compares exact bytes, case included. The pointer leads into entries, so the listing must outlive
// it.
const io::FolderEntry* Find(const std::vector<io::FolderEntry>& entries, const std::string& name) {
    for (const io::FolderEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

std::vector<FileChooser::Filter> ParseFilter(const std::string& filter) {
    std::vector<FileChooser::Filter> out;
    if (filter.empty()) return out;
    const std::vector<std::string> parts = Split(filter, '|');
    // Parts are taken in pairs and a last description without patterns is dropped:
    // "Programs|*.exe; *.dll|All" gives one filter with two patterns.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileChooser::Filter f{parts[i], {}};
        for (const std::string& p : Split(parts[i + 1], ';'))
            if (std::string pattern = Trimmed(p); !pattern.empty())
                f.patterns.push_back(std::move(pattern));
        out.push_back(std::move(f));
    }
    return out;
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*") return true;
    // Each '*' matches as little as it can; on a mismatch the last one
    // takes one character more.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    // "*.exe" against "a.b.exe": the '.' after "a" matches, then 'b' fails against 'e', so the
    // star takes more until the second '.' lets the rest match to the end. '?' stands for one
    // byte.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

FileChooser::FileChooser(const FileDialog& dialog, bool save, UserQuestions& questions)
    : dialog_(dialog), save_(save), questions_(questions), filters_(ParseFilter(dialog.Filter)) {
    std::string folder = WorkingFolder();
    if (!dialog.FileName.empty()) {
        const std::string file = WithoutEndSeparator(paths::Join(folder, dialog.FileName));
        name_ = std::string(paths::NamePart(file));
        // A root has no parent and is then itself the folder to show.
        folder = Parent(file).value_or(file);
    }
    // Up to the first folder that can be read; at worst the root, shown empty.
    for (;;) {
        // load() is used rather than enter() so that the climb shows no messages. It leaves
        // folder_ unset on failure, hence the assignment at the root.
        if (load(folder).ok()) break;
        const std::optional<std::string> parent = Parent(folder);
        if (!parent) {
            folder_ = folder;
            break;
        }
        folder = *parent;
    }
}

Status FileChooser::load(const std::string& folder) {
    auto listed = io::FolderEntries(folder);
    // Nothing is changed before the listing has succeeded, so a failed move leaves the old folder,
    // entries and rows in place.
    if (!listed) return listed.error();
    folder_ = folder;
    entries_.clear();
    for (io::FolderEntry& e : *listed)
        if (!e.name.starts_with('.')) entries_.push_back({std::move(e.name), e.folder});
    std::sort(entries_.begin(), entries_.end(), [](const Row& a, const Row& b) {
        if (a.folder != b.folder) return a.folder;
        const auto less = [](char x, char y) {
            // Compared as unsigned so that bytes above 127 sort after ASCII whether or not char is
            // signed.
            return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
        };
        if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                         less))
            return true;
        if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(),
                                         less))
            return false;
        // Names that differ only in case are ordered by their bytes, which keeps the order the
        // same on each listing.
        return a.name < b.name;
    });
    showRows();
    return {};
}

// Row numbers held from before this call no longer apply. A filter without patterns leaves the
// folders alone.
void FileChooser::showRows() {
    rows_.clear();
    for (const Row& row : entries_) {
        bool shown = row.folder || filters_.empty();
        if (!shown)
            for (const std::string& pattern : filters_[filter_].patterns)
                if (MatchesPattern(pattern, row.name)) shown = true;
        if (shown) rows_.push_back(row);
    }
}

std::vector<std::string> FileChooser::lookIn() const {
    std::vector<std::string> chain{folder_};
    // Each parent goes in front: "/a/b" gives "/", "/a", "/a/b".
    for (auto p = Parent(folder_); p; p = Parent(*p)) chain.insert(chain.begin(), *p);
    return chain;
}

void FileChooser::chooseFilter(std::size_t index) {
    // An index out of range is ignored, which keeps filters_[filter_] valid in showRows().
    if (index >= filters_.size()) return;
    filter_ = index;
    showRows();
}

void FileChooser::selectRow(std::size_t row) {
    if (row < rows_.size() && !rows_[row].folder) name_ = rows_[row].name;
}

bool FileChooser::enter(const std::string& folder) {
    const Status loaded = load(folder);
    if (!loaded) {
        const Error& e = loaded.error();
        questions_.queryMessage(
            messages::CannotList(e.path.empty() ? folder : e.path, messages::ReasonText(e)));
    }
    return loaded.ok();
}

bool FileChooser::up() {
    const std::optional<std::string> parent = Parent(folder_);
    return parent && enter(*parent);
}

bool FileChooser::activateRow(std::size_t row) {
    if (row >= rows_.size()) return false;
    if (rows_[row].folder) {
        (void)enter(paths::Join(folder_, rows_[row].name));
        // False even when the folder was entered: the dialog goes on.
        return false;
    }
    name_ = rows_[row].name;
    return accept();
}

bool FileChooser::accept() {
    if (name_.empty()) return false;
    // A separator typed at the end is dropped, so "sub/" is looked up as "sub".
    std::string path = WithoutEndSeparator(paths::Join(folder_, name_));
    const std::optional<std::string> parent = Parent(path);
    if (!parent) {
        // The name is cleared only once the folder is shown; after a failure it stays in the box
        // to be corrected.
        if (enter(path)) name_.clear();
        return false;
    }
    // Read anew rather than taken from entries_: the name may lie in another folder or be a hidden
    // one, and the disk may have changed.
    auto listed = io::FolderEntries(*parent);
    if (!listed) {
        questions_.queryMessage(
            messages::CannotList(*parent, messages::ReasonText(listed.error())));
        return false;
    }
    const std::string base(paths::NamePart(path));
    const io::FolderEntry* found = Find(*listed, base);
    if (found && found->folder) {
        if (enter(path)) name_.clear();
        return false;
    }
    // Any '.' in the name counts as an extension: with the suffix "exe", "game" becomes "game.exe"
    // and "game.old" stays. The lookup is repeated so that the checks below judge the final name.
    if (save_ && !dialog_.suffix().empty() && base.find('.') == std::string::npos) {
        path += "." + dialog_.suffix();
        found = Find(*listed, base + "." + dialog_.suffix());
    }
    // The name with its extension added may be a folder too.
    if (found && found->folder) {
        if (enter(path)) name_.clear();
        return false;
    }
    if (!save_ && (dialog_.Flags & FileDialog::kFileMustExist) && !found) {
        questions_.queryMessage(messages::FileNotFound(path));
        return false;
    }
    if (save_ && (dialog_.Flags & FileDialog::kOverwritePrompt) && found &&
        questions_.queryMessage(messages::ConfirmReplace(path)) != Answer::Yes)
        return false;
    chosen_ = path;
    return true;
}

}  // namespace corvatel::forms
