/*
 * Checks, in temporary folders on disk, which table file the program settles on and how a user's
 * own table first gets written. The first test hands LocateTable sets of candidate places and
 * compares the path, seed and source it returns. The later ones give Startup a location whose user
 * table may be absent, then have AddVersion extend the session's table and save it. Startup comes
 * first because it loads the table that AddVersion builds on. Files are read back afterwards, so
 * the tests cover what must stay untouched as well as what is written.
 */
#include "core/format/table_location.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/edit/add_version.h"
#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::Entry;
using test::ExeBuilder;
using test::TableBytes;

// Builds the folder tree that the cases choose from. What is left out matters too: "no-share" and
// "roaming" are never made, so a case can name an installed folder that is absent, or a user
// folder that does not exist yet.
class TableLocationTest : public test::TempDir {
protected:
    void SetUp() override {
        test::TempDir::SetUp();
        // "empty-share" exists without a table, which separates a missing installed copy from a
        // missing folder.
        for (const char* d : {"app", "share", "data", "home", "empty-share", "usr/bin",
                              "usr/share/corvatel-edit", "opt/bin", "opt/share/corvatel-edit"})
            std::filesystem::create_directories(dir_ / d);
    }
};

TEST_F(TableLocationTest, EachPlaceInItsTurn) {
    write("share/ExeData.tbl", TableBytes(Entry("Starcraft v1", {"1"})));
    // A plain file stands where the program's folder would be. Removing write permission would not
    // be enough, since root could still write there.
    write("readonly-app", "not a folder: nothing can be made in it");
    write("usr/share/corvatel-edit/ExeData.tbl", TableBytes(Entry("Starcraft v1", {"1"})));
    // This table already lies beside the program, which is what sets opt/bin apart from usr/bin.
    // Both have a share folder next to them, but only opt/bin keeps the program's own folder as
    // the answer.
    write("opt/bin/ExeData.tbl", TableBytes(Entry("Starcraft v2", {"2"})));
    const std::string app = path("app"), none = path("readonly-app");
    // Installed programs in folders they may write, as root may: the data
    // folder beside the parent of the program's folder exists.
    const std::string usrBin = path("usr/bin"), usrData = path("usr/bin/../share/corvatel-edit");
    // Both data paths go through "..", yet the usr cases expect the seed as
    // usr/share/corvatel-edit/ExeData.tbl. The comparison is on strings, so LocateTable has to
    // return the shortened form.
    const std::string optBin = path("opt/bin"), optData = path("opt/bin/../share/corvatel-edit");
    // The places are listed in the order option, environment, program folder, data folder, home,
    // installed data folder, system user folder; an empty string means the place is not given. An
    // empty seed means there is no copy to start from. For example, with an unwritable program,
    // "data" and "share", the path falls under data/corvatel-edit and the seed is
    // share/ExeData.tbl, because that file exists.
    struct Case {
        const char* name;
        TablePlaces places;
        std::string path;
        std::string seed;
        TableSource source;
    } cases[] = {
        {"the option first",
         {"opt.tbl", "env.tbl", app, path("data"), path("home"), path("share"), ""},
         "opt.tbl",
         "",
         TableSource::Option},
        {"then the environment",
         {"", "env.tbl", app, path("data"), path("home"), path("share"), ""},
         "env.tbl",
         "",
         TableSource::Environment},
        {"beside a writable program",
         {"", "", app, path("data"), path("home"), path("no-share"), ""},
         path("app/ExeData.tbl"),
         "",
         TableSource::Program},
        {"not beside an installed program that may write its folder",
         {"", "", usrBin, path("data"), path("home"), usrData, ""},
         path("data/corvatel-edit/ExeData.tbl"),
         path("usr/share/corvatel-edit/ExeData.tbl"),
         TableSource::User},
        {"beside an installed program when the table is there",
         {"", "", optBin, path("data"), path("home"), optData, ""},
         path("opt/bin/ExeData.tbl"),
         "",
         TableSource::Program},
        {"the data folder, from the installed copy",
         {"", "", none, path("data"), path("home"), path("share"), ""},
         path("data/corvatel-edit/ExeData.tbl"),
         path("share/ExeData.tbl"),
         TableSource::User},
        {"no installed copy: no seed",
         {"", "", none, path("data"), path("home"), path("empty-share"), ""},
         path("data/corvatel-edit/ExeData.tbl"),
         "",
         TableSource::User},
        {"no data folder: the home's",
         {"", "", none, "", path("home"), "", ""},
         path("home/.local/share/corvatel-edit/ExeData.tbl"),
         "",
         TableSource::User},
        {"a relative data folder is ignored",
         {"", "", none, "data", path("home"), "", ""},
         path("home/.local/share/corvatel-edit/ExeData.tbl"),
         "",
         TableSource::User},
        {"no home at all: beside the program",
         {"", "", none, "", "", "", ""},
         path("readonly-app/ExeData.tbl"),
         "",
         TableSource::Program},
        // Windows: the roaming application data folder the system names.
        {"beside a writable program, whatever the system's user folder",
         {"", "", app, "", "", "", path("roaming")},
         path("app/ExeData.tbl"),
         "",
         TableSource::Program},
        {"the system's user folder when the program's may not be written",
         {"", "", none, "", "", "", path("roaming")},
         path("roaming/Corvatel Edit/ExeData.tbl"),
         "",
         TableSource::User},
        {"the system's user folder before the home and XDG_DATA_HOME",
         {"", "", none, path("data"), path("home"), path("share"), path("roaming")},
         path("roaming/Corvatel Edit/ExeData.tbl"),
         path("share/ExeData.tbl"),
         TableSource::User},
        {"the system's user folder instead of an installed program's",
         {"", "", usrBin, "", "", usrData, path("roaming")},
         path("roaming/Corvatel Edit/ExeData.tbl"),
         path("usr/share/corvatel-edit/ExeData.tbl"),
         TableSource::User},
    };
    // The cases share one folder tree, so anything a lookup left behind could change a later
    // answer. EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the
    // trace tells which one failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TableLocation got = LocateTable(c.places);
        EXPECT_EQ(got.path, c.path);
        EXPECT_EQ(got.seed, c.seed);
        EXPECT_EQ(got.source, c.source);
        // A location counts as named only when the user gave it by option or environment, not when
        // it was found by searching.
        EXPECT_EQ(got.named(),
                  c.source == TableSource::Option || c.source == TableSource::Environment);
    }
}

