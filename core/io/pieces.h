// Looking through the bytes of a long file on several threads at once. A scan
// that touches every page of a file in the page cache is bound by how fast
// one core reads memory; several cores read it faster. The bytes are cut
// into pieces, taken in file order by the threads, and what a scan wants is
// the first thing found: the lowest piece that found something.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace corvatel {

// One piece of the bytes, [begin, end), the index-th handed out (from 0).
struct Piece {
    std::size_t index = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Hands out the pieces from next, called on one thread at a time and in
// order (none when there are no more; at most `pieces` of them), to look,
// called on up to Workers() threads, the calling one among them. look returns
// true when it found what the scan wants in its piece: no later piece is
// needed then. Every piece before the lowest such one is looked at; later
// ones may be looked at too, or not at all. Returns the index of that lowest
// piece, none when no piece found anything. An exception from either function
// is thrown again on the calling thread once the others have stopped.
std::optional<std::size_t> LookThrough(std::size_t pieces,
                                       const std::function<std::optional<Piece>()>& next,
                                       const std::function<bool(const Piece&)>& look);

// The same for [0, n) cut into pieces of `piece` bytes, the last one shorter.
std::optional<std::size_t> LookThrough(std::size_t n, std::size_t piece,
                                       const std::function<bool(const Piece&)>& look);

// How many threads LookThrough uses at most: the processors the calling
// thread may run on (its affinity mask, so 1 under `taskset -c 0`), no more
// than 8 (more add nothing when memory is what they wait for).
std::size_t Workers();

}  // namespace corvatel
