// Finding, counting and folding the line breaks of a text that comes in, and where its lines
// start: the vector kernels look through blocks of codes, the scalar code finishes what they
// leave and runs alone where there are none.

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "Engine.h"
#include "Kernels.h"
#include "Parts.h"

namespace converter {

namespace {

// A lambda rather than a function, so that the searches below take it in rather than call it for
// each code.
constexpr auto IsCrOrLf = [](char code) { return code == CR || code == '\n'; };

}  // namespace

// Codes looked at one by one before the kernel's first step: many lines are short, and their end
// is found before a vector step would have been set up.
constexpr std::ptrdiff_t kNearCodes = 16;

std::size_t FindLineBreak(std::string_view codes, std::size_t from) {
    const char* next = codes.data() + from;
    const char* const end = codes.data() + codes.size();
    const char* const near = next + std::min(end - next, kNearCodes);
    next = std::find_if(next, near, IsCrOrLf);
    if (next == near) {
        if (const internal::VectorKernels* vector = internal::Vector())
            next = vector->findLineBreak(next, end);
    }
    return static_cast<std::size_t>(std::find_if(next, end, IsCrOrLf) - codes.data());
}

namespace {

// A break starts at each CR, and at each LF that is not the second code of a CR LF pair.
std::size_t CountOnOneThread(std::string_view codes) {
    std::size_t lineBreaks = 0;
    const char* next = codes.data();
    const char* const end = codes.data() + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->countLineBreaks(next, end, lineBreaks);
    for (; next < end; ++next) {
        lineBreaks += *next == CR || (*next == '\n' && (next == codes.data() || next[-1] != CR));
    }
    return lineBreaks;
}

// Whether `at` falls between the CR and the LF of a pair, where no part of a text may end.
bool SplitsPair(std::string_view codes, std::size_t at) {
    return at > 0 && LineBreakLength(codes, at - 1) == 2;
}

// A big text is read on several threads, each over its own part. No cut falls between the CR
// and the LF of a pair, so each part holds whole line breaks and reads as a text of its own.
struct Parts {
    unsigned count = 1;
    std::array<std::size_t, internal::kMostThreads + 1> cuts{};

    explicit Parts(std::string_view codes) {
        count = static_cast<unsigned>(std::max<std::size_t>(
            1, std::min<std::size_t>(internal::ThreadsFor(codes.size()), codes.size())));
        const std::size_t each = codes.size() / count;
        for (unsigned part = 1; part < count; ++part) {
            std::size_t cut = part * each;
            if (SplitsPair(codes, cut)) ++cut;
            cuts[part] = cut;
        }
        cuts[count] = codes.size();
    }

    std::string_view Of(std::string_view codes, unsigned part) const {
        return codes.substr(cuts[part], cuts[part + 1] - cuts[part]);
    }
};

}  // namespace

std::size_t CountLineBreaks(std::string_view codes) {
    const Parts parts(codes);
    if (parts.count == 1) return CountOnOneThread(codes);
    std::array<std::size_t, internal::kMostThreads> counts{};
    internal::RunParts(parts.count, [&](unsigned part) {
        counts[part] = CountOnOneThread(parts.Of(codes, part));
    });
    return std::accumulate(counts.begin(), counts.end(), std::size_t{0});
}

namespace {

template <typename Start>
Start* WriteStartsOnOneThread(std::string_view codes, Start first, Start* starts) {
    const char* next = codes.data();
    const char* const end = codes.data() + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector()) {
        if constexpr (sizeof(Start) == sizeof(std::uint32_t)) {
            next = vector->writeLineStarts(next, end, first, starts);
        } else {
            next = vector->writeWideLineStarts(next, end, first, starts);
        }
    }
    for (; next < end; ++next) {
        if (*next == '\n' || (*next == CR && (next + 1 == end || next[1] != '\n')))
            *starts++ = first + static_cast<Start>(next + 1 - codes.data());
    }
    return starts;
}

// Each part's starts go where the counts of the parts before it end, which a first pass over
// the parts, on their threads too, gives.
template <typename Start>
Start* WriteStarts(std::string_view codes, Start first, Start* starts) {
    const Parts parts(codes);
    if (parts.count == 1) return WriteStartsOnOneThread(codes, first, starts);
    std::array<std::size_t, internal::kMostThreads + 1> ends{};
    internal::RunParts(parts.count, [&](unsigned part) {
        ends[part + 1] = CountOnOneThread(parts.Of(codes, part));
    });
    std::partial_sum(ends.begin(), ends.end(), ends.begin());
    internal::RunParts(parts.count, [&](unsigned part) {
        WriteStartsOnOneThread(parts.Of(codes, part), first + static_cast<Start>(parts.cuts[part]),
                               starts + ends[part]);
    });
    return starts + ends[parts.count];
}

}  // namespace

