// How many CPUs the writers' threads follow: the quota of a cgroup's cpu.max, and the tightest of
// the process's affinity and the quotas from its cgroup up to the root, read from fake /proc and
// /sys trees. And the threads that run the parts: each part once, and all of them done when
// RunParts returns, however many parts, from any thread, inside a part too.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "Parts.h"

namespace converter::internal {
namespace {

TEST(QuotaCpus, RoundsTheQuotaOverItsPeriodUp) {
    const std::pair<std::string_view, unsigned> cases[] = {
        {"max 100000\n", 0},
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"100000 100000", 1},
        {"1600000 100000\n", 16},
        {"", 0},
        {"garbage", 0},
        {"0 100000\n", 0},
        {"100000 0\n", 0},
        {"max\n", 0},
        {"300000 50000\n", 6},
    };
    for (const auto& [cpuMax, cpus] : cases)
        EXPECT_EQ(QuotaCpus(cpuMax), cpus) << ::testing::PrintToString(std::string(cpuMax));
}

// A fake root of its own: /proc/self/cgroup and the cpu.max files of some cgroups.
class FakeRoot {
public:
    FakeRoot(const std::string& cgroups, const std::map<std::string, std::string>& cpuMaxes)
        : root_(std::filesystem::temp_directory_path() /
                ("threads-test-" + std::to_string(std::random_device()()))) {
        Write("proc/self/cgroup", cgroups);
        for (const auto& [cgroup, cpuMax] : cpuMaxes)
            Write("sys/fs/cgroup" + cgroup + "/cpu.max", cpuMax);
    }
    ~FakeRoot() { std::filesystem::remove_all(root_); }
    std::string Path() const { return root_.string(); }

private:
    void Write(const std::string& file, const std::string& text) {
        const std::filesystem::path path = root_ / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::filesystem::path root_;
};

TEST(UsableCpus, FollowTheAffinityAndTheTightestQuotaAboveTheProcess) {
    const std::string kV2 = "0::/user.slice/app.scope\n";
    const std::string kMixed = "4:memory:/a\n1:cpu:/b\n0::/user.slice/app.scope\n";
    struct Case {
        const char* name;
        std::string cgroups;
        std::map<std::string, std::string> cpuMaxes;
        unsigned affinity;
        unsigned cpus;
    } cases[] = {
        {"no cgroup files", "", {}, 15, 15},
        {"no quota anywhere", kV2, {{"/user.slice", "max 100000\n"}}, 15, 15},
        {"the process's own", kV2, {{"/user.slice/app.scope", "200000 100000\n"}}, 15, 2},
        {"a parent's", kMixed, {{"/user.slice", "350000 100000\n"}}, 15, 4},
        {"the root's", kV2, {{"", "100000 100000\n"}}, 15, 1},
        {"the tightest of several",
         kV2,
         {{"/user.slice/app.scope", "800000 100000\n"}, {"/user.slice", "300000 100000\n"}},
         15,
         3},
        {"the affinity tighter", kV2, {{"/user.slice", "800000 100000\n"}}, 1, 1},
        // Inside a container the mount's root is the container's cgroup, whatever path
        // /proc/self/cgroup gives.
        {"a path not under the mount", "0::/docker/abc\n", {{"", "200000 100000\n"}}, 15, 2},
        {"no affinity known", kV2, {}, 0, 1},
    };
    for (const Case& test : cases) {
        const FakeRoot root(test.cgroups, test.cpuMaxes);
        EXPECT_EQ(UsableCpus(test.affinity, root.Path()), test.cpus) << test.name;
    }
}

// What one RunParts of `parts` parts did: how many times each part ran, read once it returned.
std::vector<int> RunsOfEachPart(unsigned parts) {
    std::array<std::atomic<int>, kMostThreads> runs{};
    RunParts(parts, [&](unsigned part) {
        // Long enough that the parts overlap, and that returning early would be seen.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++runs[part];
    });
    std::vector<int> counted;
    for (unsigned part = 0; part < kMostThreads; ++part)
        counted.push_back(runs[part].load());
    return counted;
}

std::vector<int> Once(unsigned parts) {
    std::vector<int> expected(kMostThreads, 0);
    std::fill_n(expected.begin(), parts, 1);
    return expected;
}

TEST(RunParts, RunsEachPartOnceAndReturnsWhenAllAreDone) {
    for (int round = 0; round < 3; ++round) {
        for (unsigned parts = 0; parts <= kMostThreads; ++parts)
            EXPECT_EQ(RunsOfEachPart(parts), Once(parts)) << parts << " parts, round " << round;
    }
}

// A part that runs parts of its own finds the threads taken, and runs them itself.
TEST(RunParts, RunsThePartsOfARunInsideAPart) {
    std::array<std::atomic<int>, kMostThreads> inner{};
    std::array<std::atomic<int>, kMostThreads> outer{};
    RunParts(4, [&](unsigned part) {
        RunParts(5, [&](unsigned innerPart) { ++inner[innerPart]; });
        ++outer[part];
    });
    for (unsigned part = 0; part < kMostThreads; ++part) {
        EXPECT_EQ(outer[part].load(), part < 4 ? 1 : 0) << part;
        EXPECT_EQ(inner[part].load(), part < 5 ? 4 : 0) << part;
    }
}

// Calls from several threads at once each get all their parts run, one of them by the threads
// that stay, the others on their own.
TEST(RunParts, RunsThePartsOfCallsFromSeveralThreadsAtOnce) {
    std::atomic<int> wrong{0};
    {
        std::vector<std::jthread> callers;
        for (int caller = 0; caller < 4; ++caller) {
            callers.emplace_back([&wrong] {
                for (int call = 0; call < 20; ++call)
                    wrong += RunsOfEachPart(7) != Once(7);
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace converter::internal
