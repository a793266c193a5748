// Where the version table ExeData.tbl is read and written. Both programs ask
// LocateVersionTable; the rule itself (LocateTable) takes its inputs as
// values so every case can be shown without touching the environment.
#pragma once

#include <string>

namespace corvatel {

// What named the table in use.
enum class TableSource {
    Option,       // the command line (--table)
    Environment,  // CORVATEL_TABLE
    Program,      // ExeData.tbl beside the program
    User,         // the user's own data folder
};

struct TableLocation {
    std::string path;  // the version table: read, and written by Add EXE Data
    // Read instead of path while path does not exist yet: the installed copy.
    // Empty when there is none. Never written.
    std::string seed;
    TableSource source = TableSource::Program;

    // Named explicitly by the command line or the environment: a table that
    // does not exist there is a mistake for a command that only reads it.
    bool named() const {
        return source == TableSource::Option || source == TableSource::Environment;
    }
};

// The inputs of the rule; empty texts are unset.
struct TablePlaces {
    std::string option;        // --table
    std::string environment;   // CORVATEL_TABLE
    std::string appDir;        // the program's own folder
    std::string dataHome;      // XDG_DATA_HOME
    std::string home;          // HOME
    std::string installedDir;  // the installed data folder, holding the installed copy
    std::string userData;      // the system's folder for the user's data (Windows: %APPDATA%)
};

// In order: the option; CORVATEL_TABLE; ExeData.tbl beside the program when
// that file exists, or when the folder is writable and the program is not an
// installed one (one whose installedDir exists); otherwise, where the system
// names a folder for the user's data (Windows), USER_DATA/Corvatel
// Edit/ExeData.tbl, and elsewhere DATA_HOME/corvatel-edit/ExeData.tbl,
// DATA_HOME being XDG_DATA_HOME when it is an absolute path and
// HOME/.local/share otherwise; either starts from the installed copy while it
// does not exist. Without a home folder the table stays beside the program.
TableLocation LocateTable(const TablePlaces& places);

// LocateTable with the environment of this process, the system's folder for
// the user's data, and the installed copy in the data folder that the
// installation puts beside appDir's parent.
TableLocation LocateVersionTable(const std::string& appDir, const std::string& option = {});

}  // namespace corvatel
