// The file's bytes as text: Latin-1 characters in UTF-8, controls written out.
#include "core/format/byte_text.h"

#include <gtest/gtest.h>

namespace corvatel {
namespace {

using namespace std::string_literals;

TEST(ByteText, BytesOfTheFileBecomeLatin1Characters) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string utf8 = Latin1ToUtf8(all);
    EXPECT_EQ(utf8.size(), 128u + 2u * 128u);
    EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128));
    EXPECT_EQ(Latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(Latin1ToUtf8("\xff"), "\xc3\xbf");
}

// The edges of both ranges of controls, with the upper half and without.
TEST(ByteText, ControlBytesAreWrittenOut) {
    const std::string edges = "\x00\x1F\x20\x7E\x7F\x80\x9F\xA0\xFF"s;
    EXPECT_EQ(EscapeControls(edges), "\\x00\\x1F ~\\x7F\\x80\\x9F\xA0\xFF");
    EXPECT_EQ(EscapeControls(edges, false), "\\x00\\x1F ~\\x7F\x80\x9F\xA0\xFF");
}

}  // namespace
}  // namespace corvatel
