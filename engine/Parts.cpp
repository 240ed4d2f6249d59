// How many threads write a result: as many as the CPUs the process may use allow.

#include <algorithm>
#include <atomic>
#include <charconv>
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

}  // namespace

std::size_t StreamFrom() { return streamFrom.load(std::memory_order_relaxed); }

void UseStreamFrom(std::size_t size) { streamFrom = size; }

void UseThreads(unsigned count) { forcedThreads = std::min(count, kMostThreads); }

void RunPartsInTurn(bool inTurn) { partsInTurn = inTurn; }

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
unsigned ThreadsFor(std::size_t bytes) {
    const unsigned forced = forcedThreads.load(std::memory_order_relaxed);
    if (forced != 0) return forced;
    if (bytes < 2 * kBytesPerThread) return 1;
    static const unsigned usable = std::clamp(UsableCpus(AffinityCpus(), ""), 1u, kMostThreads);
    return static_cast<unsigned>(std::clamp<std::size_t>(bytes / kBytesPerThread, 1, usable));
}

}  // namespace converter::internal
