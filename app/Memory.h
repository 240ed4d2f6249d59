// How much memory the system can still give the program, asked before a large text is made, and
// the reserve that lets the window report that memory ran out.
//
// On Linux a program rarely sees an allocation fail: the kernel grants far more than there is,
// and ends the program when the pages are used. So the window works out first whether a large
// text fits, and refuses the work with std::bad_alloc, which the application reports as any
// failed allocation, before it has taken anything. The room is the least of what Linux reports
// as available, what the process's address-space and data limits leave, and what each memory
// cgroup the process runs in leaves.

#ifndef CONVERTER_MEMORY_H
#define CONVERTER_MEMORY_H

#include <cstddef>
#include <filesystem>
#include <optional>

namespace memory {

// What the window keeps free at every check, so that Qt can still paint it, start the threads it
// paints with and show the error box.
inline constexpr std::size_t kMargin = std::size_t{64} << 20;

// What is left under each limit, in bytes; nothing where the system has no such limit or does
// not tell it.
struct Room {
    std::optional<std::size_t> available;     // MemAvailable in /proc/meminfo
    std::optional<std::size_t> addressSpace;  // the address-space limit less the process's size
    std::optional<std::size_t> data;          // the data limit less the process's data
    std::optional<std::size_t> cgroup;        // the tightest memory cgroup less what it uses

    // The least of them: nothing when none is known.
    std::optional<std::size_t> Least() const;
};

// Reads the room from the system's files under `root`: proc/meminfo, proc/self/status,
// proc/self/limits, proc/self/cgroup, proc/self/mountinfo and the memory files of the process's
// cgroup and of each cgroup above it (cgroup v2 and the v1 memory controller). A file that is
// missing or unreadable leaves its figure unknown.
//   ReadRoom("/").available == 2147483648 where /proc/meminfo says "MemAvailable: 2097152 kB"
Room ReadRoom(const std::filesystem::path& root);

// Where the checks below read the room: "/" unless a test points them at a tree of its own. They
// keep its files open from one check to the next.
void UseSystemRoot(std::filesystem::path root);

// Whether `bytes` more, with the margin, fit into the room; takes nothing.
//   Fits(std::size_t{1} << 40) == false on most machines
bool Fits(std::size_t bytes);

// Throws std::bad_alloc where `bytes` do not fit, which the application reports as any failed
// allocation; takes nothing either way.
void EnsureMemoryFor(std::size_t bytes);

// The same for a text of `codes` codes and `lineBreaks` line breaks as a text area keeps it: the
// codes, and the most that its line index takes (LineIndex::MostBytesFor).
void EnsureMemoryForText(std::size_t codes, std::size_t lineBreaks);

// What is left once `bytes` are taken, read from the system once, for a step that learns only
// after its first allocation what more it needs, such as a press whose result's lines need an
// index: the second ask need not read the system's files again.
class Budget {
public:
    // Throws std::bad_alloc where `bytes` do not fit, as EnsureMemoryFor does.
    explicit Budget(std::size_t bytes);
    // Throws std::bad_alloc where the line index of a text of `codes` codes and `lineBreaks` line
    // breaks, whose codes are held already, does not fit into what is left; takes it from there
    // where it does.
    void TakeForLineIndex(std::size_t codes, std::size_t lineBreaks);

private:
    void Take(std::size_t bytes);

    std::optional<std::size_t> left_;  // nothing where the system tells no room
};

// a + b, and a * b, or the largest size where that does not fit: the sizes of texts that cannot
// exist still compare as too big.
std::size_t SaturatingAdd(std::size_t a, std::size_t b);
std::size_t SaturatingMultiply(std::size_t a, std::size_t b);

// Readies the process, before any thread starts: every thread allocates from the one heap. Each
// further heap would reserve 64 MiB of address space, which under an address-space limit leaves
// no room for the threads Qt paints with. Every block of a MiB or more is a mapping of its own,
// given back to the system as soon as it is freed: otherwise the heap would keep the blocks a
// big transfer grew through, and a limit that fitted before would not fit again.
void SetUpHeap();

// Hands the memory that the heap holds free back to the system, as after a failed piece of work
// whose texts are gone again.
void GiveBackFreeMemory();

// A few MiB held back from the start, and given back when an allocation fails, so that painting
// and the error box find memory. TakeReserve takes it again where it is not held (and gives up
// quietly when it cannot); the new-handler that SetUpHeap installs gives it back the first time
// the operator new fails, before failing in turn.
void TakeReserve();
void ReleaseReserve();
bool HoldsReserve();

}  // namespace memory

#endif  // CONVERTER_MEMORY_H