// A user table that does not exist yet, starting from the installed copy.
class UserTableTest : public test::TempDir {
protected:
    // Makes the share folder but no table in it, so each test decides whether an installed copy
    // exists. The positions 100 and 300 used here come back as "100" and "300" in the entries the
    // tests expect AddVersion to write.
    void SetUp() override {
        test::TempDir::SetUp();
        std::filesystem::create_directories(dir_ / "share");
        ExeBuilder exe(2000);
        exe.put(100, "Starcraft").put(300, B("\\Stardat.mpq\0\0\0\0"));
        exe_ = write("new.exe", exe.bytes());
    }
    // The seed is filled in whether or not the file exists, so a test that writes no installed
    // copy also covers a seed that is missing.
    TableLocation user() const {
        return {path("data/corvatel-edit/ExeData.tbl"), path("share/ExeData.tbl"),
                TableSource::User};
    }
    std::string exe_;
};

TEST_F(UserTableTest, StartsFromTheInstalledCopyAndWritesOnlyItsOwn) {
    const std::string installed =
        TableBytes(Entry("StarEdit v9", {"5", "1", "2", "3", "4", B("\0")}));
    write("share/ExeData.tbl", installed);
    Session session;
    // No problem is reported although the user's table is absent: the installed copy is read in
    // its place, and tableFile names that copy until something is saved.
    ASSERT_FALSE(Startup(session, path("bin"), "", user()).table);
    ASSERT_TRUE(session.tableFile().ok());
    EXPECT_EQ(*session.tableFile(), path("share/ExeData.tbl"));
    EXPECT_EQ(EntryLabel(session.table, 0), "StarEdit v9");

    auto added = AddVersion(session, exe_, VersionKind::Starcraft, "2");
    ASSERT_TRUE(added.ok()) << added.error().describe();
    // The installed entry keeps index 0 and the new one follows it.
    EXPECT_EQ(added->index, 1);
    EXPECT_EQ(read("share/ExeData.tbl"), installed);
    std::vector<std::string> all = Entry("StarEdit v9", {"5", "1", "2", "3", "4", B("\0")});
    // The loop keeps the returned vector alive until it ends, so moving its strings out is fine.
    // The expected file is the installed entry followed by the new one, not the new one alone.
    for (std::string& s : Entry("Starcraft v2", {"100", "0", "300", B("\0"), "0", "0"}))
        all.push_back(std::move(s));
    EXPECT_EQ(read("data/corvatel-edit/ExeData.tbl"), TableBytes(all));

    // From now on the user's table is the one read.
    Session again;
    // A fresh session is needed to show that the entry is found from disk. The caption can only
    // come out as "Starcraft v2" if the saved offsets match the executable.
    Startup(again, path("bin"), exe_, user());
    ASSERT_TRUE(again.tableFile().ok());
    EXPECT_EQ(*again.tableFile(), path("data/corvatel-edit/ExeData.tbl"));
    EXPECT_EQ(again.exe.view.versionCaption, "Starcraft v2");
}

