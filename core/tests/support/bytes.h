// Byte strings for the tests of every layer, free of any test framework:
// literals with their zero bytes, numbers as bytes, whole files, and where
// two byte strings first differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace corvatel::test {

// Bytes from a string literal, zero bytes included: B("ab\0c") has 4 bytes.
template <std::size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}
// Bytes from numbers: Bytes({0x03, 0x00, 0x61}).
std::string Bytes(std::initializer_list<int> values);

// A 32-bit number as its 4 bytes, the lowest first.
std::string Le32(std::uint32_t value);

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Writes bytes as the whole file; false when it cannot be written.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Empty when actual and expected hold the same bytes. Otherwise says where
// they first differ, their lengths, and a few bytes of each from there, so a
// failure on a megabyte file reads in one line.
std::string ByteDifference(std::string_view actual, std::string_view expected);

}  // namespace corvatel::test
