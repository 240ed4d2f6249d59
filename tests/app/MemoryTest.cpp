// The room the system leaves, read from fake /proc and /sys trees, and from this process.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>

#include "LineIndex.h"
#include "Memory.h"

namespace memory {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Each file's path, relative to the fake root, and its text.
using Files = std::map<std::string, std::string>;

// A folder of its own for each test, with the files it is given.
class FakeSystem {
public:
    explicit FakeSystem(const Files& files = {}) {
        std::string folder = (fs::temp_directory_path() / "memory-test-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's, so it needs a string that it may change.
        root_ = mkdtemp(folder.data());
        for (const auto& [path, text] : files) {
            fs::create_directories((root_ / path).parent_path());
            // The unnamed stream closes at the end of the statement, so the text is in the file
            // before anything reads it.
            std::ofstream(root_ / path) << text;
        }
    }
    ~FakeSystem() { fs::remove_all(root_); }
    // A copy would remove the same folder a second time, while the other still uses it.
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

// Soft limits of 2 GiB for data and 1 GiB for address space.
const char* const kLimits =
    "Limit                     Soft Limit           Hard Limit           Units     \n"
    "Max cpu time              unlimited            unlimited            seconds   \n"
    "Max data size             2147483648           unlimited            bytes     \n"
    "Max stack size            8388608              unlimited            bytes     \n"
    "Max address space         1073741824           unlimited            bytes     \n";

const char* const kUnlimited =
    "Limit                     Soft Limit           Hard Limit           Units     \n"
    "Max data size             unlimited            unlimited            bytes     \n"
    "Max address space         unlimited            2147483648           bytes     \n";

// 262144 kB of address space are 256 MiB; VmData is what counts against the data limit.
const char* const kStatus =
    "Name:\tconverter\nVmPeak:\t  900000 kB\nVmSize:\t  262144 kB\nVmRSS:\t   30000 kB\n"
    "VmData:\t   43316 kB\nVmStk:\t     132 kB\n";

TEST(ReadRoom, TakesWhatIsAvailableAndWhatTheLimitsLeave) {
    const FakeSystem system({
        {"proc/meminfo",
         "MemTotal:       24680652 kB\nMemFree:        23202768 kB\n"
         "MemAvailable:    2097152 kB\nBuffers:           31036 kB\n"},
        {"proc/self/limits", kLimits},
        {"proc/self/status", kStatus},
    });
    const Room room = ReadRoom(system.Root());
    EXPECT_EQ(room.available, 2048 * kMiB);
    // Each limit less what is used: 1024 - 256 = 768 MiB of address space, and a little under 2006
    // MiB of data. With 2048 MiB available, the address space is the least.
    EXPECT_EQ(room.addressSpace, 1024 * kMiB - 256 * kMiB);
    EXPECT_EQ(room.data, 2048 * kMiB - std::size_t{43316} * 1024);
    EXPECT_EQ(room.cgroup, std::nullopt);
    EXPECT_EQ(room.Least(), 768 * kMiB);
}

TEST(ReadRoom, KnowsNothingWithoutFilesOrLimits) {
    // No files at all: each figure stays unknown, which is not the same as a room of 0.
    const FakeSystem empty;
    const Room nothing = ReadRoom(empty.Root());
    EXPECT_EQ(nothing.available, std::nullopt);
    EXPECT_EQ(nothing.addressSpace, std::nullopt);
    EXPECT_EQ(nothing.data, std::nullopt);
    EXPECT_EQ(nothing.cgroup, std::nullopt);
    EXPECT_EQ(nothing.Least(), std::nullopt);

    // Only the soft limit binds the process.
    const FakeSystem unlimited({{"proc/self/limits", kUnlimited}, {"proc/self/status", kStatus}});
    EXPECT_EQ(ReadRoom(unlimited.Root()).Least(), std::nullopt);
}

// Both uses exceed their limits, 2000000 kB against 1 GiB and 3000000 kB against 2 GiB, so a plain
// unsigned subtraction would wrap to a huge room; the answer has to stop at 0.
TEST(ReadRoom, LeavesNothingWhereALimitIsAlreadyPassed) {
    const FakeSystem system({
        {"proc/self/limits", kLimits},
        {"proc/self/status", "VmSize:\t 2000000 kB\nVmData:\t 3000000 kB\n"},
    });
    const Room room = ReadRoom(system.Root());
    EXPECT_EQ(room.addressSpace, 0u);
    EXPECT_EQ(room.data, 0u);
}

const char* const kMountsV2 =
    "23 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "32 23 0:29 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";

// The tightest cgroup from the process's own up, counting the page cache the kernel would take
// back as free; "max" sets no limit, and the root has no limit files at all.
TEST(ReadRoom, TakesTheTightestCgroupOfV2) {
    const FakeSystem system({
        {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
        {"proc/self/mountinfo", kMountsV2},
        {"sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
        {"sys/fs/cgroup/user.slice/app.scope/memory.current", "100000\n"},
        {"sys/fs/cgroup/user.slice/memory.max", "1000000\n"},
        {"sys/fs/cgroup/user.slice/memory.current", "600000\n"},
        {"sys/fs/cgroup/user.slice/memory.stat",
         "anon 300000\nfile 200000\nactive_file 100000\ninactive_file 100000\n"},
        {"sys/fs/cgroup/memory.stat", "anon 1\n"},
    });
    // The process's own cgroup sets no limit, so its parent decides. Of the 600000 bytes in use
    // only the 100000 of inactive_file count as free, not those of active_file: 1000000 - 500000
    // leaves 500000.
    EXPECT_EQ(ReadRoom(system.Root()).cgroup, 1000000u - (600000u - 100000u));
}

TEST(ReadRoom, TakesTheProcesssOwnCgroupWhereItIsTheTightest) {
    const FakeSystem system({
        {"proc/self/cgroup", "0::/app.scope\n"},
        {"proc/self/mountinfo", kMountsV2},
        {"sys/fs/cgroup/app.scope/memory.max", "314572800\n"},
        {"sys/fs/cgroup/app.scope/memory.current", "314000000\n"},
    });
    // 314572800 - 314000000; without a memory.stat nothing is taken off the use.
    EXPECT_EQ(ReadRoom(system.Root()).cgroup, 572800u);
}

// Beside a cgroup2 hierarchy without the memory controller, as systemd's hybrid set-up mounts it.
TEST(ReadRoom, TakesTheMemoryControllerOfV1) {
    const FakeSystem system({
        {"proc/self/cgroup", "9:name=systemd:/\n4:memory:/session/app\n3:cpu:/\n0::/\n"},
        {"proc/self/mountinfo",
         "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
         "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
         "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
         "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"},
        {"sys/fs/cgroup/cpu/session/app/memory.limit_in_bytes", "1\n"},
        {"sys/fs/cgroup/unified/cgroup.controllers", "cpu io\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "5000000000\n"},
        {"sys/fs/cgroup/memory/session/app/memory.limit_in_bytes", "500000000\n"},
        {"sys/fs/cgroup/memory/session/app/memory.usage_in_bytes", "400000000\n"},
        {"sys/fs/cgroup/memory/session/app/memory.stat",
         "cache 0\ninactive_file 1\ntotal_inactive_file 50000000\n"},
    });
    // The 1 byte under the cpu controller must not be taken for a memory limit. In the session's
    // cgroup total_inactive_file counts, not inactive_file: 500000000 - (400000000 - 50000000) =
    // 150000000.
    EXPECT_EQ(ReadRoom(system.Root()).cgroup, 150000000u);
}

// The v1 controller's "no limit" is the most pages it counts, in bytes: no limit at all, as
// cgroup v2's "max" is, whatever the cgroup uses.
TEST(ReadRoom, TakesTheLargestLimitOfV1AsNone) {
    // The two limits are 2^63 less 4096 and 2^63 less 65536, the largest multiples of a 4 KiB and
    // of a 64 KiB page that a signed 64-bit count holds, so both must read as no limit.
    const FakeSystem system({
        {"proc/self/cgroup", "4:memory:/app\n"},
        {"proc/self/mountinfo",
         "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "5000000000\n"},
        {"sys/fs/cgroup/memory/app/memory.limit_in_bytes", "9223372036854710272\n"},
        {"sys/fs/cgroup/memory/app/memory.usage_in_bytes", "400000000\n"},
    });
    EXPECT_EQ(ReadRoom(system.Root()).cgroup, std::nullopt);
}

// This process, under an address-space limit of its own for as long as the room is read: the
// kernel's own files in their own format.
TEST(ReadRoom, SeesThisProcesssAddressSpaceLimit) {
    const Room before = ReadRoom("/");
    ASSERT_TRUE(before.available.has_value());
    EXPECT_GT(*before.available, 0u);

    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // The first field of statm is the size of the address space in pages.
    statm >> pages;
    const std::size_t size = pages * static_cast<std::size_t>(getpagesize());
    rlimit lowered = saved;
    // Only the soft limit goes down: the hard one stays, so the saved value can be put back
    // without privileges.
    lowered.rlim_cur = size + 1024 * kMiB;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const Room room = ReadRoom("/");
    // Put back before the assertions, since a failing ASSERT leaves the test and would keep the
    // limit for the tests after it.
    setrlimit(RLIMIT_AS, &saved);
    ASSERT_TRUE(room.addressSpace.has_value());
    EXPECT_LE(*room.addressSpace, 1024 * kMiB);
    // The process may map a little more between the reading of statm and that of the room, so 64
    // MiB of slack are allowed.
    EXPECT_GT(*room.addressSpace, 1024 * kMiB - 64 * kMiB);
}

TEST(EnsureMemoryFor, RefusesWhatDoesNotFitWithTheMargin) {
    const FakeSystem system(Files{{"proc/meminfo", "MemAvailable:     524288 kB\n"}});
    // The root stays set for the calls that follow, in later tests too, so the test puts / back at
    // its end.
    UseSystemRoot(system.Root());
    const std::size_t room = 512 * kMiB;
    EXPECT_NO_THROW(EnsureMemoryFor(0));
    // 524288 kB are 512 MiB. A request that leaves exactly kMargin fits; one byte more does not.
    EXPECT_NO_THROW(EnsureMemoryFor(room - kMargin));
    EXPECT_TRUE(Fits(room - kMargin));
    EXPECT_THROW(EnsureMemoryFor(room - kMargin + 1), std::bad_alloc);
    EXPECT_FALSE(Fits(room - kMargin + 1));
    // 2^29 times 2^29 is 2^58, far beyond the room though a 64-bit size still holds it.
    EXPECT_THROW(EnsureMemoryFor(SaturatingMultiply(room, room)), std::bad_alloc);
    UseSystemRoot("/");
}

// The checks keep the system's files open between them; each still sees the figures as they are
// when it reads them, a file written shorter included.
TEST(EnsureMemoryFor, SeesTheFiguresOfTheMomentAtEachCheck) {
    const FakeSystem system({
        {"proc/meminfo", "MemTotal:       8388608 kB\nMemAvailable:    1048576 kB\n"},
        {"proc/self/cgroup", "0::/app.scope\n"},
        {"proc/self/mountinfo", kMountsV2},
        {"sys/fs/cgroup/app.scope/memory.max", "max\n"},
        {"sys/fs/cgroup/app.scope/memory.current", "0\n"},
    });
    const auto write = [&](const char* path, const char* text) {
        // Opening truncates and rewrites the same file rather than replacing it, so a descriptor
        // kept open reads the new text.
        std::ofstream(system.Root() / path) << text;
    };
    UseSystemRoot(system.Root());
    EXPECT_TRUE(Fits(512 * kMiB));
    // Shorter than the text before: a remainder of the old text would still tell of 1048576 kB.
    write("proc/meminfo", "MemAvailable:  131072 kB\n");
    EXPECT_FALSE(Fits(512 * kMiB));
    EXPECT_TRUE(Fits(128 * kMiB - kMargin));
    // 100 MiB less 20 MiB in use leaves 80 MiB, now tighter than the 128 MiB that meminfo gives.
    write("sys/fs/cgroup/app.scope/memory.max", "104857600\n");
    write("sys/fs/cgroup/app.scope/memory.current", "20971520\n");
    EXPECT_FALSE(Fits(64 * kMiB));
    EXPECT_TRUE(Fits(80 * kMiB - kMargin));
    // Without the cgroup's limit the 128 MiB of meminfo decide again.
    write("sys/fs/cgroup/app.scope/memory.max", "max\n");
    EXPECT_TRUE(Fits(64 * kMiB));
    UseSystemRoot("/");
}

// A budget reads the room once: what it has granted counts against what it grants next, and
// what it refuses takes nothing.
TEST(Budget, GrantsFromTheRoomReadOnceAndKeepsWhatItRefuses) {
    const FakeSystem system(Files{{"proc/meminfo", "MemAvailable:     75776 kB\n"}});
    UseSystemRoot(system.Root());
    const std::size_t room = 74 * kMiB - kMargin;  // 10 MiB
    EXPECT_THROW(Budget(room + 1), std::bad_alloc);
    const std::size_t index = LineIndex::MostBytesFor(kMiB, 1000);
    // Leaves exactly what an index for (kMiB, 1000) takes at most. The refused request for 2000
    // takes nothing, so the one for 1000 still fits; after it not a byte is left, and even an
    // index for (0, 0) is refused.
    Budget budget(room - index);
    EXPECT_THROW(budget.TakeForLineIndex(kMiB, 2000), std::bad_alloc);
    budget.TakeForLineIndex(kMiB, 1000);
    EXPECT_THROW(budget.TakeForLineIndex(0, 0), std::bad_alloc);
    UseSystemRoot("/");
}

TEST(EnsureMemoryFor, RefusesNothingWhereTheSystemTellsNoRoom) {
    const FakeSystem empty;
    UseSystemRoot(empty.Root());
    // With no figure to hold against it, a request of 2^50 bytes passes: an unknown room is not an
    // empty one.
    EXPECT_NO_THROW(EnsureMemoryFor(std::size_t{1} << 50));
    Budget budget(std::size_t{1} << 50);
    EXPECT_NO_THROW(budget.TakeForLineIndex(std::size_t{1} << 50, std::size_t{1} << 50));
    EXPECT_TRUE(Fits(std::size_t{1} << 50));
    UseSystemRoot("/");
}

TEST(Saturating, GivesTheLargestSizeWhereTheTrueFigureDoesNotFit) {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(SaturatingAdd(2, 3), 5u);
    EXPECT_EQ(SaturatingAdd(most - 1, 1), most);
    EXPECT_EQ(SaturatingAdd(most - 1, 2), most);
    EXPECT_EQ(SaturatingMultiply(24, 1000), 24000u);
    EXPECT_EQ(SaturatingMultiply(0, most), 0u);
    // `most` is odd, so most / 2 * 2 is most - 1 and still exact; most / 2 + 1 doubled is one past
    // `most` and gives `most`.
    EXPECT_EQ(SaturatingMultiply(most / 2, 2), most - 1);
    EXPECT_EQ(SaturatingMultiply(most / 2 + 1, 2), most);
}

}  // namespace
}  // namespace memory
