#include "core/format/table_location.h"

#include <cstdlib>
#include <filesystem>

#include "core/io/file_io.h"
#include "core/io/paths.h"

#ifndef CORVATEL_DATA_FROM_BIN
// The installed data folder seen from the installed programs' folder.
#define CORVATEL_DATA_FROM_BIN "../share/corvatel-edit"
#endif

namespace corvatel {
namespace {

constexpr const char* kTableName = "ExeData.tbl";

bool Present(const std::string& path) {
    auto present = io::Exists(path);
    return present && *present;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

TableLocation LocateTable(const TablePlaces& places) {
    if (!places.option.empty()) return {places.option, {}, TableSource::Option};
    if (!places.environment.empty()) return {places.environment, {}, TableSource::Environment};

    const std::string beside = paths::Join(places.appDir, kTableName);
    // An installed program's folder is a folder of programs, writable by root
    // alone: a new table is not made there, only one already there is used.
    const bool installedBuild = !places.installedDir.empty() && Present(places.installedDir);
    // A table that cannot be looked at is passed over like a missing one.
    if (Present(beside) || (!installedBuild && io::WritableFolder(places.appDir)))
        return {beside, {}, TableSource::Program};

    // Windows names the user's data folder itself; wine passes no HOME, and
    // neither HOME nor the XDG variables mean anything to Windows programs.
    std::string folder;
    if (!places.userData.empty()) {
        folder = paths::Join(places.userData, "Corvatel Edit");
    } else {
        std::string dataHome = places.dataHome;
        if (dataHome.empty() || !paths::IsAbsolute(dataHome)) {
            if (places.home.empty()) return {beside, {}, TableSource::Program};
            dataHome = paths::Join(places.home, ".local/share");
        }
        folder = paths::Join(dataHome, "corvatel-edit");
    }
    TableLocation user{paths::Join(folder, kTableName), {}, TableSource::User};
    if (!places.installedDir.empty()) {
        const std::string installed = paths::Join(places.installedDir, kTableName);
        if (Present(installed)) user.seed = installed;
    }
    return user;
}

TableLocation LocateVersionTable(const std::string& appDir, const std::string& option) {
    return LocateTable({option, Environment("CORVATEL_TABLE"), appDir, Environment("XDG_DATA_HOME"),
                        Environment("HOME"), paths::Join(appDir, CORVATEL_DATA_FROM_BIN),
                        io::UserDataFolder()});
}

}  // namespace corvatel
