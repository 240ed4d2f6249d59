// Allocations that fail on request, for the window's tests: a run of the next `count`
// allocations fails as it would when memory runs out, either those the program's own code makes
// with operator new, or those of 64 KiB and more that any code makes, Qt's included.
//
// The test program that links FailingAllocator.cpp has its global operator new and the C
// library's malloc, calloc, realloc and aligned allocations replaced by ones that fail so.

#ifndef CONVERTER_TESTS_FAILINGALLOCATOR_H
#define CONVERTER_TESTS_FAILINGALLOCATOR_H

#include <cstddef>

namespace failing {

enum class Source {
    OwnCode,       // operator new called from the program or from the C++ library
    LargeAnywhere  // an allocation of kLarge bytes or more, whoever asks
};
inline constexpr std::size_t kLarge = std::size_t{64} << 10;

// From now on the next `count` allocations of `source` fail.
void FailNext(std::size_t count, Source source);
// No allocation fails any more.
void StopFailing();
// How many allocations failed since the last FailNext.
std::size_t Failed();

}  // namespace failing

#endif  // CONVERTER_TESTS_FAILINGALLOCATOR_H
