// The program's own file dialog without a toolkit: the folder shown, its
// entries, the filter, the name box and what accepting does. Paths stay the
// file system's bytes from the listing to the chosen file, so a name that is
// not UTF-8 (an old Latin-1 name) is listed and chosen like any other; the
// toolkits' dialogs decode names and lose such files. A view draws the
// chooser and hands it the user's doings; every folder is read through the
// core's file layer and every question goes through UserQuestions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/io/error.h"
#include "forms/questions.h"

namespace corvatel::forms {

class FileChooser {
public:
    // One entry of the folder shown: its name's bytes and its kind.
    struct Row {
        std::string name;
        bool folder = false;

        friend bool operator==(const Row&, const Row&) = default;
    };
    // One choice of "Files of type": its description (UTF-8) and patterns.
    struct Filter {
        std::string description;
        std::vector<std::string> patterns;  // "*.exe"; "*.*" and "*" match every name
    };

    // Starts in the folder of dialog.FileName (relative to the working folder,
    // which is also taken when it names none) with its name in the name box;
    // a folder that cannot be read gives way to the nearest one above it.
    FileChooser(const FileDialog& dialog, bool save, UserQuestions& questions);

    bool save() const { return save_; }
    // The folder shown, absolute, without a separator at its end but at the root.
    const std::string& folder() const { return folder_; }
    // The folder shown and those above it, the root first: the "Look in" box.
    std::vector<std::string> lookIn() const;
    // The folders of the folder shown, then its files that match the filter,
    // each sorted by name (letters of either case together). Names beginning
    // with '.' are the system's hidden ones and are left out; typed, they
    // are still found.
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<Filter>& filters() const { return filters_; }
    std::size_t filter() const { return filter_; }
    void chooseFilter(std::size_t index);

    // The name box: bytes, shown by the view as PathText shows them.
    const std::string& name() const { return name_; }
    // A row chosen in the list: a file's name goes into the name box with
    // its exact bytes; a folder leaves the box as it is.
    void selectRow(std::size_t row);
    // What the user typed in the name box, UTF-8: the system's encoding of
    // names. A whole path, absolute or relative to the folder shown, is taken too.
    void typeName(std::string text) { name_ = std::move(text); }

    // Shows folder instead; false, with a message naming it, when it cannot
    // be read.
    bool enter(const std::string& folder);
    // Shows the folder above; false at the root.
    bool up();
    // A row activated (double-click, Enter): a folder is entered, a file is
    // accepted as accept() does. True when the dialog is done.
    bool activateRow(std::size_t row);
    // The accept button ("Open", "Save") for the name box: a folder named is
    // entered; a file is chosen when the dialog's flags allow it (a missing
    // one refused by kFileMustExist, an existing one replaced only when the
    // user says so under kOverwritePrompt). A save adds the default extension
    // to a name without one. True when the dialog is done: chosen() holds
    // the file.
    bool accept();
    const std::string& chosen() const { return chosen_; }

private:
    // Reads folder into the rows and shows it; its error, no message, when
    // it cannot be read.
    Status load(const std::string& folder);
    void showRows();

    FileDialog dialog_;
    bool save_;
    UserQuestions& questions_;
    std::vector<Filter> filters_;
    std::size_t filter_ = 0;
    std::string folder_;
    std::vector<Row> entries_;  // every entry of folder_ but the hidden ones, sorted
    std::vector<Row> rows_;     // those shown under the filter
    std::string name_;
    std::string chosen_;
};

// The filter's choices from "Description|patterns|Description|patterns",
// patterns split by ';'.
std::vector<FileChooser::Filter> ParseFilter(const std::string& filter);
// True when name matches pattern: '*' any run of characters, '?' any one,
// letters of either case alike (the names on the game's disks are written
// in either); "*.*" matches every name, as on the systems the game comes from.
bool MatchesPattern(const std::string& pattern, const std::string& name);

}  // namespace corvatel::forms
