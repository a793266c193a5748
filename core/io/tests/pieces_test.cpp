#include "core/io/pieces.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <vector>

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
    const std::size_t count = n / piece + (n % piece != 0);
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
            const std::size_t first = c.hits.empty() ? run.looks.size() : *c.hits.begin();
            ASSERT_EQ(run.lowestFound,
                      c.hits.empty() ? std::nullopt : std::optional<std::size_t>(first));
            for (std::size_t i = 0; i < run.looks.size(); ++i) {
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
            EXPECT_FALSE(inside.exchange(true));
            std::optional<Piece> p;
            // Pieces of uneven sizes with gaps, as a scan that skips holes makes them.
            if (handed < 300) p = Piece{handed, handed * 10, handed * 10 + 1 + handed % 7};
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
                         if (handed == 10) throw std::runtime_error("source");
                         const std::size_t i = handed++;
                         return Piece{i, i, i + 1};
                     },
                     [](const Piece&) { return false; }),
                 std::runtime_error);
}

}  // namespace
}  // namespace corvatel
