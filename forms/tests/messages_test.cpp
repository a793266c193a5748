// The messages' texts: UTF-8, paths as the core has them, the file's bytes as
// Latin-1 characters.
#include "forms/messages.h"

#include <gtest/gtest.h>

namespace corvatel::forms {
namespace {

TEST(MessagesTest, TextsButtonsAndIcons) {
    const struct {
        const char* name;
        Message message;
        std::string text;
        Buttons buttons;
        Icon icon;
        Answer defaultButton;
    } cases[] = {
        {"access", messages::AccessError(),
         "Cannot write to file.\r\nThe file is being used by another program.", Buttons::Ok,
         Icon::None, Answer::Ok},
        {"disk full", messages::DiskFull(), "Disk full.", Buttons::Ok, Icon::None, Answer::Ok},
        {"remove", messages::ConfirmRemove(),
         "Are you sure you want to permanently\r\nremove the MPQ archive from this file?",
         Buttons::YesNo, Icon::Exclamation, Answer::No},
        {"save archive", messages::SaveArchiveIntoNewExe(),
         "Do you want to save the MPQ archive into the new exe?", Buttons::YesNo, Icon::Question,
         Answer::Yes},
        // A path that is not UTF-8 stays the file system's bytes.
        {"pad", messages::PadForArchive("/g/caf\xe9.exe", 1000, 1024),
         "\"/g/caf\xe9.exe\" is 1000 bytes long, not a multiple of 512: an archive imported "
         "behind its last byte would not be found once the file is opened again.\r\n"
         "Pad the file with 24 zero bytes to 1024 bytes first?",
         Buttons::YesNo, Icon::Question, Answer::Yes},
        {"imported", messages::Imported("/a.mpq", "/b.exe"),
         "\"/a.mpq\" was imported into \"/b.exe\" successfully.", Buttons::Ok, Icon::None,
         Answer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message.text, c.text);
        EXPECT_EQ(c.message.buttons, c.buttons);
        EXPECT_EQ(c.message.icon, c.icon);
        EXPECT_EQ(c.message.defaultButton, c.defaultButton);
    }
}

TEST(MessagesTest, SkippedEntriesShowTheirLabelsAsCharactersAndAtMostTen) {
    std::vector<SkippedEntry> skipped;
    skipped.reserve(12);
    for (int i = 0; i < 12; ++i)
        skipped.push_back({i, "Star\xe9 v" + std::to_string(i), "overlaps"});
    const std::string text = messages::TableEntriesSkipped("/t/ExeData.tbl", skipped).text;
    EXPECT_NE(text.find("Entry 0 \"Star\xc3\xa9 v0\": overlaps"), std::string::npos) << text;
    EXPECT_NE(text.find("Entry 9 "), std::string::npos);
    EXPECT_EQ(text.find("Entry 10 "), std::string::npos);
    EXPECT_NE(text.find("... and 2 more."), std::string::npos);
}

// A reason on a line of its own is a sentence, whether the system's words
// or the core's clause.
TEST(MessagesTest, AReasonOnItsOwnLineIsASentence) {
    const struct {
        const char* reason;
        const char* line;
    } cases[] = {
        {"the file is too large", "The file is too large."},
        {"No such file or directory", "No such file or directory."},
        {"Already one.", "Already one."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(messages::CannotRead("/f", c.reason).text,
                  std::string("\"/f\" could not be read.\r\n") + c.line);
        EXPECT_EQ(messages::SaveFailed("/f", c.reason).text,
                  std::string("\"/f\" could not be saved.\r\n") + c.line);
    }
}

TEST(MessagesTest, TheSharedMessageByErrorKind) {
    EXPECT_EQ(messages::ForError(Error{ErrorKind::Access, "x", "denied"}), messages::AccessError());
    EXPECT_EQ(messages::ForError(Error{ErrorKind::DiskFull, "x", "full"}), messages::DiskFull());
    EXPECT_FALSE(messages::ForError(Error{ErrorKind::Other, "x", "I/O error"}));
}

}  // namespace
}  // namespace corvatel::forms
