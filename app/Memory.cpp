#include "Memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LineIndex.h"

namespace memory {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kReserve = std::size_t{16} << 20;
constexpr int kOwnMappingFrom = 1 << 20;

// The text of a file read from its start through `descriptor`, or nothing when it cannot be read.
// The kernel's files give a read all they hold that fits into it, so a read that leaves room is
// the last: most take one system call.
std::optional<std::string> TextFrom(int descriptor) {
    std::string text(8192, '\0');
    std::size_t had = 0;
    for (;;) {
        const ssize_t got =
            pread(descriptor, text.data() + had, text.size() - had, static_cast<off_t>(had));
        if (got < 0) return std::nullopt;
        had += static_cast<std::size_t>(got);
        if (had < text.size()) break;
        text.resize(2 * text.size());
    }
    text.resize(had);
    return text;
}

// The files a memory check reads, opened once where they are kept open. A press reads a dozen of
// them, and where system calls are dear an open, reads and a close of each added up: a read from
// the start of a file of /proc or /sys gives its text as of that read.
class Files {
public:
    explicit Files(bool keptOpen) : keptOpen_(keptOpen) {}
    ~Files() { Close(); }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The file's text, or nothing when it cannot be read.
    std::optional<std::string> Contents(const fs::path& file) {
        const std::lock_guard lock(mutex_);
        return ContentsLocked(file);
    }

    // The text of a mountinfo file. Building it is the dearest read of a check, and mounts seldom
    // change: a kept one is read again only once poll tells that the mounts changed.
    std::optional<std::string> Mounts(const fs::path& file) {
        const std::lock_guard lock(mutex_);
        const auto kept = open_.find(file.native());
        if (kept != open_.end() && mounts_) {
            pollfd changed{kept->second, POLLPRI, 0};
            if (poll(&changed, 1, 0) == 0) return mounts_;
        }
        mounts_ = ContentsLocked(file);
        return mounts_;
    }

    void Close() {
        const std::lock_guard lock(mutex_);
        for (const auto& [path, descriptor] : open_)
            close(descriptor);
        open_.clear();
        mounts_.reset();
    }

private:
    std::optional<std::string> ContentsLocked(const fs::path& file) {
        const auto kept = open_.find(file.native());
        const int descriptor =
            kept != open_.end() ? kept->second : open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) return std::nullopt;
        std::optional<std::string> text = TextFrom(descriptor);
        if (!keptOpen_ || !text) {
            close(descriptor);
            if (kept != open_.end()) open_.erase(kept);
        } else if (kept == open_.end()) {
            open_.emplace(file.native(), descriptor);
        }
        return text;
    }

    const bool keptOpen_;
    std::mutex mutex_;
    std::unordered_map<std::string, int> open_;
    std::optional<std::string> mounts_;
};

// The figures are read at every press, so the files are taken apart in views of their text,
// with no copy of a line or a word.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::vector<std::string_view> WordsOf(std::string_view line) {
    constexpr std::string_view kSpaces = " \t\n\v\f\r";
    std::vector<std::string_view> words;
    for (std::size_t from = line.find_first_not_of(kSpaces); from != std::string_view::npos;
         from = line.find_first_not_of(kSpaces, from)) {
        const std::size_t end = std::min(line.find_first_of(kSpaces, from), line.size());
        words.push_back(line.substr(from, end - from));
        from = end;
    }
    return words;
}

std::optional<std::size_t> Number(std::string_view word) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error == std::errc::result_out_of_range) return kNoLimit;
    return number;
}

// Whether the comma-separated `list` holds `name`.
//   Lists("rw,memory", "memory") == true, Lists("rw,memory_x", "memory") == false
bool Lists(std::string_view list, std::string_view name) {
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t end = std::min(list.find(',', from), list.size());
        if (list.substr(from, end - from) == name) return true;
        from = end + 1;
    }
    return false;
}

// The number after `field` in a "Field:   123 kB" line of /proc/meminfo or /proc/self/status,
// in bytes.
std::optional<std::size_t> KibField(std::string_view text, std::string_view field) {
    for (const std::string_view line : LinesOf(text)) {
        if (!line.starts_with(field)) continue;
        const std::vector<std::string_view> words = WordsOf(line.substr(field.size()));
        if (words.empty()) return std::nullopt;
        const std::optional<std::size_t> kib = Number(words[0]);
        if (!kib) return std::nullopt;
        return SaturatingMultiply(*kib, 1024);
    }
    return std::nullopt;
}

