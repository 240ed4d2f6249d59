/*
 * Holds the current report in one atomic pointer, so that swapping it on one thread does not race
 * with a report on another.
 */
#include "Guard.h"

#include <atomic>
#include <cstdio>

namespace guard {

namespace {

void WriteOnStandardError(const std::exception& error, When) noexcept {
    std::fprintf(stderr, "%s\n", error.what());
}

std::atomic<Reporter> reporter = WriteOnStandardError;

}  // namespace

Reporter SetReporter(Reporter report) noexcept {
    // Null puts the standard error writer back, so Report never calls a null pointer.
    return reporter.exchange(report ? report : WriteOnStandardError);
}

void Report(const std::exception& error, When when) noexcept { reporter.load()(error, when); }

}  // namespace guard
