// Each conversion against its floor: allocating a text of the result's size and writing every
// byte of it once (and, for the reading conversions, reading every input byte once). Results of up
// to some 32 MiB come back warm from the allocator on each run, so their ratios weigh the work per
// code against a memset at cache speed; the largest results are fresh memory on each run, whose
// page faults weigh on conversion and floor alike.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>

#include "Engine.h"
#include "Inputs.h"
#include "Internal.h"

namespace {

using converter::Conversion;
using converter::LineList;
using converter::Text;

struct Entry {
    const char* name;
    Conversion convert;
    Conversion writeInput;  // makes the notation a reading conversion reads; null for writers
};

const Entry kEntries[] = {
    {"TextToBinary", converter::TextToBinary, nullptr},
    {"BinaryToText", converter::BinaryToText, converter::TextToBinary},
    {"TextToHex", converter::TextToHex, nullptr},
    {"HexToText", converter::HexToText, converter::TextToHex},
    {"TextToNonsens", converter::TextToNonsens, nullptr},
    {"NonsensToText", converter::NonsensToText, converter::TextToNonsens},
};

// Lines of 76 are views into one buffer, as the window gives them.
bench::LinesInOneBuffer Input(const Entry& entry, std::size_t size, std::size_t width) {
    const Text text = bench::PrintableText(size);
    return bench::LinesInOneBuffer(entry.writeInput ? *entry.writeInput({text}) : text, width);
}

std::size_t Bytes(const LineList& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::size_t{0},
        [](std::size_t sum, std::string_view line) { return sum + line.size(); });
}

void Convert(benchmark::State& state, const Entry& entry, std::size_t size, std::size_t width) {
    const auto input = Input(entry, size, width);
    const LineList& lines = input.Lines();
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.convert(lines));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Bytes(lines)));
}

void Floor(benchmark::State& state, const Entry& entry, std::size_t size, std::size_t width) {
    const auto input = Input(entry, size, width);
    const LineList& lines = input.Lines();
    const std::size_t resultSize = entry.convert(lines)->size();
    for (auto _ : state) {
        unsigned char seen = 0;
        if (entry.writeInput) {
            for (std::string_view line : lines) {
                for (char code : line)
                    seen ^= static_cast<unsigned char>(code);
            }
        }
        // Allocated as the engine allocates its results, huge pages and all.
        Text result = converter::internal::MakeText(
            resultSize, [&](char* out) { std::memset(out, seen, resultSize); });
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Bytes(lines)));
}

// Collects the figures to print the conversion/floor ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s\n", "conversion/floor", "ratio");
        for (const auto& [name, seconds] : seconds_) {
            if (name.rfind("Floor/", 0) == 0) continue;
            const auto floor = seconds_.find("Floor/" + name);
            if (floor != seconds_.end()) {
                std::printf("%-40s %10.2f\n", name.c_str(), seconds / floor->second);
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Entry& entry : kEntries) {
        for (std::size_t mib : {1, 16}) {
            for (std::size_t width : {0, 76}) {
                const std::string shape =
                    std::to_string(mib) + "MiB/" + (width ? "76-wide" : "one-line");
                const std::size_t size = mib << 20;
                benchmark::RegisterBenchmark((std::string(entry.name) + "/" + shape).c_str(),
                                             Convert, entry, size, width)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(
                    ("Floor/" + std::string(entry.name) + "/" + shape).c_str(), Floor, entry, size,
                    width)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
