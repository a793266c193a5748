#include "core/search/name_search.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

using test::B;
using test::ExeBuilder;

// The plain definition: the first position where every byte matches after
// folding A-Z to a-z.
FilePos NaiveFind(const std::string& hay, const std::string& s) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (hay.empty()) return 0;
    for (std::size_t at = 0; at + s.size() <= hay.size(); ++at) {
        std::size_t i = 0;
        while (i < s.size() && fold(hay[at + i]) == fold(s[i])) ++i;
        if (i == s.size()) return static_cast<FilePos>(at + 1);
    }
    return 0;
}

TEST(FindName, FirstMatchIgnoringTheCaseOfAToZOnly) {
    struct Case {
        const char* name;
        std::string file;
        std::string search;
        FilePos expected;
    } cases[] = {
        {"OtherCase", B("xx\\Stardat.mpq\0\0"), "stardat.mpq", 4},
        {"InnerMatch", B("xx\\Stardat.mpq\0\0"), "DAT.MPQ", 8},
        {"FirstOfTwo", "ab.mpq ab.MPQ", "AB.mpq", 1},
        {"OverlappingStart", "aaab", "aab", 2},
        {"AtTheVeryEnd", "....name", "NAME", 5},
        {"NotThere", "abcdef", "abd", 0},
        {"LongerThanTheFile", "abc", "abcd", 0},
        {"EmptySearchAtOne", B("MZ\x90\0"), "", 1},
        {"EmptyFile", "", "", 0},
        {"ZeroBytesInTheSearch", B("a\0b a\0\0b"), B("A\0\0"), 5},
        // '@' and '`', '[' and '{' differ by the case bit but are no letters.
        {"AtSignIsNoLetter", "`x@x", "@X", 3},
        {"BracketIsNoLetter", "{z[z", "[Z", 3},
        // Latin-1 letters match only themselves.
        {"LatinOneOnlyItself", "\xC9t\xE9t\xE9T", "\xE9t", 3},
        {"LatinOneUpperNotLower", "\xE9t", "\xC9t", 0},
        {"HighBytes", "\xFF\xFE\xFF\xFF", "\xFF\xFF", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindName(FileText(c.file), c.search), c.expected);
    }
}

// Each filter path the processor has, chosen in turn; Auto again at the end.
class EverySearchPath : public ::testing::TestWithParam<SearchPath> {
protected:
    void SetUp() override { UseSearchPath(GetParam()); }
    void TearDown() override { UseSearchPath(SearchPath::Auto); }
};

