// Work on several threads: loops on a kept team of threads, the default
// thread count and the placement of helpers on CPUs.
// CTest label: threads
#include "process/parallel.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orv::proc {
namespace {

TEST(ParallelTest, TeamRunsManyLoopsAndSurvivesAFailingOne) {
    Team team(8);
    EXPECT_EQ(team.helpers(), 7);
    EXPECT_EQ(team.size(), 8);
    std::vector<long> values(10000);
    for (int round = 0; round < 50; ++round) {
        parallel_for(team, values.size(), [&](std::size_t k) { values[k] = static_cast<long>(k) * round; }, 16);
        ASSERT_EQ(std::accumulate(values.begin(), values.end(), 0L), 49995000L * round) << round;
    }

    std::atomic<int> ran{0};
    EXPECT_THROW(parallel_for(team, 1000,
                              [&](std::size_t k) {
                                  ++ran;
                                  if (k == 10) throw std::logic_error("ten");
                              }),
                 std::logic_error);
    EXPECT_LT(ran.load(), 1000 + 8);  // the handing out stopped (at most one in hand per thread)

    // A loop of fewer iterations than threads, one of none, and a team
    // without helpers: all run on what there is.
    std::vector<int> few(3, 0);
    parallel_for(team, few.size(), [&](std::size_t k) { few[k] = static_cast<int>(k) + 1; });
    EXPECT_EQ(few, (std::vector<int>{1, 2, 3}));
    parallel_for(team, 0, [&](std::size_t) { ADD_FAILURE(); });
    Team none(1);
    parallel_for(none, few.size(), [&](std::size_t k) { few[k] = -static_cast<int>(k); });
    EXPECT_EQ(few, (std::vector<int>{0, -1, -2}));

    // A helper's error comes out of wait(); the team goes on.
    team.start(3, [](int w) {
        if (w == 2) throw std::runtime_error("helper");
    });
    EXPECT_THROW(team.wait(), std::runtime_error);
    team.start(7, [&](int) { ++ran; });
    team.wait();
}

// A task started and not waited for ends before its team, whether its
// helper has taken it (held up at each handshake) or the team's end runs it.
TEST(ParallelTest, TeamEndsOnlyAfterItsTask) {
    for (const int delayed : {0, 1}) {
        Team::set_helper_delay(delayed, std::chrono::microseconds(delayed == 0 ? 0 : 2000));
        std::atomic<bool> done{false};
        {
            Team team(3);
            team.start(1, [&](int) { done = true; });
        }
        Team::set_helper_delay(0, std::chrono::microseconds(0));
        EXPECT_TRUE(done.load());
    }
}

// Helpers that cannot be started: the loops, and the tasks started on the
// team, are done by the threads there are, the caller alone included.
TEST(ParallelTest, TeamOfHelpersThatCannotStartDoesTheWorkWithTheOthers) {
    for (const int failing : {1, 2, 4}) {
        Team::set_failing_start(failing);
        Team team(8);
        Team::set_failing_start(0);
        ASSERT_EQ(team.helpers(), failing - 1);
        std::vector<long> values(5000, 0);
        parallel_for(team, values.size(), [&](std::size_t k) { values[k] += static_cast<long>(k); }, 8);
        EXPECT_EQ(std::accumulate(values.begin(), values.end(), 0L), 12497500L) << failing;
        std::atomic<int> tasks{0};
        team.start(7, [&](int) { ++tasks; });
        team.wait();
        EXPECT_EQ(tasks.load(), team.helpers()) << failing;
    }
}

// Every chunk goes to exactly one thread, however the threads ask: for
// their own chunks first, for the next one, or for one chunk by number;
// in turn (one counter, no flags), each for the next one.
TEST(ParallelTest, ChunksAreEachHandedOutOnce) {
    for (const Chunks::Order order : {Chunks::Order::any, Chunks::Order::in_turn})
    for (const int threads : {1, 3, 8}) {
        const std::size_t count = 5000;
        Chunks chunks(count, order);
        std::vector<std::atomic<int>> given(count);
        Team team(threads);
        auto body = [&](int p, int n) {
            const int way = order == Chunks::Order::any ? p % 3 : 1;
            std::size_t own = static_cast<std::size_t>(p);
            for (std::size_t c = 0;; ++c) {
                std::size_t x = Chunks::kNone;
                if (way == 0)
                    x = chunks.next_own(own, static_cast<std::size_t>(n));
                else if (way == 1)
                    x = chunks.next();
                else if (chunks.take(c % count))
                    x = c % count;
                else if (c >= count)
                    x = chunks.next();
                if (x == Chunks::kNone) {
                    if (way != 2 || c >= count) return;
                    continue;
                }
                ++given[x];
            }
        };
        team.run_open(body);
        EXPECT_EQ(chunks.next(), Chunks::kNone);
        for (std::size_t c = 0; c < count; ++c) ASSERT_EQ(given[c].load(), 1) << threads << " threads, chunk " << c;
    }
}

TEST(ParallelTest, DefaultThreadsAreCappedByTheWorkButAGivenCountIsKept) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cores = CPU_COUNT(&set);
    EXPECT_EQ(thread_count(0), cores);
    EXPECT_EQ(thread_count(0, 0), 1);
    EXPECT_EQ(thread_count(0, 1), 1);
    EXPECT_EQ(thread_count(0, 2), std::min(2, cores));
    EXPECT_EQ(thread_count(0, 1000000), cores);
    EXPECT_EQ(thread_count(5, 1), 5);  // tests and callers that ask for threads get them
}

// The default follows the CPUs the process may use, not the machine's count:
// under a one-CPU affinity (as taskset -c 0 gives) it is one thread.
TEST(ParallelTest, DefaultThreadsFollowTheAffinity) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = usable_cpus();
    const int threads = thread_count(0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(usable_cpus(), CPU_COUNT(&all));
}

}  // namespace
}  // namespace orv::proc
