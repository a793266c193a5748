/*
 * Threads take pieces from a source behind a mutex, scan them without holding it, and lower a
 * shared atomic index when one finds something. That index also ends the handing out, since a
 * piece past it can't change the answer. The calling thread works beside its helpers and joins
 * them before it reads the result, so the Pool on its stack outlives their use of it. The overload
 * for a byte range supplies a source that cuts [0, n) and takes the same path.
 */
#include "core/io/pieces.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/io/file_io.h"

namespace corvatel {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What the threads share: the source of pieces, the lowest piece that found
// something, and the first exception.
class Pool {
public:
    Pool(const std::function<std::optional<Piece>()>& next,
         const std::function<bool(const Piece&)>& look)
        : next_(next), look_(look) {}

    void work() {
        try {
            while (std::optional<Piece> piece = take()) {
                if (look_(*piece)) found(piece->index);
            }
        } catch (...) {
            // next_ may throw inside take, whose lock has been released by unwinding by now, so
            // locking again cannot deadlock. An exception that left a helper thread would end the
            // program.
            const std::lock_guard lock(mutex_);
            if (!error_) error_ = std::current_exception();
            done_ = true;
        }
    }

    // The lowest piece that found something, once the threads have stopped.
    std::optional<std::size_t> result() const {
        // An exception outranks a find, as the piece that threw may lie before the lowest one
        // found.
        if (error_) std::rethrow_exception(error_);
        const std::size_t lowest = lowest_.load();
        if (lowest == kNone) return std::nullopt;
        return lowest;
    }

private:
    std::optional<Piece> take() {
        const std::lock_guard lock(mutex_);
        if (done_) return std::nullopt;
        std::optional<Piece> piece = next_();
        // Past a piece that found something nothing more is needed.
        if (!piece || piece->index > lowest_.load(std::memory_order_relaxed)) {
            done_ = true;
            return std::nullopt;
        }
        return piece;
    }

    void found(std::size_t index) {
        std::size_t seen = lowest_.load(std::memory_order_relaxed);
        // A failed exchange reloads seen: with 5 stored, a thread holding 3 goes on to store 3,
        // and one holding 7 stops at once.
        while (index < seen && !lowest_.compare_exchange_weak(seen, index)) {}
    }

    const std::function<std::optional<Piece>()>& next_;
    const std::function<bool(const Piece&)>& look_;
    std::mutex mutex_;
    bool done_ = false;  // the source has no more pieces that are needed
    std::atomic<std::size_t> lowest_{kNone};
    std::exception_ptr error_;
};

}  // namespace

std::size_t Workers() { return std::clamp<std::size_t>(io::UsableProcessors(), 1, 8); }

std::optional<std::size_t> LookThrough(std::size_t pieces,
                                       const std::function<std::optional<Piece>()>& next,
                                       const std::function<bool(const Piece&)>& look) {
    Pool pool(next, look);
    const std::size_t threads = std::clamp<std::size_t>(pieces, 1, Workers());
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&pool] { pool.work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: fewer do the same work
        }
    }
    pool.work();
    for (std::thread& t : helpers) t.join();
    return pool.result();
}

std::optional<std::size_t> LookThrough(std::size_t n, std::size_t piece,
                                       const std::function<bool(const Piece&)>& look) {
    // A size of 0 would divide by zero below and never move begin on.
    piece = std::max<std::size_t>(piece, 1);
    std::size_t index = 0;
    std::size_t begin = 0;
    const auto next = [&]() -> std::optional<Piece> {
        if (begin >= n) return std::nullopt;
        // Comparing what is left keeps begin + piece from overflowing; n = 10 and piece = 4 give
        // [0, 4), [4, 8) and [8, 10).
        const std::size_t end = n - begin > piece ? begin + piece : n;
        Piece p{index++, begin, end};
        begin = end;
        return p;
    };
    return LookThrough(n / piece + (n % piece != 0), next, look);
}

}  // namespace corvatel
