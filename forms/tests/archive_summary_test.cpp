// The summary of an appended archive (Label8's tooltip) for each answer the
// archive library can give.
#include <gtest/gtest.h>

#include "forms/archive_library.h"

namespace corvatel::forms {
namespace {

// A library that gives one set answer to list().
class SetLibrary : public ArchiveLibrary {
public:
    explicit SetLibrary(Result<ArchiveListing> answer) : answer_(std::move(answer)) {}
    Result<ArchiveOpening> tryOpen(const std::string&, std::uint64_t) override {
        return ArchiveOpening{};
    }
    Result<ArchiveListing> list(const std::string&, std::uint64_t) override { return answer_; }

private:
    Result<ArchiveListing> answer_;
};

TEST(ArchiveSummary, SaysWhatTheLibraryListedOrWhyItCouldNot) {
    ArchiveListing listed{5000, 1, 2, ""};
    ArchiveListing unopened{5000, 0, std::nullopt, "the hash table is damaged"};
    ArchiveListing headerOnly{395, 0, std::nullopt, "no archive library to list its files"};
    headerOnly.headerOnly = true;
    struct Case {
        const char* name;
        Result<ArchiveListing> answer;
        std::string summary;
    } cases[] = {
        {"listed", listed, "2 files, 5000 bytes, format 1"},
        {"one file", ArchiveListing{600, 0, 1, ""}, "1 file, 600 bytes, format 0"},
        {"not opened", unopened, "The archive could not be read: the hash table is damaged"},
        // A build without the library (Windows) read the header: it is shown.
        {"header only", headerOnly, "395 bytes, format 0; no archive library to list its files"},
        {"unreadable file", Error::other("x.exe", "Input/output error"),
         "The archive could not be read: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLibrary library(c.answer);
        EXPECT_EQ(ArchiveSummary(library, "x.exe", 0), c.summary);
    }
}

}  // namespace
}  // namespace corvatel::forms
