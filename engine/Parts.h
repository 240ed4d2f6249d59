// Writing one large result on several threads at once, each over its own part of it, so that the
// first touch of fresh memory (the kernel's page faults and zeroing) spreads over the cores. The
// threads stay for the process, asleep between calls once they have looked for the next one a
// moment, and share nothing but the result, whose parts do not overlap; what they write is
// exactly what one thread writes.

#ifndef CONVERTER_PARTS_H
#define CONVERTER_PARTS_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "Engine.h"

namespace converter::internal {

// Results smaller than this are written on the calling thread alone: below it, starting threads
// costs more than the faults they share out.
inline constexpr std::size_t kBytesPerThread = std::size_t{4} << 20;

// The most threads any call starts, however many cores the machine has: past some eight, the
// memory's bandwidth rather than the faults bounds a writer.
inline constexpr unsigned kMostThreads = kMostParts;

// How many threads write a result of `bytes`: one per `bytesPerThread` of it, at most one per CPU
// the process may use (UsableCpus) and at most kMostThreads, and at least one. UseThreads
// overrides it.
unsigned ThreadsFor(std::size_t bytes, std::size_t bytesPerThread = kBytesPerThread);

// The CPUs a cgroup v2 cpu.max file allows, its quota over its period rounded up, or 0 where it
// sets no limit ("max") or cannot be read.  QuotaCpus("150000 100000\n") == 2
unsigned QuotaCpus(std::string_view cpuMax);

// The CPUs the process may use: the `affinity` CPUs it may run on, fewer where the cgroup that
// /proc/self/cgroup (under `root`) names for cgroup v2, or one above it, has a CPU quota in its
// cpu.max under `root`/sys/fs/cgroup; at least one.
//   UsableCpus(15, "/") == 2 where "/sys/fs/cgroup/<its cgroup>/cpu.max" holds "200000 100000"
unsigned UsableCpus(unsigned affinity, const std::string& root);

// The CPUs this process may run on now (sched_getaffinity), or the hardware's count where that
// cannot be asked.
unsigned AffinityCpus();

// Makes ThreadsFor give `count` for every size, so that tests can cut even small results into
// parts; 0 gives back the machine's choice. For the tests, fuzzers and benchmarks.
void UseThreads(unsigned count);

// For the fuzzers, which cut even small texts into many parts: RunParts then runs every part on
// the calling thread, the last one first, so that cutting costs no thread starts, and a part
// that stores past its own end spoils the part after it, already written, where a comparison
// catches it. false gives back threads.
void RunPartsInTurn(bool inTurn);
bool PartsRunInTurn();

// Threads that stay for the process take the parts of each RunParts from part 1 on: here a
// thread started for each part of each call cost most of a millisecond for fifteen parts, a few
// times in each press. HandOver has them run `run(work, part)` for the parts from 1 up to the part
// it gives (not included), starting the threads it lacks, and gives 1 where it hands nothing over:
// where another RunParts has them (on another thread, or inside a part), or none can be started.
// Once it has handed parts over, WaitForHandedParts returns when they are done.
unsigned HandOver(unsigned parts, void (*run)(const void* work, unsigned part),
                  const void* work) noexcept;
void WaitForHandedParts() noexcept;

// Runs `work(part)` for each part from 0 to `parts` - 1, part 0 on the calling thread and each
// other on a thread of the crew, and returns when all are done. Where the crew cannot take a
// part, it runs on the calling thread instead: the result is the same, only slower, so that work
// that must not fail (a text area's line index) may run here.
template <typename Work>
void RunParts(unsigned parts, const Work& work) {
    if (PartsRunInTurn()) {
        for (unsigned part = parts; part > 0; --part)
            work(part - 1);
        return;
    }
    const auto run = [](const void* each, unsigned part) {
        (*static_cast<const Work*>(each))(part);
    };
    const unsigned handed = HandOver(parts, run, &work);
    // The crew's parts use `work` until they are done, however this thread's parts end.
    struct WaitForCrew {
        bool handedOver;
        ~WaitForCrew() {
            if (handedOver) WaitForHandedParts();
        }
    } const waitForCrew{handed > 1};
    if (parts > 0) work(0);
    for (unsigned part = std::max(handed, 1u); part < parts; ++part)
        work(part);
}

}  // namespace converter::internal

#endif  // CONVERTER_PARTS_H
