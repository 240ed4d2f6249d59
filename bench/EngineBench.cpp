// Each conversion against its floor: making a text of the result's size and writing every byte of
// it once (and, for the reading conversions, reading every input byte once: lines in one buffer
// in one pass over the buffer, as for one line, and lines apart one by one).
//
// Every result of 8 MiB and more is fresh memory on each run, on huge pages where the kernel gives
// them, for the conversion and its floor alike; smaller ones come back warm from the allocator, so
// their ratios weigh the work per code against a memset at cache speed. A floor writes on as many
// threads as the engine writes a result of that size with; the rows marked "1-thread" hold the
// engine and their floor to one. The rows marked "scalar" run the scalar code alone, against the
// same floor as the row without the mark.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

#include "Engine.h"
#include "Inputs.h"
#include "Internal.h"
#include "Kernels.h"
#include "Parts.h"

namespace {

using converter::Conversion;
using converter::LineList;
using converter::Text;
using converter::internal::Path;

using bench::Entry;
using bench::kEntries;

// How the input reaches the engine: one line; lines of 76 that are views into one buffer, as the
// window gives them; many short lines, each a text of its own; or, for a reader, one line of its
// notation with a stray code put in every `strayEvery` codes, as typing leaves it.
struct Layout {
    const char* name;
    std::size_t width;
    bool apart;
    std::size_t strayEvery = 0;
};
constexpr Layout kOneLine{"one-line", 0, false};
constexpr Layout kLinesOf76{"76-wide", 76, false};
constexpr Layout kShortLinesApart{"8-wide-apart", 8, true};
constexpr Layout kStrayCodes{"one-line-stray-per-64KiB", 0, false, std::size_t{64} << 10};

// The input of a benchmark: random printable text of `size` codes, or its notation for a reader,
// laid out as `layout` says.
class Input {
public:
    Input(const Entry& entry, std::size_t size, const Layout& layout) {
        const Text text = bench::PrintableText(size);
        Text input = entry.writeInput ? *entry.writeInput({text}) : text;
        if (layout.strayEvery != 0) {
            for (std::size_t at = layout.strayEvery; at < input.size(); at += layout.strayEvery)
                input[at] = 'q';
        }
        if (layout.apart) {
            texts_ = bench::AsLines(input, layout.width);
            lines_ = LineList(texts_.begin(), texts_.end());
        } else {
            inOneBuffer_.emplace(input, layout.width);
            lines_ = inOneBuffer_->Lines();
        }
    }

    const LineList& Lines() const { return lines_; }

private:
    std::optional<bench::LinesInOneBuffer> inOneBuffer_;
    std::vector<Text> texts_;
    LineList lines_;
};

std::size_t Bytes(const LineList& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::size_t{0},
        [](std::size_t sum, std::string_view line) { return sum + line.size(); });
}

// How the engine is held for a row: its path, and its thread count (0 for its own choice).
struct Setting {
    Path path = Path::kFastest;
    unsigned threads = 0;
};

void Convert(benchmark::State& state, const Entry& entry, std::size_t size, Layout layout,
             Setting setting) {
    const Input input(entry, size, layout);
    const LineList& lines = input.Lines();
    converter::internal::UsePath(setting.path);
    converter::internal::UseThreads(setting.threads);
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.convert(lines));
    converter::internal::UsePath(Path::kFastest);
    converter::internal::UseThreads(0);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Bytes(lines)));
}

// Every code of `run` read once, 32 at a time where it can, folded into `seen`.
unsigned char Read(std::string_view run, unsigned char seen) {
    using Block = std::uint64_t __attribute__((vector_size(32)));
    Block folded{};
    std::size_t at = 0;
    for (; at + sizeof(Block) <= run.size(); at += sizeof(Block)) {
        Block block;
        std::memcpy(&block, run.data() + at, sizeof block);
        folded ^= block;
    }
    for (; at < run.size(); ++at)
        seen ^= static_cast<unsigned char>(run[at]);
    for (int word = 0; word < 4; ++word)
        seen ^= static_cast<unsigned char>(folded[word]);
    return seen;
}

// Runs `each(from, to)` over `threads` parts of `size` codes, each on a thread of its own.
template <typename Each>
void OnEachPart(std::size_t size, unsigned threads, const Each& each) {
    const std::size_t share = (size + threads - 1) / threads;
    converter::internal::RunParts(threads, [&](unsigned part) {
        const std::size_t from = std::min(size, part * share);
        each(from, std::min(size, from + share));
    });
}

void Floor(benchmark::State& state, const Entry& entry, std::size_t size, Layout layout,
           Setting setting) {
    const Input input(entry, size, layout);
    const LineList& lines = input.Lines();
    const std::size_t resultSize = entry.convert(lines)->size();
    // As many threads as the engine writes this result with, each over its own part; a reader's
    // floor reads its input and writes its result on one, which a reader on several threads
    // goes below.
    const unsigned threads = entry.writeInput       ? 1
                             : setting.threads != 0 ? setting.threads
                                                    : converter::internal::ThreadsFor(resultSize);
    for (auto _ : state) {
        unsigned char seen = 0;
        if (entry.writeInput && layout.apart) {
            converter::internal::ForEachRun(
                lines, [&](std::string_view run, bool) { seen = Read(run, seen); });
        } else if (entry.writeInput) {  // one buffer, whose bytes are read in one pass
            const char* const begin = lines.front().data();
            seen = Read({begin, static_cast<std::size_t>(lines.back().data() + lines.back().size() -
                                                         begin)},
                        seen);
        }
        // Allocated as the engine allocates its results, huge pages and all.
        Text result = converter::internal::MakeText(resultSize, [&](char* out) {
            OnEachPart(resultSize, threads, [&](std::size_t from, std::size_t to) {
                std::memset(out + from, seen, to - from);
            });
        });
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Bytes(lines)));
}

