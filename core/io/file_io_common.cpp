// The parts of the file layer that need no system call of their own: the
// fault plan, and the whole-file helpers built on File.
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "core/io/file_io.h"
#include "core/io/file_io_internal.h"

namespace corvatel::io {
namespace {

// Holds only while Map is the last enumerator of Op: a kind added after it would index past the
// end of calls.
constexpr std::size_t kOps = static_cast<std::size_t>(Op::Map) + 1;  // every kind of call

struct Faults {
    // The entry for Op::Any is the total over the kinds, since each call is counted there and
    // under its own kind.
    std::array<std::uint64_t, kOps> calls{};
    Op armedOp = Op::Any;
    std::uint64_t armedAt = 0;  // 0: nothing armed
    int armedErr = 0;
    // The read or mapping that comes back short, armed beside the failure:
    // at most shortBytes bytes for call number shortAt of kind shortOp.
    Op shortOp = Op::Read;
    std::uint64_t shortAt = 0;  // 0: none
    std::uint64_t shortBytes = 0;
    // What runs as call number actionAt of kind actionOp begins.
    Op actionOp = Op::Any;
    std::uint64_t actionAt = 0;  // 0: none
    std::function<void()> action;
};

Faults& CurrentFaults() {
    static Faults f;
    return f;
}

}  // namespace

namespace detail {

// Returns 0, or the errno the call must fail with; limit receives the most bytes it may deliver.
// The call is counted first, so a plan armed for the next call matches the count as that call
// begins.
int Injected(Op op, std::uint64_t& limit) {
    limit = std::numeric_limits<std::uint64_t>::max();
    Faults& f = CurrentFaults();
    ++f.calls[static_cast<std::size_t>(Op::Any)];
    ++f.calls[static_cast<std::size_t>(op)];
    if (op == f.shortOp && f.shortAt != 0 && f.calls[static_cast<std::size_t>(op)] == f.shortAt) {
        f.shortAt = 0;
        limit = f.shortBytes;
    }
    if (f.actionAt != 0 && f.calls[static_cast<std::size_t>(f.actionOp)] == f.actionAt &&
        (f.actionOp == Op::Any || f.actionOp == op)) {
        // Disarmed and moved out before it runs, so an action that itself uses the file layer
        // cannot start itself again, and one that arms another does not overwrite the function
        // being run.
        f.actionAt = 0;
        std::exchange(f.action, nullptr)();
    }
    if (f.armedAt == 0) return 0;
    if (f.armedOp != Op::Any && f.armedOp != op) return 0;
    if (f.calls[static_cast<std::size_t>(f.armedOp)] != f.armedAt) return 0;
    // Each armed failure strikes once; a retry of the same call goes through.
    f.armedAt = 0;
    // Set as a failing system call would set it, for callers that read errno instead of the
    // returned value.
    errno = f.armedErr;
    return f.armedErr;
}

int Injected(Op op) {
    std::uint64_t limit = 0;
    return Injected(op, limit);
}

// Sixteen hex digits, four from the low 16 bits of each draw, lowest digit first: a draw ending in
// 0x1a2b adds "b2a1".
std::string RandomSuffix() {
    static std::random_device device;
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const unsigned v = device();
        for (int k = 0; k < 4; ++k) s += "0123456789abcdef"[(v >> (4 * k)) & 0xF];
    }
    return s;
}

}  // namespace detail

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      earlyWriteback_(other.earlyWriteback_),
      side_(other.side_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        release();
        // The source is left at -1, so its destructor does not close the descriptor this object
        // now owns.
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        earlyWriteback_ = other.earlyWriteback_;
        side_ = other.side_;
    }
    return *this;
}