TEST_P(EverySearchPath, AgreesWithThePlainDefinitionOnDenseFiles) {
    // Files over a few bytes, so that candidates come thickly and the search
    // changes its method part way; cases and look-alikes of every kind.
    const std::string alphabet = B("aAbB@`\0.\xE1\xC1");
    std::mt19937 rng(12345);
    auto pick = [&](std::size_t n, std::size_t letters) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s.push_back(alphabet[rng() % letters]);
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const std::size_t letters = 2 + static_cast<std::size_t>(round % 9);
        const std::string file = pick(1 + rng() % 6000, letters);
        // Mostly short searches, some as long as a long name.
        const std::string search = pick(1 + rng() % (round % 4 == 0 ? 40 : 6), letters);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " search " << ::testing::PrintToString(search));
        ASSERT_EQ(FindName(FileText(file), search), NaiveFind(file, search));
    }
    // A long run of the search's rarest byte, the match only at the end.
    std::string run(200'000, 'b');
    run += "xAB";
    EXPECT_EQ(FindName(FileText(run), "ab"), 200'002);
    EXPECT_EQ(FindName(FileText(run), "bab"), 0);
}

TEST_P(EverySearchPath, FindsTheNameAtEveryPlaceAroundTheBlockEdges) {
    // A name in either case at each place of files just shorter and longer
    // than the 16 and 32 starts one step of the filter covers.
    for (const std::string search : {"q", "Zq", "x.mPq", "name_that_spans.two_blocks.mpq"}) {
        for (std::size_t length = search.size(); length <= 80; ++length) {
            for (std::size_t at = 0; at + search.size() <= length; ++at) {
                std::string file(length, 'z');
                for (std::size_t i = 0; i < search.size(); ++i)
                    file[at + i] =
                        static_cast<char>((at + i) % 2 ? std::toupper(search[i]) : search[i]);
                SCOPED_TRACE(::testing::Message() << search << " at " << at << " of " << length);
                ASSERT_EQ(FindName(FileText(file), search), NaiveFind(file, search));
                file[at + search.size() - 1] = '\x01';  // only a near miss left
                ASSERT_EQ(FindName(FileText(file), search), NaiveFind(file, search));
            }
        }
    }
}

TEST_P(EverySearchPath, LongFilesSearchedInPiecesGiveTheFirstMatch) {
    // Files of more than 4 MiB are searched a piece at a time on several
    // threads: a match may run from one piece into the next, and a later
    // piece may find its match first.
    constexpr std::size_t kPiece = std::size_t{4} << 20;
    const std::string name = "Rez\\Stardat.MPQ";
    struct Case {
        const char* caseName;
        std::size_t length;
        std::vector<std::size_t> at;  // where the name is put, in this order
    } cases[] = {
        {"AcrossTheFirstEdge", 2 * kPiece + 99, {kPiece - 5}},
        {"EndingAtAnEdge", 3 * kPiece, {2 * kPiece - name.size()}},
        {"StartingAtAnEdge", 3 * kPiece, {2 * kPiece}},
        {"LaterPieceHasOneToo", 4 * kPiece + 1, {3 * kPiece + 7, kPiece + 3}},
        {"AtTheVeryEnd", 2 * kPiece + 1, {2 * kPiece + 1 - name.size()}},
        {"NotThere", 3 * kPiece + 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caseName);
        std::string file(c.length, 'r');
        for (std::size_t at : c.at) file.replace(at, name.size(), "rez\\stardat.mpq");
        const FilePos expected =
            c.at.empty() ? 0
                         : static_cast<FilePos>(*std::min_element(c.at.begin(), c.at.end()) + 1);
        const FileText text(file);
        EXPECT_EQ(FindName(text, name), expected);
        // Its first byte alone, everywhere in the file: the first wins.
        EXPECT_EQ(FindName(text, "R"), 1);
    }
}

std::string PathName(const ::testing::TestParamInfo<SearchPath>& param) {
    switch (param.param) {
        case SearchPath::Auto: return "Auto";
        case SearchPath::Avx2: return "Avx2";
        case SearchPath::Sse2: return "Sse2";
        case SearchPath::Plain: return "Plain";
    }
    return "Unknown";
}

// A path the processor lacks would stop the run on its first instruction:
// the cases are the paths this processor has.
std::vector<SearchPath> PathsOfThisProcessor() {
    std::vector<SearchPath> paths;
    for (SearchPath p : {SearchPath::Auto, SearchPath::Avx2, SearchPath::Sse2, SearchPath::Plain})
        if (HasSearchPath(p)) paths.push_back(p);
    return paths;
}

INSTANTIATE_TEST_SUITE_P(FindName, EverySearchPath, ::testing::ValuesIn(PathsOfThisProcessor()),
                         PathName);

#if defined(__x86_64__)
// The search asks the processor itself on first use; the compiler's own
// test, which runs at every start, must agree with it.
TEST(FindName, TheProcessorsVectorPathIsTheOneTheCompilerSees) {
    __builtin_cpu_init();
    EXPECT_EQ(HasSearchPath(SearchPath::Avx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_TRUE(HasSearchPath(SearchPath::Sse2));
    EXPECT_TRUE(HasSearchPath(SearchPath::Plain));
}
#endif

TEST(Get0Char, CompletesTheMatchToTheNextZeroByte) {
    struct Case {
        const char* name;
        std::string file;
        std::string search;
        FilePos pos;
        std::string found;  // the found name, padding included
        std::string shown;  // as the list shows it
    } cases[] = {
        {"FileCaseKept", B("\\Stardat.mpq\0\0\0"), "stardat.mpq", 2, "Stardat.mpq", "Stardat.mpq"},
        {"InnerMatchOnlyItsBytes", B("\\Stardat.mpq\0\0"), "dat.mpq", 6, "dat.mpq", "dat.mpq"},
        {"RestOfTheName", B("x\\Patch_rt.mpq\0y"), "\\PATCH", 2, "\\Patch_rt.mpq",
         "\\Patch_rt.mpq"},
        {"EmptySearch", B("MZ\x90\0\x01"), "", 1, "MZ\x90", "MZ\x90"},
        {"FileStartsWithZero", B("\0abc"), "", 1, "", ""},
        {"NoZeroUntilTheEnd", "..name.mpq", "name", 3, "name.mpq", "name.mpq"},
        // A padded name from a list: its zero bytes end it, even when the
        // file holds another string right behind them.
        {"PaddingInTheSearch", B("Mydat.mpq\0\0foo\0"), B("mydat.mpq\0\0"), 1, B("Mydat.mpq\0\0"),
         "Mydat.mpq"},
        {"NothingAfterTheZeros", B("xa\0bc\0"), B("a\0b"), 2, B("a\0"), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileText text(c.file);
        const FilePos pos = FindName(text, c.search);
        ASSERT_EQ(pos, c.pos);
        const std::string found = FoundNameAt(text, pos, c.search.size());
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(ShownText(found), c.shown);
    }
}

class FileTextTest : public test::TempDir {};

TEST_F(FileTextTest, MappedCopiedOrReadInsteadOfMappedTheBytesAreTheFile) {
    const std::string bytes = ExeBuilder(70'000).put(65'000, B("\\Stardat.mpq\0")).bytes();
    const std::string file = write("game.exe", bytes);
    struct Case {
        const char* name;
        bool mapFails;
        bool read;  // the copy asked for
        std::uint64_t reads;
    } cases[] = {{"Mapped", false, false, 0},
                 {"MapFailsSoRead", true, false, 1},
                 {"Copy", false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::FaultInjector::reset();
        if (c.mapFails) io::FaultInjector::failAt(io::Op::Map, 1, ENODEV);
        auto text = c.read ? FileText::read(file) : FileText::map(file);
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(text->bytes(), bytes);
        EXPECT_EQ(FindName(*text, "STARDAT.MPQ"), 65'001);
        EXPECT_TRUE(text->check().ok());
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Read), c.reads);
    }
}

TEST_F(FileTextTest, AFileTooLongForItsPositionsIsRefusedBeforeAnyRead) {
    // Sparse: one byte past the largest position.
    const std::string file = path("big.exe");
    std::filesystem::resize_file(write("big.exe", "MZ"), std::uint64_t{1} << 31);
    for (bool mapped : {true, false}) {
        io::FaultInjector::reset();
        auto text = mapped ? FileText::map(file) : FileText::read(file);
        ASSERT_FALSE(text.ok());
        EXPECT_EQ(text.error().path, file);
        EXPECT_NE(text.error().reason.find("too large"), std::string::npos);
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Read), 0u);
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Map), 0u);
    }
}

TEST_F(FileTextTest, AMappedFileCutShortWhileSearchedIsReported) {
    // The long file is searched on several threads, each finding the pages
    // of its piece gone.
    struct Case {
        const char* name;
        std::size_t length;
        FilePos at;
    } cases[] = {{"Short", 64 << 10, 60'000}, {"ManyPieces", 30 << 20, (29 << 20) + 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            write("game.exe", ExeBuilder(c.length).put(c.at, "name.mpq").bytes());
        auto text = FileText::map(file);
        ASSERT_TRUE(text.ok());
        std::filesystem::resize_file(file, 4096);
        // The lost pages read as zeros: the name is not there any more, and
        // the text says why.
        EXPECT_EQ(FindName(*text, "name.mpq"), 0);
        ASSERT_FALSE(text->check().ok());
        EXPECT_EQ(text->check().error().path, file);
    }
}

}  // namespace
}  // namespace corvatel
