/*
 * Tests the parallel search that hands pieces of a range to several threads and returns the lowest
 * index whose look reported a hit. Pieces come from an even split of the range or from a source
 * callback. The look callback can run on several threads at once, so what it shares is atomic or
 * under a mutex, while the source is called by one thread at a time and may use plain variables.
 * The affinity tests narrow the processors allowed and check that the number of threads follows.
 */
#include "core/io/pieces.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/io/file_io.h"

#include <gtest/gtest.h>

namespace corvatel {
namespace {

// Runs LookThrough over [0, n) in pieces of `piece`, the pieces in `hits`
// finding something, and counts how often each piece was looked at.
struct Looks {
    std::vector<int> looks;
    std::optional<std::size_t> lowestFound;  // as LookThrough gives it
};

Looks LookAt(std::size_t n, std::size_t piece, const std::set<std::size_t>& hits) {
    // Rounds up without adding to n first, which could overflow: 1000 in pieces of 7 gives 142
    // whole pieces and a last one, index 142, covering 994 to 1000.
    const std::size_t count = n / piece + (n % piece != 0);
    // Sized once and never grown, because atomics cannot be moved; the counts are copied to plain
    // ints after the search has returned.
    std::vector<std::atomic<int>> looks(count);
    Looks run;
    run.lowestFound = LookThrough(n, piece, [&](const Piece& p) {
        EXPECT_EQ(p.begin, p.index * piece);
        EXPECT_EQ(p.end, std::min(n, p.begin + piece));
        looks[p.index].fetch_add(1);
        return hits.contains(p.index);
    });
    for (auto& l : looks) run.looks.push_back(l.load());
    return run;
}

TEST(LookThrough, LooksAtEveryPieceBeforeTheFirstHitOnceAndFindsIt) {
    struct Case {
        const char* name;
        std::size_t n, piece;
        std::set<std::size_t> hits;
    } cases[] = {
        {"NoHitEveryPiece", 1000, 7, {}},
        {"HitInTheFirst", 1000, 7, {0, 50, 120}},
        {"HitInTheLast", 1000, 7, {142}},
        {"SeveralHitsTheLowestWins", 10'000, 3, {3000, 900, 2500, 901}},
        {"OnePieceOnly", 5, 100, {0}},
        {"ExactMultiple", 64, 8, {7}},
        {"NothingToLookAt", 0, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Threads race for the pieces: repeated, so that a slip shows.
        for (int round = 0; round < 20; ++round) {
            const Looks run = LookAt(c.n, c.piece, c.hits);
            // The set is sorted, so its first element is the lowest hit whatever order the case
            // lists them in: 900 for SeveralHitsTheLowestWins. Without hits, first lies past the
            // last piece, so the loop below demands a look at every piece.
            const std::size_t first = c.hits.empty() ? run.looks.size() : *c.hits.begin();
            ASSERT_EQ(run.lowestFound,
                      c.hits.empty() ? std::nullopt : std::optional<std::size_t>(first));
            for (std::size_t i = 0; i < run.looks.size(); ++i) {
                // Pieces after the first hit may or may not be looked at, depending on how the
                // threads race, so only a second look is an error there.
                ASSERT_LE(run.looks[i], 1) << "piece " << i;
                if (i <= first) {
                    ASSERT_EQ(run.looks[i], 1) << "piece " << i;
                }
            }
        }
    }
}

TEST(LookThrough, TheSourceIsAskedInOrderOneThreadAtATime) {
    std::atomic<bool> inside{false};
    std::size_t handed = 0;
    std::atomic<std::size_t> looked{0};
    const std::optional<std::size_t> lowest = LookThrough(
        1000,
        [&]() -> std::optional<Piece> {
            // exchange gives the value from before, so it is true only if another call of the
            // source has not yet finished. The unguarded handed counter depends on this too.
            EXPECT_FALSE(inside.exchange(true));
            std::optional<Piece> p;
            // Pieces of uneven sizes with gaps, as a scan that skips holes makes them.
            if (handed < 300) p = Piece{handed, handed * 10, handed * 10 + 1 + handed % 7};
            // Counts only pieces really given out. It stops at 300, so further calls keep
            // answering that nothing is left.
            if (p) ++handed;
            inside.store(false);
            return p;
        },
        [&](const Piece& p) {
            EXPECT_EQ(p.begin, p.index * 10);
            looked.fetch_add(1);
            return false;
        });
    EXPECT_EQ(handed, 300u);
    EXPECT_EQ(looked.load(), 300u);
    EXPECT_FALSE(lowest.has_value());
}

TEST(LookThrough, AnExceptionReachesTheCaller) {
    // The throwing look may be on a helper thread, where an exception that escaped would end the
    // process; it has to be carried over to the calling thread.
    EXPECT_THROW(LookThrough(100, 1,
                             [](const Piece& p) {
                                 if (p.index == 37) throw std::runtime_error("piece 37");
                                 return false;
                             }),
                 std::runtime_error);
    std::size_t handed = 0;
    EXPECT_THROW(LookThrough(
                     100,
                     [&]() -> std::optional<Piece> {
                         // Throws on the eleventh call, when pieces 0 to 9 have already been
                         // handed out and may still be being looked at.
                         if (handed == 10) throw std::runtime_error("source");
                         const std::size_t i = handed++;
                         return Piece{i, i, i + 1};
                     },
                     [](const Piece&) { return false; }),
                 std::runtime_error);
}

// The threads that looked at pieces in one LookThrough over many pieces.
std::set<std::thread::id> LookersOf(std::size_t pieces) {
    std::mutex mutex;
    std::set<std::thread::id> lookers;
    LookThrough(pieces, 1, [&](const Piece&) {
        const std::lock_guard lock(mutex);
        lookers.insert(std::this_thread::get_id());
        // Long enough that every started thread gets pieces of its own.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return false;
    });
    return lookers;
}

#ifndef _WIN32
// The processors this process may use now, lowest first.
std::vector<std::size_t> AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread, so the answer depends on which thread asks.
    EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<std::size_t> cpus;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

TEST(LookThrough, TheThreadsFollowTheAffinityMask) {
    const std::vector<std::size_t> allowed = AllowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(io::UsableProcessors(), allowed.size());
    struct Case {
        const char* name;
        std::size_t cpus;
    } cases[] = {{"OneProcessor", 1}, {"TwoProcessors", 2}, {"ThreeProcessors", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A machine with two processors passes over the last case instead of failing it.
        if (c.cpus > allowed.size()) continue;
        // A thread of its own, narrowed to c.cpus processors; the threads it
        // starts inherit the mask.
        std::size_t usable = 0;
        std::size_t workers = 0;
        std::set<std::thread::id> lookers;
        std::thread::id narrowed;
        // The join comes right after the start, so the plain variables captured by reference can
        // be read afterwards without a lock. A failed ASSERT leaves only the lambda; usable then
        // stays 0 and the checks below fail as well.
        std::thread([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            // Picks from the allowed processors, not from 0 upwards: with 2, 3 and 5 allowed, the
            // two-processor case uses 2 and 3.
            for (std::size_t i = 0; i < c.cpus; ++i) CPU_SET(allowed[i], &set);
            ASSERT_EQ(::pthread_setaffinity_np(::pthread_self(), sizeof set, &set), 0);
            narrowed = std::this_thread::get_id();
            usable = io::UsableProcessors();
            workers = Workers();
            lookers = LookersOf(200);
        }).join();
        EXPECT_EQ(usable, c.cpus);
        EXPECT_EQ(workers, c.cpus);
        EXPECT_GE(lookers.size(), 1u);
        // Only an upper bound can be demanded, since a quick thread may take the pieces before
        // another gets going.
        EXPECT_LE(lookers.size(), c.cpus);
        if (c.cpus == 1) {
            EXPECT_EQ(lookers, std::set<std::thread::id>{narrowed}) << "one processor: no helper";
        }
    }
    // The mask of the test's own thread was left alone.
    EXPECT_EQ(io::UsableProcessors(), allowed.size());
    // Workers stops at eight: 16 allowed processors still give 8.
    EXPECT_EQ(Workers(), std::min<std::size_t>(allowed.size(), 8));
}
#else
TEST(LookThrough, TheThreadsFollowTheProcessAffinityMask) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    ASSERT_NE(::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system), 0);
    // Keeps just the lowest set bit: 1100 in binary gives 0100.
    const DWORD_PTR lowest = process & (~process + 1);
    if (::SetProcessAffinityMask(::GetCurrentProcess(), lowest) == 0)
        GTEST_SKIP() << "the process's affinity mask cannot be set here";
    // This mask holds for the whole process, so the results are gathered first and the mask is put
    // back before they are compared.
    const std::size_t usable = io::UsableProcessors();
    const std::size_t workers = Workers();
    const std::set<std::thread::id> lookers = LookersOf(200);
    ASSERT_NE(::SetProcessAffinityMask(::GetCurrentProcess(), process), 0);
    EXPECT_EQ(usable, 1u);
    EXPECT_EQ(workers, 1u);
    EXPECT_EQ(lookers, std::set<std::thread::id>{std::this_thread::get_id()});
}
#endif

}  // namespace
}  // namespace corvatel
