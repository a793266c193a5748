// Times FindName on a large file. "make FILE SIZE NAME" writes a test file of
// SIZE bytes that looks like an executable with its data (code bytes, zero
// runs, short texts) and holds NAME, in another letter case, once, 4 KiB
// before its end. "time FILE TEXT RUNS" maps the file as the find command
// does and prints the time that took, the best search time of RUNS searches
// in milliseconds, and the position found.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "core/search/name_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Block(std::size_t length) {
    static const char* const texts[] = {"\\Broodat.mpq",
                                        "rez\\gluexit.bin",
                                        "unit\\terran\\marine.grp",
                                        "KERNEL32.dll",
                                        "GetProcAddress",
                                        "Battle.net",
                                        "Software\\Blizzard Entertainment",
                                        "%s\\%s.mpq",
                                        "sound\\misc\\button.wav",
                                        "Error loading %s",
                                        "patch_rt.mpq",
                                        "Install.exe"};
    std::mt19937 rng(20261220);
    std::string b;
    b.reserve(length + 64);
    while (b.size() < length) {
        const auto what = rng() % 10;
        if (what < 5) {  // code: a few runs of arbitrary bytes
            for (int i = 0; i < 24; ++i) b.push_back(static_cast<char>(rng() & 0xFF));
        } else if (what < 7) {  // padding and tables
            b.append(rng() % 32, '\0');
        } else if (what < 8) {
            b.append(rng() % 16, static_cast<char>(0x90));
        } else {  // texts with their terminators
            b += texts[rng() % std::size(texts)];
            b.push_back('\0');
        }
    }
    b.resize(length);
    return b;
}

int Make(const std::string& path, std::size_t size, std::string name) {
    const std::size_t blockLength = std::size_t{1} << 20;
    const std::string block = Block(blockLength);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t done = 0; done < size; done += blockLength)
        out.write(block.data(), static_cast<std::streamsize>(std::min(blockLength, size - done)));
    // The name with its letters' case changed, so the search must fold.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    const std::string stored = "\\" + name + std::string(3, '\0');
    out.seekp(static_cast<std::streamoff>(size - 4096));
    out.write(stored.data(), static_cast<std::streamsize>(stored.size()));
    out.close();
    return out ? 0 : 1;
}

int Time(const std::string& path, const std::string& search, int runs) {
    const auto t0 = Clock::now();
    auto text = corvatel::FileText::map(path);
    const auto t1 = Clock::now();
    if (!text) {
        std::cerr << text.error().describe() << '\n';
        return 1;
    }
    double best = 1e30;
    corvatel::FilePos pos = 0;
    for (int i = 0; i < runs; ++i) {
        const auto s0 = Clock::now();
        pos = corvatel::FindName(*text, search);
        best = std::min(best, Ms(Clock::now() - s0));
    }
    std::printf("%.3f %.3f %d\n", Ms(t1 - t0), best, pos);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) return Make(argv[2], std::stoull(argv[3]), argv[4]);
    if (mode == "time" && argc == 5) return Time(argv[2], argv[3], std::atoi(argv[4]));
    std::cerr << "usage: find_name_bench make FILE SIZE NAME | time FILE TEXT RUNS\n";
    return 2;
}
