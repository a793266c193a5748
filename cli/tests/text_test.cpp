#include "cli/text.h"

#include <gtest/gtest.h>

namespace corvatel::cli {
namespace {

TEST(CliText, BytesRoundTripThroughUtf8) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(ArgumentBytes(Latin1ToUtf8(all)), all);
}

TEST(CliText, ArgumentsAndPaths) {
    struct Case {
        std::string in;
        std::string bytes;  // ArgumentBytes
        std::string path;   // PathText
    } cases[] = {
        {"plain.mpq", "plain.mpq", "plain.mpq"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        // Characters beyond 255 cannot be one byte each: kept as given.
        {"\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        // Not UTF-8 at all: raw bytes.
        {"\xE9t\xE9", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"cut\xC3", "cut\xC3", "cut\xC3\x83"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArgumentBytes(c.in), c.bytes) << c.in;
        EXPECT_EQ(PathText(c.in), c.path) << c.in;
    }
}

// The edges of both ranges of controls, on a terminal and elsewhere.
TEST(CliText, ControlBytesShownEscaped) {
    const std::string edges = "\x1F\x20\x7E\x7F\x80\x9F\xA0\xFF";
    EXPECT_EQ(ShownText(edges, true), "\\x1F ~\\x7F\\x80\\x9F\u00A0\u00FF");
    EXPECT_EQ(ShownText(edges, false), Latin1ToUtf8(edges));
    EXPECT_EQ(Readable(edges, true), "\"\\x1F ~\\x7F\\x80\\x9F\u00A0\u00FF\"");
    EXPECT_EQ(Readable(edges), "\"\\x1F ~\\x7F\u0080\u009F\u00A0\u00FF\"");
}

}  // namespace
}  // namespace corvatel::cli
