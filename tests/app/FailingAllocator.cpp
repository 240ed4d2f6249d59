/*
 * Takes over operator new and the C library's allocation functions for the whole program and turns
 * a counted number of requests into failures. FailNext picks the source and sets the count; a
 * request then passes through Fails, which takes one off the count when the source matches. The
 * operators hand on their caller's address, so that New can tell the program's own requests from
 * those of other libraries, and New gets its memory from the malloc and aligned_alloc defined
 * below. A request from operator new can therefore meet both checks, but counts only at the one
 * for the chosen source.
 */
#include "FailingAllocator.h"

#include <link.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// The C library's own entry points: the replacements below must call these, since malloc calling
// malloc would recurse without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace failing {

namespace {

std::atomic<std::size_t> toFail = 0;
std::atomic<Source> failing = Source::OwnCode;
std::atomic<std::size_t> failed = 0;

// Where the program's own code and the C++ library's lie: operator new called from there is the
// program's.
struct Range {
    std::uintptr_t from = 0, to = 0;
};
// The program's range first, then the C++ library's. One that was not found stays empty, from 0 to
// 0, and holds no address.
Range ranges[2];

int NoteRange(dl_phdr_info* info, std::size_t, void*) {
    const bool program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const bool library = !program && std::strstr(info->dlpi_name, "libstdc++") != nullptr;
    if (!program && !library) return 0;
    Range& range = ranges[program ? 0 : 1];
    for (int header = 0; header < info->dlpi_phnum; ++header) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[header];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        range.from = info->dlpi_addr + segment.p_vaddr;
        range.to = range.from + segment.p_memsz;
    }
    // Zero lets dl_iterate_phdr go on to the next object; anything else would stop it.
    return 0;
}

bool FromOwnCode(const void* caller) {
    // Runs once, at the first call, even when threads race to it; the ranges are only read from
    // then on.
    static const bool noted = [] { return dl_iterate_phdr(NoteRange, nullptr) >= 0; }();
    (void)noted;
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    for (const Range& range : ranges) {
        if (at >= range.from && at < range.to) return true;
    }
    return false;
}

// Whether this allocation is one of the run to fail.
bool Fails(Source source, std::size_t size) {
    if (source != failing.load() || (source == Source::LargeAnywhere && size < kLarge)) {
        return false;
    }
    std::size_t left = toFail.load();
    // A failed exchange reloads `left`, so threads that compete for the last failure cannot both
    // have it: with 1 left, one takes it to 0 and the other sees 0 and lets its allocation pass.
    while (left > 0) {
        if (toFail.compare_exchange_weak(left, left - 1)) {
            ++failed;
            return true;
        }
    }
    return false;
}

// What the standard operator new does: it asks the new-handler for memory until it gets it.
void* New(std::size_t size, std::size_t alignment, const void* caller) {
    for (;;) {
        void* memory = nullptr;
        // The caller is asked about first, so that another library's operator new does not use up
        // the count. With a new-handler set, each round takes its own failure: after FailNext(1)
        // the first round fails, the handler runs and the second round gets memory.
        if (!(FromOwnCode(caller) && Fails(Source::OwnCode, size))) {
            // aligned_alloc gets the size rounded up to a multiple of the alignment: 100 bytes
            // aligned to 64 become 163 / 64 * 64 = 128.
            memory =
                alignment <= alignof(std::max_align_t)
                    ? std::malloc(size == 0 ? 1 : size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        }
        if (memory) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* NewOrNull(std::size_t size, std::size_t alignment, const void* caller) noexcept {
    try {
        return New(size, alignment, caller);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void FailNext(std::size_t count, Source source) {
    failing = source;
    failed = 0;
    // Set last, so that an allocation which sees the new count also finds its source and a cleared
    // tally.
    toFail = count;
}

void StopFailing() { toFail = 0; }

std::size_t Failed() { return failed.load(); }

}  // namespace failing

using failing::Fails;
using failing::New;
using failing::NewOrNull;
using failing::Source;

void* operator new(std::size_t size) {
    // The return address must be taken here: inside New it would lie in this program, whoever
    // called.
    return New(size, failing::kPlain, __builtin_return_address(0));
}
void* operator new[](std::size_t size) {
    return New(size, failing::kPlain, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size, failing::kPlain, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size, failing::kPlain, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return New(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return New(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewOrNull(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewOrNull(size, static_cast<std::size_t>(alignment), __builtin_return_address(0));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

// The C library's allocations, failing where the run says so and otherwise its own.
extern "C" {
void* malloc(std::size_t size) {
    return Fails(Source::LargeAnywhere, size) ? nullptr : __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    return Fails(Source::LargeAnywhere, count * size) ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size) {
    // A failure returns before the block is touched, so the caller still owns the old memory, as
    // realloc promises.
    return Fails(Source::LargeAnywhere, size) ? nullptr : __libc_realloc(memory, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return Fails(Source::LargeAnywhere, size) ? nullptr : __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    return Fails(Source::LargeAnywhere, size) ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    if (Fails(Source::LargeAnywhere, size)) return ENOMEM;
    *memory = __libc_memalign(alignment, size);
    return *memory ? 0 : ENOMEM;
}
}
