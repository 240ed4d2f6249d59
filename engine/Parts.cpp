// How many threads write a result.

#include <algorithm>
#include <atomic>
#include <thread>

#include "Internal.h"
#include "Parts.h"

namespace converter::internal {

namespace {

std::atomic<unsigned> forcedThreads{0};
std::atomic<std::size_t> streamFrom{kStreamFrom};

}  // namespace

std::size_t StreamFrom() { return streamFrom.load(std::memory_order_relaxed); }

void UseStreamFrom(std::size_t size) { streamFrom = size; }

void UseThreads(unsigned count) { forcedThreads = std::min(count, kMostThreads); }

unsigned ThreadsFor(std::size_t bytes) {
    const unsigned forced = forcedThreads.load(std::memory_order_relaxed);
    if (forced != 0) return forced;
    static const unsigned machine =
        std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    return static_cast<unsigned>(std::clamp<std::size_t>(bytes / kBytesPerThread, 1, machine));
}

}  // namespace converter::internal
