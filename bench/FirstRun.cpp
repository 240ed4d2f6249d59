// The first conversion in a fresh process against the ones after it: each conversion on random
// printable text (its notation for a reader) of the size given, as one line, timed on its first
// run and then on each of a few runs more, the fastest of which is printed beside it. The first
// run pays for the fresh memory its result needs, which the system makes ready as it is first
// touched, and for the threads' first start; the later ones get memory the process has used.
//   first_run HexToText 256

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine.h"
#include "Inputs.h"

namespace {

double Milliseconds(converter::Conversion convert, const converter::LineList& lines) {
    const auto start = std::chrono::steady_clock::now();
    const converter::ConversionResult result = convert(lines);
    const std::chrono::duration<double, std::milli> taken =
        std::chrono::steady_clock::now() - start;
    if (!result && convert != converter::TextToBinary) std::abort();
    return taken.count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: first_run TextToBinary|BinaryToText|... MiB\n");
        return 2;
    }
    const std::size_t size = std::strtoull(argv[2], nullptr, 10) << 20;
    for (const bench::Entry& entry : bench::kEntries) {
        if (std::strcmp(argv[1], entry.name) != 0) continue;
        // The input is made with the writers of another process's size, so that the first run's
        // result finds no memory of the same size given back before it.
        const converter::Text text = bench::PrintableText(size);
        const converter::Text input = entry.writeInput ? *entry.writeInput({text}) : text;
        const converter::LineList lines{input};
        const double first = Milliseconds(entry.convert, lines);
        double next = first;
        for (int run = 0; run < 5; ++run)
            next = std::min(next, Milliseconds(entry.convert, lines));
        std::printf("%-14s %5s MiB  first %8.2f ms  next %8.2f ms  first/next %5.2f\n", entry.name,
                    argv[2], first, next, first / next);
        return 0;
    }
    std::fprintf(stderr, "no conversion named %s\n", argv[1]);
    return 2;
}