// The soft limit of a "Max address space   unlimited   unlimited   bytes" line of
// /proc/self/limits; nothing when it is unlimited.
std::optional<std::size_t> SoftLimit(std::string_view limits, std::string_view name) {
    for (const std::string_view line : LinesOf(limits)) {
        if (!line.starts_with(name)) continue;
        const std::vector<std::string_view> words = WordsOf(line.substr(name.size()));
        if (words.empty()) return std::nullopt;
        return Number(words[0]);
    }
    return std::nullopt;
}

std::size_t LeftUnder(std::size_t limit, std::size_t used) {
    return limit > used ? limit - used : 0;
}

std::optional<std::size_t> Least(std::optional<std::size_t> a, std::optional<std::size_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// One cgroup's memory files, by version: the limit, the usage, and in memory.stat the page cache
// not recently used, which the kernel takes back before it ends a program.
struct CgroupFiles {
    const char* limit;
    const char* usage;
    std::string_view inactiveCache;
};
constexpr CgroupFiles kCgroupV2{"memory.max", "memory.current", "inactive_file "};
constexpr CgroupFiles kCgroupV1{"memory.limit_in_bytes", "memory.usage_in_bytes",
                                "total_inactive_file "};

// The v1 memory controller tells "no limit" as the most pages it counts, just under 2^63 bytes;
// no machine has a limit of this much.
constexpr std::size_t kNoCgroupLimitFrom = std::size_t{1} << 62;

// The number that a cgroup's file of one figure (a limit, a usage) starts with; nothing where it
// cannot be read or starts with none, as "max" does.
std::optional<std::size_t> FigureIn(Files& files, const fs::path& file) {
    const std::optional<std::string> text = files.Contents(file);
    if (!text) return std::nullopt;
    const std::vector<std::string_view> words = WordsOf(*text);
    if (words.empty()) return std::nullopt;
    return Number(words[0]);
}

// What one cgroup leaves: nothing when it sets no limit ("max", or kNoCgroupLimitFrom and more).
// Each file costs a read at every press, so the usage is read only under a limit.
std::optional<std::size_t> LeftInCgroup(Files& files, const fs::path& folder,
                                        const CgroupFiles& names) {
    const std::optional<std::size_t> limit = FigureIn(files, folder / names.limit);
    if (!limit || *limit >= kNoCgroupLimitFrom) return std::nullopt;
    std::optional<std::size_t> used = FigureIn(files, folder / names.usage);
    if (!used) return std::nullopt;
    if (const std::optional<std::string> stat = files.Contents(folder / "memory.stat")) {
        for (const std::string_view line : LinesOf(*stat)) {
            if (!line.starts_with(names.inactiveCache)) continue;
            if (const auto cache = Number(line.substr(names.inactiveCache.size())))
                used = *used - std::min(*used, *cache);
        }
    }
    return LeftUnder(*limit, *used);
}

// Where a cgroup hierarchy is mounted: the mount point, and the cgroup the mount shows there.
struct Mount {
    fs::path point;
    std::string root;
};

// The mount of the cgroup2 hierarchy, or with `v1Controller` of the v1 hierarchy that has that
// controller, from /proc/self/mountinfo.
std::optional<Mount> CgroupMount(std::string_view mountinfo, std::string_view v1Controller) {
    for (const std::string_view line : LinesOf(mountinfo)) {
        const std::vector<std::string_view> words = WordsOf(line);
        const auto separator = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || words.end() - separator < 4) continue;
        const std::string_view type = separator[1];
        const bool wanted = v1Controller.empty()
                                ? type == "cgroup2"
                                : type == "cgroup" && Lists(separator[3], v1Controller);
        if (wanted) return Mount{words[4], std::string(words[3])};
    }
    return std::nullopt;
}

// What the tightest of the process's cgroup and the cgroups above it leaves, in the hierarchy
// that /proc/self/cgroup names by `controllers` ("" for cgroup v2, "memory" for v1).
std::optional<std::size_t> LeftInCgroups(Files& files, const fs::path& root,
                                         std::string_view cgroups, std::string_view mountinfo,
                                         std::string_view controller, const CgroupFiles& names) {
    const std::optional<Mount> mount = CgroupMount(mountinfo, controller);
    if (!mount) return std::nullopt;
    for (const std::string_view line : LinesOf(cgroups)) {
        // "0::/user.slice/app.scope" or "4:memory:/user.slice"
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) continue;
        const std::string_view listed = line.substr(first + 1, second - first - 1);
        if (controller.empty() ? !listed.empty() : !Lists(listed, controller)) continue;
        std::string path(line.substr(second + 1));
        // A cgroup outside what the mount shows cannot be read.
        if (mount->root != "/") {
            if (!path.starts_with(mount->root) ||
                (path.size() > mount->root.size() && path[mount->root.size()] != '/'))
                return std::nullopt;
            path.erase(0, mount->root.size());
        }
        const fs::path top = root / mount->point.relative_path();
        std::optional<std::size_t> least;
        for (fs::path folder = fs::path(path).relative_path();; folder = folder.parent_path()) {
            least = Least(least, LeftInCgroup(files, top / folder, names));
            if (folder.empty()) break;
        }
        return least;
    }
    return std::nullopt;
}