// Runs the same unreadable bytes through both roles. A damaged user table is about to be
// overwritten, so it is set aside first; a damaged installed copy is never written, so it needs no
// backup.
TEST_F(UserTableTest, AnUnreadableTableIsKeptBesideTheTableInUseOnly) {
    const std::string garbage = test::Bytes({0x09, 0x00, 0xFF});
    struct Case {
        const char* name;
        bool userTable;  // the garbage is the user's table, else the installed copy
    } cases[] = {{"the user's table", true}, {"the installed copy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second round would find the good user table saved by the first and
        // never reach the damaged installed copy.
        std::filesystem::remove_all(dir_ / "data");
        std::filesystem::create_directories(dir_ / "data/corvatel-edit");
        write(c.userTable ? "data/corvatel-edit/ExeData.tbl" : "share/ExeData.tbl", garbage);
        Session session;
        ASSERT_TRUE(Startup(session, path("bin"), "", user()).table);
        auto added = AddVersion(session, exe_, VersionKind::Starcraft, "2");
        ASSERT_TRUE(added.ok()) << added.error().describe();
        if (c.userTable) {
            // Checked with ASSERT because the next line dereferences it.
            ASSERT_TRUE(added->kept);
            EXPECT_EQ(*added->kept, path("data/corvatel-edit/ExeData.tbl.unreadable"));
            EXPECT_EQ(read("data/corvatel-edit/ExeData.tbl.unreadable"), garbage);
        } else {
            EXPECT_FALSE(added->kept);
            EXPECT_EQ(read("share/ExeData.tbl"), garbage);
            EXPECT_FALSE(std::filesystem::exists(dir_ / "share/ExeData.tbl.unreadable"));
        }
        // Nothing is salvaged from the unreadable table, so the new entry is the first one in both
        // cases.
        EXPECT_EQ(EntryLabel(session.table, 0), "Starcraft v2");
        // In the first round there is no such file, and remove then just returns false instead of
        // failing.
        std::filesystem::remove(dir_ / "share/ExeData.tbl");
    }
}

// A user's folder is often named in the user's own script.
TEST_F(UserTableTest, ItsFolderIsMadeUnderANameBeyondAscii) {
    const std::string folder = "donn\u00e9es \u661f\u9645/Corvatel Edit";
    Session session;
    Startup(session, path("bin"), "",
            TableLocation{path(folder + "/ExeData.tbl"), path("share/ExeData.tbl"),
                          TableSource::User});
    auto added = AddVersion(session, exe_, VersionKind::Starcraft, "2");
    ASSERT_TRUE(added.ok()) << added.error().describe();
    // There is no installed copy in this test, so the saved table holds the new entry alone.
    EXPECT_EQ(read(folder + "/ExeData.tbl"),
              TableBytes(Entry("Starcraft v2", {"100", "0", "300", B("\0"), "0", "0"})));
}

// A plain file named "data" blocks the folder whatever rights the test runs with. The error names
// the folder that could not be made, not the table inside it.
TEST_F(UserTableTest, AFolderThatCannotBeMadeIsTheError) {
    write("data", "a file where the folder would go");
    Session session;
    Startup(session, path("bin"), "", user());
    auto added = AddVersion(session, exe_, VersionKind::Starcraft, "2");
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().path, path("data/corvatel-edit"));
    // The failed save must not leave the new entry in memory, or the session would show a version
    // that is not on disk.
    EXPECT_EQ(session.table.count(), 0);
    EXPECT_EQ(read("data"), "a file where the folder would go");
}

}  // namespace
}  // namespace corvatel
