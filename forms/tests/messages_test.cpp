// The messages' texts: UTF-8, paths as the core has them, the file's bytes as
// Latin-1 characters.
#include "forms/messages.h"

#include <gtest/gtest.h>

#include "core/format/byte_text.h"

namespace corvatel::forms {
namespace {

// Each row gives a message and all that a user sees of it, so a changed default button or icon
// fails just as a changed word does. In the padding row 1000 lies between 512 and 1024, the next
// multiple of 512, and 1024 - 1000 gives the 24 bytes in the text.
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
        // A path's byte that is not UTF-8 is shown as its Latin-1 character.
        {"pad", messages::PadForArchive("/g/caf\xe9.exe", 1000, 1024),
         "\"/g/caf\xc3\xa9.exe\" is 1000 bytes long, not a multiple of 512: an archive imported "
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

// Twelve entries against a limit of ten: 0 to 9 are listed, and the last line counts the remaining
// 2.
TEST(MessagesTest, SkippedEntriesShowTheirLabelsAsCharactersAndAtMostTen) {
    std::vector<SkippedEntry> skipped;
    skipped.reserve(12);
    for (int i = 0; i < 12; ++i)
        skipped.push_back({i, "Star\xe9 v" + std::to_string(i), "overlaps"});
    const std::string text = messages::TableEntriesSkipped("/t/ExeData.tbl", skipped).text;
    // The label's byte E9 comes out as C3 A9, as it does in a path.
    EXPECT_NE(text.find("Entry 0 \"Star\xc3\xa9 v0\": overlaps"), std::string::npos) << text;
    // The space after the number is part of the search: it keeps a longer number that begins with
    // the same digits from matching.
    EXPECT_NE(text.find("Entry 9 "), std::string::npos);
    EXPECT_EQ(text.find("Entry 10 "), std::string::npos);
    EXPECT_NE(text.find("... and 2 more."), std::string::npos);
}

// True when text is UTF-8 throughout: what the views take it as.
bool ValidUtf8(std::string_view text) {
    // No step in the loop's head: a character takes one to four bytes, and the body moves on by
    // the length found. Empty text passes.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text.substr(i));
        // A length of 0 means no valid sequence starts here. Returning also keeps the loop from
        // standing still on that byte.
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A path is shown as well as it can be: its UTF-8 as it is, each other byte
// as its Latin-1 character, never dropped or made a replacement character.
TEST(MessagesTest, APathIsShownAsUtf8WithOtherBytesAsLatin1) {
    // Bytes 80 to BF become C2 and the same byte; C0 to FF become C3 and the byte less 40 hex, so
    // E9 gives C3 A9. A faulty sequence is converted byte by byte: E2 82 lacks its third byte and
    // becomes C3 A2 C2 82. In the mixed row E9 would need continuation bytes, but C3 is none, so
    // E9 is converted alone and the valid C3 A9 after it is kept, giving the same character twice.
    const struct {
        const char* name;
        std::string path;
        std::string shown;
    } cases[] = {
        {"ascii", "/g/x.exe", "/g/x.exe"},
        {"utf-8 kept", "/g/caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80",
         "/g/caf\xc3\xa9/\xe2\x82\xac/\xf0\x9f\x98\x80"},
        {"latin-1", "/g/caf\xe9.exe", "/g/caf\xc3\xa9.exe"},
        {"latin-1 folder", "/d\xe9j\xe0/x", "/d\xc3\xa9j\xc3\xa0/x"},
        {"lone continuation", "\x80", "\xc2\x80"},
        {"cut sequence", "\xe2\x82", "\xc3\xa2\xc2\x82"},
        {"overlong", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"mixed", "\xe9\xc3\xa9", "\xc3\xa9\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText(c.path), c.shown);
        EXPECT_TRUE(ValidUtf8(PathText(c.path)));
    }
}

// Every message that names a file names it so: the text stays UTF-8 with
// a Latin-1 name in it.
TEST(MessagesTest, MessagesNameAFileThatIsNotUtf8AsLatin1Characters) {
    const std::string file = "/g/d\xe9j\xe0/caf\xe9.exe";
    // The quotes are part of the expected text: the messages put them around a file's name.
    const std::string shown = "\"/g/d\xc3\xa9j\xc3\xa0/caf\xc3\xa9.exe\"";
    // A new message that takes a path belongs in this list, or nothing here checks that it
    // converts the name.
    const struct {
        const char* name;
        Message message;
    } cases[] = {
        {"cannot open", messages::CannotOpen(file, "no such file")},
        {"save failed", messages::SaveFailed(file, "I/O error")},
        {"cannot read", messages::CannotRead(file, "I/O error")},
        {"changed", messages::FileChanged(file)},
        {"gone", messages::FileGone(file)},
        {"archive failed", messages::ArchiveFailed("extracted", file, "I/O error")},
        {"save changes", messages::SaveChanges(file)},
        {"cannot run", messages::CannotRun(file, "no wine")},
        {"imported unopened", messages::ImportedUnopened(file, "bad header")},
        {"table kept", messages::TableKept(file, file + "~")},
        {"table unreadable", messages::TableUnreadable(file, "bad")},
        {"imported", messages::Imported(file, file)},
        {"pad", messages::PadForArchive(file, 1000, 1024)},
        {"table not written", messages::TableNotWritten(Error::other(file, "denied"))},
        {"reason with a path", messages::CommandStopped(file + ": I/O error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ValidUtf8(c.message.text)) << c.message.text;
        // In that row the path is part of a reason and gets no quotes, so the first and last
        // characters of shown are cut off. The row is found by its name; renaming it there means
        // renaming it here.
        const std::string expected =
            std::string(c.name) == "reason with a path" ? shown.substr(1, shown.size() - 2) : shown;
        EXPECT_NE(c.message.text.find(expected), std::string::npos) << c.message.text;
    }
}

// A reason on a line of its own is a sentence, whether the system's words
// or the core's clause.
TEST(MessagesTest, AReasonOnItsOwnLineIsASentence) {
    // The first letter is raised and a full stop added, unless the reason already has them. An
    // empty reason stays empty rather than becoming a lone full stop, and the message then ends
    // with the line break.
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
        // Two messages are tried with each reason, as both put it on its second line by the same
        // rule.
        EXPECT_EQ(messages::CannotRead("/f", c.reason).text,
                  std::string("\"/f\" could not be read.\r\n") + c.line);
        EXPECT_EQ(messages::SaveFailed("/f", c.reason).text,
                  std::string("\"/f\" could not be saved.\r\n") + c.line);
    }
}

// Access and DiskFull have fixed texts that use neither the path nor the reason in the error. For
// Other the result is empty, and the caller has to choose a message that names the file and the
// reason itself.
TEST(MessagesTest, TheSharedMessageByErrorKind) {
    EXPECT_EQ(messages::ForError(Error{ErrorKind::Access, "x", "denied"}), messages::AccessError());
    EXPECT_EQ(messages::ForError(Error{ErrorKind::DiskFull, "x", "full"}), messages::DiskFull());
    EXPECT_FALSE(messages::ForError(Error{ErrorKind::Other, "x", "I/O error"}));
}

}  // namespace
}  // namespace corvatel::forms