fs::path systemRoot = "/";
Files systemFiles(true);

// Any thread's failed allocation may give it back.
std::atomic<void*> reserve = nullptr;

// Gives the reserve back so that the failed allocation can try once more; without one, fails.
void OnFailedNew() {
    if (!HoldsReserve()) throw std::bad_alloc();
    ReleaseReserve();
}

}  // namespace

std::optional<std::size_t> Room::Least() const {
    return memory::Least(memory::Least(available, addressSpace), memory::Least(data, cgroup));
}

namespace {

Room ReadRoom(Files& files, const fs::path& root) {
    Room room;
    const fs::path proc = root / "proc";
    if (const auto meminfo = files.Contents(proc / "meminfo"))
        room.available = KibField(*meminfo, "MemAvailable:");
    const std::optional<std::string> status = files.Contents(proc / "self/status");
    if (const auto limits = files.Contents(proc / "self/limits"); limits && status) {
        const auto addressSpace = SoftLimit(*limits, "Max address space");
        const auto size = KibField(*status, "VmSize:");
        if (addressSpace && size) room.addressSpace = LeftUnder(*addressSpace, *size);
        const auto data = SoftLimit(*limits, "Max data size");
        const auto used = KibField(*status, "VmData:");
        if (data && used) room.data = LeftUnder(*data, *used);
    }
    const auto cgroups = files.Contents(proc / "self/cgroup");
    const auto mountinfo = files.Mounts(proc / "self/mountinfo");
    if (cgroups && mountinfo) {
        room.cgroup = Least(LeftInCgroups(files, root, *cgroups, *mountinfo, "", kCgroupV2),
                            LeftInCgroups(files, root, *cgroups, *mountinfo, "memory", kCgroupV1));
    }
    return room;
}

std::optional<std::size_t> SystemRoom() { return ReadRoom(systemFiles, systemRoot).Least(); }

}  // namespace

Room ReadRoom(const fs::path& root) {
    Files files(false);
    return ReadRoom(files, root);
}

void UseSystemRoot(fs::path root) {
    systemFiles.Close();
    systemRoot = std::move(root);
}

bool Fits(std::size_t bytes) {
    const std::optional<std::size_t> room = SystemRoom();
    return !room || SaturatingAdd(bytes, kMargin) <= *room;
}

void EnsureMemoryFor(std::size_t bytes) {
    if (!Fits(bytes)) throw std::bad_alloc();
}

namespace {

std::size_t TextBytes(std::size_t codes, std::size_t lineBreaks) {
    return SaturatingAdd(codes, LineIndex::MostBytesFor(codes, lineBreaks));
}

}  // namespace

void EnsureMemoryForText(std::size_t codes, std::size_t lineBreaks) {
    EnsureMemoryFor(TextBytes(codes, lineBreaks));
}

// The margin is kept out of what is left from the start, so each ask compares with it alone.
Budget::Budget(std::size_t bytes) : left_(SystemRoom()) { Take(SaturatingAdd(bytes, kMargin)); }

void Budget::TakeForLineIndex(std::size_t codes, std::size_t lineBreaks) {
    Take(LineIndex::MostBytesFor(codes, lineBreaks));
}

void Budget::Take(std::size_t bytes) {
    if (!left_) return;
    if (bytes > *left_) throw std::bad_alloc();
    *left_ -= bytes;
}

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
    return a > kNoLimit - b ? kNoLimit : a + b;
}

std::size_t SaturatingMultiply(std::size_t a, std::size_t b) {
    return b != 0 && a > kNoLimit / b ? kNoLimit : a * b;
}

void SetUpHeap() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    std::set_new_handler(OnFailedNew);
}

void GiveBackFreeMemory() { malloc_trim(0); }

void TakeReserve() {
    if (HoldsReserve()) return;
    void* taken = std::malloc(kReserve);
    void* none = nullptr;
    if (!reserve.compare_exchange_strong(none, taken)) std::free(taken);
}

void ReleaseReserve() { std::free(reserve.exchange(nullptr)); }

bool HoldsReserve() { return reserve.load() != nullptr; }

}  // namespace memory
