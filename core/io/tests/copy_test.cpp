/*
 * Checks the copying of a byte range from an open file, first into another file and then into a
 * function that receives the pieces. Lengths lie on and around CopyChunk, where the number of
 * pieces changes, and results are compared with the same range cut from the string that filled the
 * source. Failures come from ranges that run past the end, from a sink that refuses and from
 * injected errors.
 */
#include "core/io/copy.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/tests/fixtures.h"

namespace corvatel {
namespace {

class Copy : public test::TempDir {
protected:
    std::string pattern(std::size_t n) {
        std::string s(n, '\0');
        // The product alone repeats every 256 bytes; mixing in i >> 9 sets each block of 512 apart
        // from the next, as byte 0 is 0 and byte 512 is 1. The whole recurs after 131,072 bytes.
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
        return s;
    }
};

TEST_F(Copy, MovesFullPiecesThenTheRest) {
    // A rest costs one more write: 3 * CopyChunk - 5 is two full pieces and one of CopyChunk - 5,
    // so three, while a length of 0 must not write at all.
    struct Case {
        std::uint64_t length;
        std::uint64_t writes;
    } cases[] = {{0, 0}, {1, 1}, {CopyChunk, 1}, {CopyChunk + 1, 2}, {3 * CopyChunk - 5, 3}};
    const std::string bytes = pattern(3 * CopyChunk + 100);
    const std::string src = write("src", bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        write("dst", "head");
        auto source = io::File::open(src, io::Mode::Read);
        auto target = io::File::open(path("dst"), io::Mode::ReadWrite);
        ASSERT_TRUE(source.ok() && target.ok());
        // Reset once the files are open, so that just the writes of the copy are counted.
        io::FaultInjector::reset();
        // The offsets differ so that mixing them up shows, and the target's starts behind "head",
        // which must survive. The longest range ends at 3 * CopyChunk + 2, inside the source.
        ASSERT_TRUE(CopyRange(*source, 7, *target, 4, c.length).ok());
        EXPECT_EQ(io::FaultInjector::calls(io::Op::Write), c.writes);
        ASSERT_TRUE(target->close().ok());
        EXPECT_SAME_BYTES(read("dst"), "head" + bytes.substr(7, c.length));
    }
}

// Between two file systems (memory and disk) the kernel may refuse to copy
// itself; the copy then goes through a buffer, with the same bytes.
TEST_F(Copy, AcrossFileSystems) {
    const std::filesystem::path shm = "/dev/shm";
    // Without /dev/shm the source goes into the test's own folder, and the test then checks a copy
    // within one file system. The folder's name in the file name keeps it apart from those of
    // other runs.
    const std::filesystem::path src = (std::filesystem::is_directory(shm) ? shm : dir_) /
                                      ("corvatel-copy-" + dir_.filename().string());
    const std::string bytes = pattern(2 * CopyChunk + 77);
    {
        // The stream lives in a block of its own, so its bytes are flushed before the file is
        // opened for reading.
        std::ofstream out(src, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto source = io::File::open(src.string(), io::Mode::Read);
    auto target = io::File::open(write("dst", "head"), io::Mode::ReadWrite);
    ASSERT_TRUE(source.ok() && target.ok());
    Status st = CopyRange(*source, 5, *target, 4, bytes.size() - 5);
    // Removed before the result is checked, since a failing ASSERT returns at once and would leave
    // the file outside the test's folder.
    std::filesystem::remove(src);
    ASSERT_TRUE(st.ok()) << st.error().describe();
    ASSERT_TRUE(target->close().ok());
    EXPECT_EQ(read("dst"), "head" + bytes.substr(5));
}

TEST_F(Copy, ShortSourceAndFailedWriteAreErrors) {
    const std::string src = write("src", pattern(100));
    auto source = io::File::open(src, io::Mode::Read);
    auto target = io::File::open(write("dst", ""), io::Mode::ReadWrite);
    ASSERT_TRUE(source.ok() && target.ok());
    // 50 + 51 is 101, one byte more than the source holds. The error must name the source, not the
    // target.
    Status shortSource = CopyRange(*source, 50, *target, 0, 51);
    ASSERT_FALSE(shortSource.ok());
    EXPECT_EQ(shortSource.error().path, src);

    io::FaultInjector::failAt(io::Op::Write, 1, ENOSPC);
    Status full = CopyRange(*source, 0, *target, 0, 10);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().kind, ErrorKind::DiskFull);
}

TEST_F(Copy, CopyRangeToHandsOverFullPiecesThenTheRest) {
    const std::string bytes = pattern(2 * CopyChunk + 100);
    auto source = io::File::open(write("src", bytes), io::Mode::Read);
    ASSERT_TRUE(source.ok());
    // The last case starts at 9 and ends at 2 * CopyChunk + 100, exactly the end of the source, so
    // reading up to the last byte is no error.
    struct Case {
        const char* name;
        std::uint64_t from;
        std::uint64_t length;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {"nothing", 3, 0, {}},
        {"less than a piece", 3, 10, {10}},
        {"one piece", 0, CopyChunk, {static_cast<std::size_t>(CopyChunk)}},
        {"two pieces and the rest",
         9,
         2 * CopyChunk + 91,
         {static_cast<std::size_t>(CopyChunk), static_cast<std::size_t>(CopyChunk), 91}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        std::vector<std::size_t> sizes;
        Status st = CopyRangeTo(*source, c.from, c.length, [&](std::string_view piece) -> Status {
            got.append(piece);
            sizes.push_back(piece.size());
            return {};
        });
        ASSERT_TRUE(st.ok()) << st.error().describe();
        EXPECT_EQ(sizes, c.pieces);
        EXPECT_SAME_BYTES(got, bytes.substr(c.from, c.length));
    }
}

TEST_F(Copy, CopyRangeToStopsAtAShortSourceOrAFailingSink) {
    const std::string src = write("src", pattern(CopyChunk + 100));
    auto source = io::File::open(src, io::Mode::Read);
    ASSERT_TRUE(source.ok());
    std::string got;
    const auto keep = [&got](std::string_view piece) -> Status {
        got.append(piece);
        return {};
    };
    // Cut since its length was measured: an error, not a shorter copy.
    Status shortSource = CopyRangeTo(*source, 50, CopyChunk + 51, keep);
    ASSERT_FALSE(shortSource.ok());
    EXPECT_EQ(shortSource.error().path, src);

    int calls = 0;
    // This length needs two pieces, so a single call shows that the copy stops at the first
    // refusal. The sink's own error comes back with its reason unchanged.
    Status refused = CopyRangeTo(*source, 0, CopyChunk + 100, [&calls](std::string_view) -> Status {
        ++calls;
        return Error::other("out", "full");
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().reason, "full");
    EXPECT_EQ(calls, 1);

    io::FaultInjector::failAt(io::Op::Read, 1, EIO);
    // Ten bytes are there to be read, so just the injected fault can make this fail.
    Status unread = CopyRangeTo(*source, 0, 10, keep);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().path, src);
}

}  // namespace
}  // namespace corvatel
