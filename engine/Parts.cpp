// How many threads write a result (as many as the CPUs the process may use allow), and the threads
// that stay for the process to run the parts of each call.

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "Internal.h"
#include "Parts.h"

namespace converter::internal {

namespace {

std::atomic<unsigned> forcedThreads{0};
std::atomic<bool> partsInTurn{false};
std::atomic<std::size_t> streamFrom{kStreamFrom};

// The whole text of the file at `path`, or nothing where it cannot be read.
std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : std::string();
}

// The number at the front of `text`, or 0.
unsigned long long NumberAt(std::string_view text) {
    unsigned long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The cgroup v2 path in a /proc/self/cgroup text: what follows "0::" on its line, or "".
std::string CgroupV2Path(std::string_view cgroups) {
    for (std::size_t from = 0; from < cgroups.size();) {
        std::size_t end = cgroups.find('\n', from);
        if (end == std::string_view::npos) end = cgroups.size();
        const std::string_view line = cgroups.substr(from, end - from);
        if (line.starts_with("0::")) return std::string(line.substr(3));
        from = end + 1;
    }
    return {};
}

// The threads that run the parts of RunParts from part 1 on, thread n always part n, each
// started the first time a call has that many parts. Between calls they wait on `call`, which each
// call moves on once it has set out its parts; the call waits on `running`. Waking them all goes
// in one system call, with no lock for them to queue on.
struct Crew {
    // Set from HandOver to WaitForHandedParts by the RunParts whose parts the crew runs, on
    // whichever thread: one inside a part of it finds it set, and runs its parts itself.
    std::atomic<bool> busy{false};
    unsigned started = 0;  // threads started, for the parts from 1 to this one
    // Each call's number and how many parts it has, one word, so that a thread reads both at
    // once: the parts from 1 up to that many (not included) are the crew's, each run as
    // `run(work, part)`. Those two are set before the word moves on, and read after.
    std::atomic<unsigned> call{0};
    void (*run)(const void*, unsigned) = nullptr;
    const void* work = nullptr;
    std::atomic<unsigned> running{0};  // of the crew's parts, how many have not ended yet
};

// Made before any code runs and never destroyed, as it holds nothing to end: its threads wait
// on it for as long as the process lives, and no allocation can fail for it.
constinit Crew theCrew;

constexpr unsigned kPartBits = 8;
constexpr unsigned kPartMask = (1u << kPartBits) - 1;

// A press makes its calls a few hundred microseconds apart, and a thread woken from its sleep
// takes about as long to run here: so a thread looks for the next call a while before it sleeps,
// and the caller for the end of its parts. Between looks it lets any other thread that is ready
// to run go first, so that where there are more threads than CPUs (tests run side by side, or
// cut a text into more parts than there are CPUs) the looking costs the others nothing.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(300);

void WaitWhile(const std::atomic<unsigned>& word, unsigned value) {
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleep;
    while (word.load(std::memory_order_acquire) == value) {
        if (std::chrono::steady_clock::now() >= until)
            return word.wait(value, std::memory_order_acquire);
        std::this_thread::yield();
    }
}

// A thread of the crew, started with its part and the call word it waits beyond.
void* RunCrewPart(void* start) {
    const auto packed = reinterpret_cast<std::uintptr_t>(start);
    const auto part = static_cast<unsigned>(packed & kPartMask);
    auto seen = static_cast<unsigned>(packed >> kPartBits);
    for (;;) {
        WaitWhile(theCrew.call, seen);
        seen = theCrew.call.load(std::memory_order_acquire);
        // A thread that a call leaves out reads nothing more of it: the next call may be
        // setting its parts out already.
        if (part >= (seen & kPartMask)) continue;
        theCrew.run(theCrew.work, part);
        if (theCrew.running.fetch_sub(1, std::memory_order_acq_rel) == 1)
            theCrew.running.notify_one();
    }
}

// A stack far smaller than the 8 MiB of the system's default: the parts need little, and under
// an address-space limit fifteen idle stacks of that size would take room a text could use.
constexpr std::size_t kCrewStack = std::size_t{1} << 20;

bool StartCrewThread(unsigned part, unsigned call) {
    static_assert(kMostThreads <= kPartMask);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const auto start = (static_cast<std::uintptr_t>(call) << kPartBits) | part;
    pthread_t thread;
    const bool started =
        pthread_attr_setstacksize(&attributes, kCrewStack) == 0 &&
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
        pthread_create(&thread, &attributes, RunCrewPart, reinterpret_cast<void*>(start)) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace

std::size_t StreamFrom() { return streamFrom.load(std::memory_order_relaxed); }

void UseStreamFrom(std::size_t size) { streamFrom = size; }

void UseThreads(unsigned count) { forcedThreads = std::min(count, kMostThreads); }

void RunPartsInTurn(bool inTurn) { partsInTurn = inTurn; }

unsigned HandOver(unsigned parts, void (*run)(const void*, unsigned), const void* work) noexcept {
    if (parts <= 1) return 1;
    if (theCrew.busy.exchange(true, std::memory_order_acquire)) return 1;
    const unsigned before = theCrew.call.load(std::memory_order_relaxed);
    while (theCrew.started + 1 < parts && StartCrewThread(theCrew.started + 1, before))
        ++theCrew.started;
    const unsigned handed = std::min(parts, theCrew.started + 1);
    if (handed == 1) {
        theCrew.busy.store(false, std::memory_order_release);
        return 1;
    }
    theCrew.run = run;
    theCrew.work = work;
    theCrew.running.store(handed - 1, std::memory_order_relaxed);
    theCrew.call.store((((before >> kPartBits) + 1) << kPartBits) | handed,
                       std::memory_order_release);
    theCrew.call.notify_all();
    return handed;
}

void WaitForHandedParts() noexcept {
    for (unsigned left = theCrew.running.load(std::memory_order_acquire); left != 0;
         left = theCrew.running.load(std::memory_order_acquire)) {
        WaitWhile(theCrew.running, left);
    }
    theCrew.busy.store(false, std::memory_order_release);
}

bool PartsRunInTurn() { return partsInTurn.load(std::memory_order_relaxed); }

unsigned QuotaCpus(std::string_view cpuMax) {
    const std::size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos || cpuMax.starts_with("max")) return 0;
    const unsigned long long quota = NumberAt(cpuMax);
    const unsigned long long period = NumberAt(cpuMax.substr(space + 1));
    if (quota == 0 || period == 0) return 0;
    return static_cast<unsigned>(std::min<unsigned long long>((quota + period - 1) / period, ~0u));
}

// A cgroup's limit holds for every cgroup under it, so each one from the process's own up to the
// hierarchy's root counts. Inside a container whose cgroup is the mount's root, the path that
// /proc/self/cgroup gives may not exist under the mount: its parts that do not are skipped.
unsigned UsableCpus(unsigned affinity, const std::string& root) {
    unsigned cpus = std::max(affinity, 1u);
    std::string cgroup = CgroupV2Path(Contents(root + "/proc/self/cgroup"));
    for (;;) {
        while (cgroup.ends_with('/'))
            cgroup.pop_back();
        const unsigned quota = QuotaCpus(Contents(root + "/sys/fs/cgroup" + cgroup + "/cpu.max"));
        if (quota != 0) cpus = std::min(cpus, quota);
        const std::size_t slash = cgroup.rfind('/');
        if (cgroup.empty() || slash == std::string::npos) break;
        cgroup.resize(slash);
    }
    return cpus;
}

unsigned AffinityCpus() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

// The CPUs are asked only for a size that could use more than one, so that small work, in a
// text area's edits above all, never waits on the system's files.
unsigned ThreadsFor(std::size_t bytes, std::size_t bytesPerThread) {
    const unsigned forced = forcedThreads.load(std::memory_order_relaxed);
    if (forced != 0) return forced;
    if (bytes < 2 * bytesPerThread) return 1;
    static const unsigned usable = std::clamp(UsableCpus(AffinityCpus(), ""), 1u, kMostThreads);
    return static_cast<unsigned>(std::clamp<std::size_t>(bytes / bytesPerThread, 1, usable));
}

}  // namespace converter::internal