std::uint32_t* WriteLineStarts(std::string_view codes, std::uint32_t first, std::uint32_t* starts) {
    return WriteStarts(codes, first, starts);
}

std::uint64_t* WriteLineStarts(std::string_view codes, std::uint64_t first, std::uint64_t* starts) {
    return WriteStarts(codes, first, starts);
}

namespace {

// Only an LF needs folding: a lone CR stays as it is. So the text is copied from LF to LF, and
// an LF becomes a CR, or goes where a CR stands before it.
char* FoldOnOneThread(std::string_view codes, char* out) {
    const char* next = codes.data();
    const char* const end = next + codes.size();
    bool afterCr = false;  // whether the code before `next` is a CR
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->foldLineBreaks(next, end, out, afterCr);
    while (next < end) {
        const auto* lf =
            static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
        const char* const until = lf == nullptr ? end : lf;
        // Read before the copy, which in place may stand over the codes before it.
        if (until > next) afterCr = until[-1] == CR;
        // Nothing moves in place until the first CR LF pair has been folded.
        if (out != next) std::memmove(out, next, static_cast<std::size_t>(until - next));
        out += until - next;
        if (lf == nullptr) break;
        if (!afterCr) *out++ = CR;
        afterCr = false;
        next = lf + 1;
    }
    return out;
}

// The CR LF pairs in `codes`, each of which folding makes one code shorter.
std::size_t CrLfPairs(std::string_view codes) {
    std::size_t pairs = 0;
    const char* next = codes.data();
    const char* const end = next + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->countCrLfPairs(next, end, pairs);
    for (; next < end; ++next)
        pairs += *next == '\n' && next > codes.data() && next[-1] == CR;
    return pairs;
}

// How many codes at the front of `codes` fold into `wanted` codes at least (or all of them), with
// no CR LF pair split.
std::size_t FrontGiving(std::string_view codes, std::size_t wanted) {
    std::size_t front = std::min(wanted, codes.size());
    for (;;) {
        if (SplitsPair(codes, front)) ++front;
        const std::size_t given = front - CrLfPairs(codes.substr(0, front));
        if (given >= wanted || front == codes.size()) return front;
        front = std::min(codes.size(), front + (wanted - given));
    }
}

}  // namespace

// A big text is folded on several threads, each over its own part, whose place in what is
// written the CR LF pairs before it give (a first pass, on the threads too). A part's first
// codes, as many as those pairs, are where the parts would meet: in place they land on codes
// that the part before may still have to read, and the kernel of the part before may store past
// its last code by as many codes as it dropped. So they go to a buffer of their own, put in
// place once every part is done; where that buffer cannot be had, one thread folds it all.
char* FoldLineBreaks(std::string_view codes, char* out) {
    const Parts parts(codes);
    if (parts.count == 1) return FoldOnOneThread(codes, out);
    std::array<std::size_t, internal::kMostThreads + 1> pairsBefore{};
    internal::RunParts(parts.count, [&](unsigned part) {
        pairsBefore[part + 1] = CrLfPairs(parts.Of(codes, part));
    });
    std::partial_sum(pairsBefore.begin(), pairsBefore.end(), pairsBefore.begin());
    std::vector<std::string> fronts;
    try {
        fronts.resize(parts.count);
        // FrontGiving gives at most one code more than it is asked for.
        for (unsigned part = 1; part < parts.count; ++part) {
            if (pairsBefore[part] > 0) fronts[part].resize(pairsBefore[part] + 1);
        }
    } catch (const std::bad_alloc&) {
        return FoldOnOneThread(codes, out);
    }
    internal::RunParts(parts.count, [&](unsigned part) {
        std::string_view codesOfPart = parts.Of(codes, part);
        char* at = out + parts.cuts[part] - pairsBefore[part];
        if (pairsBefore[part] > 0) {
            const std::size_t front = FrontGiving(codesOfPart, pairsBefore[part]);
            std::string& kept = fronts[part];
            kept.resize(static_cast<std::size_t>(
                FoldOnOneThread(codesOfPart.substr(0, front), kept.data()) - kept.data()));
            at += kept.size();
            codesOfPart.remove_prefix(front);
        }
        FoldOnOneThread(codesOfPart, at);
    });
    for (unsigned part = 1; part < parts.count; ++part)
        std::memcpy(out + parts.cuts[part] - pairsBefore[part], fronts[part].data(),
                    fronts[part].size());
    return out + codes.size() - pairsBefore[parts.count];
}

}  // namespace converter