File::~File() { release(); }

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      slot_(std::exchange(other.slot_, -1)),
      path_(std::move(other.path_)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        slot_ = std::exchange(other.slot_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Mapping::~Mapping() { release(); }

WriteLock::WriteLock(WriteLock&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

WriteLock& WriteLock::operator=(WriteLock&& other) noexcept {
    if (this != &other) {
        release();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

WriteLock::~WriteLock() { release(); }

void WriteLock::release() {
    if (slot_ < 0) return;
    const auto slot = static_cast<std::size_t>(slot_);
    // Cleared before the lock is given back, so a second release, as from the destructor, does
    // nothing.
    slot_ = -1;
    detail::ReleaseHeldLock(slot);
}

Error Shortened(const std::string& path, Side side) {
    return Error::other(path, kShortenedText, side);
}

// Told by the text of the reason, whatever the path or side; an error whose reason has been
// reworded is no longer recognised.
bool IsShortened(const Error& error) {
    return error.kind == ErrorKind::Other && error.reason == kShortenedText;
}

Status File::readExact(std::uint64_t offset, std::span<char> buf) const {
    auto got = readAt(offset, buf);
    if (!got) return got.error();
    // readAt comes back short only at the end of the file, so a short count means the expected
    // bytes are gone.
    if (*got < buf.size()) return Shortened(path_, side_);
    return {};
}

Status File::readZeroFilled(std::uint64_t offset, std::span<char> buf) const {
    auto got = readAt(offset, buf);
    if (!got) return got.error();
    if (*got == buf.size()) return {};
    // Fewer bytes are the end of the file only where the file ends now.
    auto length = size();
    if (!length) return length.error();
    // With 20 bytes asked at offset 90 of a 100-byte file, 10 are read, the length equals 90 + 10
    // and the rest is zeroed. A length of 150 would mean that bytes exist which the read did not
    // deliver. An offset past the end reads nothing and gives all zeros.
    if (*length > offset + *got) return Shortened(path_, side_);
    std::memset(buf.data() + *got, 0, buf.size() - *got);
    return {};
}

Result<std::string> ReadAll(const std::string& path) {
    auto file = File::open(path, Mode::Read);
    if (!file) return file.error();
    auto size = file->size();
    if (!size) return size.error();
    // Checked before the cast below, which could cut a large length down where size_t is narrower
    // than 64 bits.
    if (*size > std::string().max_size()) return Error::fromErrno(EFBIG, path, Side::Read);
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    // Bytes appended after the size was taken are left out; a file cut since then fails the read.
    CORVATEL_TRY(file->readExact(0, bytes));
    CORVATEL_TRY(file->close());
    return bytes;
}

Status ReplaceWith(const std::string& target, std::span<const char> bytes,
                   const std::string& modeOf) {
    auto rep = Replacement::begin(target, modeOf);
    if (!rep) return rep.error();
    // A failed write returns here and destroys rep, which drops the new file and leaves the target
    // as it was.
    CORVATEL_TRY(rep->file().writeAt(0, bytes));
    return rep->commit();
}

Status MayReplace(const std::string& target) {
    auto present = Exists(target);
    if (!present) return present.error().writing();
    // An absent target passes without a look at its folder, so begin() can still fail there.
    if (!*present) return {};
    // Opened as a replacement opens what it replaces, and closed again.
    auto file = File::open(target, Mode::ReadWrite);
    if (!file) return file.error();
    return file->close();
}

void FaultInjector::failAt(Op op, std::uint64_t nth, int err) {
    Faults& f = CurrentFaults();
    f.armedOp = op;
    // Kept as an absolute count: after 5 calls of this kind, nth 1 arms call 6. Arming again
    // replaces the earlier failure.
    f.armedAt = f.calls[static_cast<std::size_t>(op)] + nth;
    f.armedErr = err;
}

void FaultInjector::shortenAt(Op op, std::uint64_t nth, std::uint64_t bytes) {
    Faults& f = CurrentFaults();
    f.shortOp = op;
    f.shortAt = f.calls[static_cast<std::size_t>(op)] + nth;
    f.shortBytes = bytes;
}

void FaultInjector::atCall(Op op, std::uint64_t nth, std::function<void()> action) {
    Faults& f = CurrentFaults();
    f.actionOp = op;
    f.actionAt = f.calls[static_cast<std::size_t>(op)] + nth;
    f.action = std::move(action);
}

std::uint64_t FaultInjector::calls(Op op) {
    return CurrentFaults().calls[static_cast<std::size_t>(op)];
}

// Clears the armed failure, shortening and action along with the counts, so nothing armed in one
// test reaches the next.
void FaultInjector::reset() { CurrentFaults() = Faults{}; }

// --- Replacement: moving, the same on every platform -------------------

Replacement::Replacement(Replacement&& other) noexcept
    : file_(std::move(other.file_)),
      lock_(std::move(other.lock_)),
      shown_(std::move(other.shown_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, std::string())),
      unnamed_(other.unnamed_),
      deletePending_(other.deletePending_),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_),
      onlyWhileAbsent_(other.onlyWhileAbsent_),
      done_(other.done_) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        // Must come before the members are overwritten: temp_ is still needed to remove this
        // object's own uncommitted file.
        discard();
        file_ = std::move(other.file_);
        lock_ = std::move(other.lock_);
        shown_ = std::move(other.shown_);
        target_ = std::move(other.target_);
        // Emptied explicitly, since a moved-from string may keep its text, and the source's
        // discard() could then remove the file this object has taken over.
        temp_ = std::exchange(other.temp_, std::string());
        unnamed_ = other.unnamed_;
        deletePending_ = other.deletePending_;
        mode_ = other.mode_;
        owner_ = other.owner_;
        group_ = other.group_;
        onlyWhileAbsent_ = other.onlyWhileAbsent_;
        done_ = other.done_;
    }
    return *this;
}

Replacement::~Replacement() { discard(); }

}  // namespace corvatel::io
