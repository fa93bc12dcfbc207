// The parallel loop and the one way of handing out chunks of work, both on
// the executor (team.h).  The ordered writer of formatted statements is
// built on them as well (runtime/ordered_writer.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>

#include "process/team.h"
#include "process/thread_policy.h"

namespace orv::proc {

// The chunks 0 .. COUNT-1 of a piece of work, handed out to the threads
// that ask, each chunk to one of them.  next() gives the lowest chunk that
// no thread has asked for yet, so that chunks are taken about in order.
// Made for Any order, it keeps a flag per chunk and hands out as well:
// next_own() gives thread P of THREADS its own chunks P, P + THREADS, ...
// first (their data stay in its cache from one run to the next), then as
// next(); take(c) takes chunk C itself where no thread has it (a writer
// whose next chunk no helper has begun).  In turn, it keeps one counter.
// stop() makes next() hand out no more; take() and next_own()'s own chunks
// still come.
class Chunks {
public:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    enum class Order { in_turn, any };

    explicit Chunks(std::size_t count, Order order = Order::in_turn) : count_(count) {
        if (order == Order::in_turn) return;
        taken_.reset(new std::atomic<bool>[count]);
        for (std::size_t c = 0; c < count; ++c) taken_[c].store(false, std::memory_order_relaxed);
    }

    std::size_t count() const { return count_; }

    // The chunk of ITEMS items for THREADS threads: about PER_THREAD chunks
    // a thread, at least 1 and at most MOST items each.
    static std::size_t size_for(std::size_t items, std::size_t threads, std::size_t per_thread, std::size_t most) {
        return std::clamp<std::size_t>(items / (per_thread * std::max<std::size_t>(threads, 1)), 1, std::max<std::size_t>(most, 1));
    }

    // Any order only.
    bool take(std::size_t c) {
        assert(taken_);
        return c < count_ && !taken_[c].load(std::memory_order_relaxed) && !taken_[c].exchange(true, std::memory_order_acq_rel);
    }

    // The next chunk, or kNone when none is left.
    std::size_t next() {
        for (;;) {
            const std::size_t c = cursor_.fetch_add(1, std::memory_order_relaxed);
            if (c >= count_) return kNone;
            if (!taken_ || take(c)) return c;
        }
    }

    // Thread P's next chunk: its own from OWN on (OWN starts at P and moves
    // on by THREADS), then any.  Any order only.
    std::size_t next_own(std::size_t& own, std::size_t threads) {
        for (; own < count_; own += std::max<std::size_t>(threads, 1))
            if (take(own)) return own;
        return next();
    }

    void stop() { cursor_.store(count_, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<bool>[]> taken_;  // Any order: chunk c is taken
    std::size_t count_;
    std::atomic<std::size_t> cursor_{0};
};

// Runs body(k) for k = 0 .. COUNT-1 on the team's threads, the calling
// thread included, CHUNK iterations at a time.  The first exception thrown
// stops the handing out of further iterations and is rethrown once all
// have ended.
template <typename Body>
void parallel_for(Team& team, std::size_t count, Body body, std::size_t chunk = 1) {
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t nchunks = (count + chunk - 1) / chunk;
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(team.size()), nchunks);
    if (workers <= 1) {
        for (std::size_t k = 0; k < count; ++k) body(k);
        return;
    }
    Chunks chunks(nchunks);
    std::atomic<bool> failed{false};
    std::exception_ptr error;  // written by the thread that set FAILED
    auto work = [&](int, int) {
        try {
            for (std::size_t c; (c = chunks.next()) != Chunks::kNone;) {
                const std::size_t last = std::min(count, (c + 1) * chunk);
                for (std::size_t k = c * chunk; k < last; ++k) body(k);
            }
        } catch (...) {
            if (!failed.exchange(true)) error = std::current_exception();
            chunks.stop();
        }
    };
    team.run_open(work, static_cast<int>(workers));
    if (error) std::rethrow_exception(error);
}

}  // namespace orv::proc