// ---- Line breaks ----
// What a reader gives back from a notation its typed codes shifted: arbitrary bytes, a line break
// about every 128 codes (CR LF pairs among them), which the output area counts, then folds and
// indexes in one pass. Against floors on as many threads: reading every code once, and reading
// and writing every code once.

constexpr std::size_t kArbitraryBytes = std::size_t{85} << 20;

Text ArbitraryBytes() {
    Text bytes(kArbitraryBytes, '\0');
    std::uint64_t state = 88172645463325252u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 56);
    }
    return bytes;
}

void CountLineBreaks(benchmark::State& state) {
    const Text bytes = ArbitraryBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(converter::LineBreakParts(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void FloorOfCount(benchmark::State& state) {
    const Text bytes = ArbitraryBytes();
    for (auto _ : state) {
        OnEachPart(
            bytes.size(), converter::internal::ThreadsFor(bytes.size()),
            [&](std::size_t from, std::size_t to) {
                benchmark::DoNotOptimize(Read(std::string_view(bytes).substr(from, to - from), 0));
            });
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void FoldAndIndexLineBreaks(benchmark::State& state) {
    const Text bytes = ArbitraryBytes();
    const converter::LineBreakParts parts(bytes);
    Text folded(bytes.size(), '\0');
    std::vector<std::uint8_t> places(parts.LineBreaks());
    std::vector<converter::BlockMark> marks(
        converter::MostBlockMarks(bytes.size() - parts.CrLfPairs(), parts.LineBreaks()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter::FoldLineBreaksWritingStarts(
            bytes, folded.data(), parts, 0, {places.data(), marks.data(), 0, converter::kNoBlock}));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void FloorOfFoldAndIndex(benchmark::State& state) {
    const Text bytes = ArbitraryBytes();
    Text copied(bytes.size(), '\0');
    for (auto _ : state) {
        OnEachPart(bytes.size(), converter::internal::ThreadsFor(bytes.size()),
                   [&](std::size_t from, std::size_t to) {
                       std::memcpy(copied.data() + from, bytes.data() + from, to - from);
                   });
        benchmark::DoNotOptimize(copied.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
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
        std::printf("\n%-48s %10s\n", "conversion/floor", "ratio");
        for (const auto& [name, seconds] : seconds_) {
            if (name.rfind("Floor/", 0) == 0) continue;
            std::string floorName = "Floor/" + name;
            if (const auto scalar = floorName.find("/scalar"); scalar != std::string::npos)
                floorName.erase(scalar, 7);
            const auto floor = seconds_.find(floorName);
            if (floor != seconds_.end()) {
                std::printf("%-48s %10.2f\n", name.c_str(), seconds / floor->second);
            }
        }
    }

private:
    std::map<std::string, double> seconds_;
};

void Register(const Entry& entry, std::size_t mib, const Layout& layout, bool scalar,
              bool oneThread) {
    const std::string shape = std::to_string(mib) + "MiB/" + layout.name;
    const std::size_t size = mib << 20;
    const std::string name = std::string(entry.name) + "/" + shape;
    const std::string threads = oneThread ? "/1-thread" : "";
    const Setting fastest{Path::kFastest, oneThread ? 1u : 0u};
    benchmark::RegisterBenchmark((name + threads).c_str(), Convert, entry, size, layout, fastest)
        ->Unit(benchmark::kMillisecond);
    if (scalar) {
        benchmark::RegisterBenchmark((name + "/scalar" + threads).c_str(), Convert, entry, size,
                                     layout, Setting{Path::kScalar, fastest.threads})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("Floor/" + name + threads).c_str(), Floor, entry, size, layout,
                                 fastest)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Entry& entry : kEntries) {
        const bool writer = entry.writeInput == nullptr;
        for (std::size_t mib : {1, 16}) {
            for (const Layout& layout : {kOneLine, kLinesOf76})
                Register(entry, mib, layout, true, false);
        }
        Register(entry, 16, kShortLinesApart, true, false);
        if (!writer) Register(entry, 16, kStrayCodes, false, false);
        if (writer) {
            Register(entry, 16, kOneLine, false, true);
            Register(entry, 256, kOneLine, true, false);
        }
    }
    benchmark::RegisterBenchmark("LineBreaks/85MiB-arbitrary/count", CountLineBreaks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/LineBreaks/85MiB-arbitrary/count", FloorOfCount)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LineBreaks/85MiB-arbitrary/fold-and-index",
                                 FoldAndIndexLineBreaks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/LineBreaks/85MiB-arbitrary/fold-and-index",
                                 FloorOfFoldAndIndex)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
