// The preparation steps every conversion shares.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Engine.h"
#include "Internal.h"

namespace converter {

Text JoinLines(const LineList& lines) {
    return internal::MakeText(internal::JoinedSize(internal::Views(lines)), [&](char* out) {
        bool between = false;  // whether a run ended before this piece
        internal::ForEachRun(lines, [&](std::string_view piece, bool ends) {
            if (between) *out++ = CR;
            between = ends;
            out = std::copy(piece.begin(), piece.end(), out);
        });
    });
}

// The codes written so far never hold the pattern; a pattern can only form at the end of what is
// written, when its last code arrives. Deleting it there is what searching afresh from the left
// would find first, since nothing to its left matches.
void RemoveAll(Text& text, std::string_view pattern) {
    const std::size_t length = pattern.size();
    if (length == 0) return;
    const char last = pattern.back();
    char* const begin = text.data();
    std::size_t written = 0;
    for (char code : text) {
        begin[written++] = code;
        if (code == last && written >= length &&
            std::memcmp(begin + written - length, pattern.data(), length) == 0) {
            written -= length;
        }
    }
    text.resize(written);
}

Text TrimEnds(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), internal::IsBlank);
    const auto last =
        std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), internal::IsBlank);
    return Text(first, last.base());
}

namespace {

std::size_t SizeOfResult(Conversion convert, const internal::Views& text) {
    const std::size_t codes = internal::JoinedSize(text);
    if (convert == TextToBinary) return codes == 0 ? 0 : 9 * codes - 1;
    if (convert == TextToHex) return codes == 0 ? 0 : 5 * codes - 1;
    if (convert == TextToNonsens) return 3 * internal::TrimmedSize(text);
    if (convert == BinaryToText) return (codes + 7) / 8;
    if (convert == HexToText) return codes / 2;
    assert(convert == NonsensToText);
    return (codes + 1) / 3;  // two codes left over are a group of their own, one is dropped
}

}  // namespace

std::size_t ResultSize(Conversion convert, const LineList& lines) {
    return SizeOfResult(convert, internal::Views(lines));
}

std::size_t ResultSize(Conversion convert, const Stretches& text) {
    return SizeOfResult(convert, internal::Views(text));
}

ConversionResult Convert(Conversion convert, const Stretches& text) {
    const internal::Views views(text);
    if (convert == TextToBinary) return internal::TextToBinary(views);
    if (convert == BinaryToText) return internal::BinaryToText(views);
    if (convert == TextToHex) return internal::TextToHex(views);
    if (convert == HexToText) return internal::HexToText(views);
    if (convert == TextToNonsens) return internal::TextToNonsens(views);
    assert(convert == NonsensToText);
    return internal::NonsensToText(views);
}

namespace {

// The parts as the threads wrote them, but for a CR LF pair across two of them: the LF, which the
// part after it folded into a CR of its own, goes with the CR before it.
FoldedParts PartsAsWritten(const internal::WrittenParts& written) {
    std::array<FoldedParts::Part, kMostParts> parts{};
    bool afterCr = false;  // whether the codes before the part end in a CR
    for (unsigned part = 0; part < written.count; ++part) {
        const internal::WrittenParts::Part& mine = written.parts[part];
        FoldedParts::Part& folded = parts[part];
        folded = {mine.from, mine.folded, mine.tally.LineBreaks()};
        if (folded.codes == 0) continue;
        if (afterCr && mine.startsWithLf) {
            ++folded.from;
            --folded.codes;
            --folded.lineBreaks;
            // What the part held was that LF alone.
            if (folded.codes == 0) {
                afterCr = false;
                continue;
            }
        }
        afterCr = mine.endsWithCr;
    }
    return FoldedParts(parts.data(), written.count);
}

}  // namespace

std::optional<FoldedResult> ConvertFoldingLineBreaks(Conversion convert, const Stretches& text) {
    const internal::Views views(text);
    internal::WrittenParts written;
    ConversionResult result;
    if (convert == BinaryToText) {
        result = internal::BinaryToText(views, &written);
    } else if (convert == HexToText) {
        result = internal::HexToText(views, &written);
    } else if (convert == NonsensToText) {
        result = internal::NonsensToText(views, &written);
    } else {
        result = Convert(convert, text);
        if (!result) return std::nullopt;
        const std::size_t codes = result->size();
        return FoldedResult{std::move(*result), FoldedParts({{0, codes, 0}})};
    }
    if (!result) return std::nullopt;
    const FoldedParts parts = written.count > 0
                                  ? PartsAsWritten(written)
                                  : internal::FoldInPlace(result->data(), result->size());
    return FoldedResult{std::move(*result), parts};
}

namespace internal {

namespace {

// The sizes of the lines from `first` to `last`, four sums at once, so that the adds do not wait
// on each other.
std::size_t SizeOf(const std::string_view* first, const std::string_view* last) {
    std::size_t sums[4] = {0, 0, 0, 0};
    for (; last - first >= 4; first += 4) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k)
            sums[k] += first[k].size();
    }
    for (; first != last; ++first)
        sums[0] += first->size();
    return sums[0] + sums[1] + sums[2] + sums[3];
}

}  // namespace

// A list of many lines (the window's, in lines of 76, holds one for every 77 codes) is summed on
// several threads, each over its own chunk of the list, as a large result is written.
LineChunks ChunksOf(const Views& lines) {
    const bool many = lines.size() >= kManyLines;
    LineChunks chunks;
    chunks.count = many ? ThreadsFor(lines.size() * sizeof(std::string_view)) : kMostThreads;
    const std::size_t each = (lines.size() + chunks.count - 1) / chunks.count;
    for (unsigned chunk = 0; chunk <= chunks.count; ++chunk)
        chunks.firstLine[chunk] = std::min(lines.size(), chunk * each);
    std::array<std::size_t, kMostThreads> sums{};
    const auto sum = [&](unsigned chunk) {
        const std::size_t first = chunks.firstLine[chunk];
        const std::size_t last = chunks.firstLine[chunk + 1];
        sums[chunk] =
            SizeOf(lines.data() + first, lines.data() + last) + (last - first) * lines.Between();
    };
    if (many) {
        RunParts(chunks.count, sum);
    } else {
        for (unsigned chunk = 0; chunk < chunks.count; ++chunk)
            sum(chunk);
    }
    for (unsigned chunk = 0; chunk < chunks.count; ++chunk)
        chunks.codesBefore[chunk + 1] = chunks.codesBefore[chunk] + sums[chunk];
    // The last line has no CR after it.
    if (!lines.empty()) chunks.joined = chunks.codesBefore[chunks.count] - lines.Between();
    return chunks;
}

std::size_t JoinedSize(const Views& lines) { return ChunksOf(lines).joined; }

Place LineChunks::PlaceOf(const Views& lines, std::size_t code) const {
    unsigned chunk = count;
    while (chunk > 0 && (codesBefore[chunk] > code || firstLine[chunk] == lines.size()))
        --chunk;
    Place place{firstLine[chunk], 0};
    Advance(lines, place, code - codesBefore[chunk]);
    return place;
}

namespace {

thread_local std::size_t guardedRoom = kUnguarded;

}  // namespace

void GuardResults(std::size_t room) { guardedRoom = room; }

std::size_t GuardedRoom() { return guardedRoom; }

void CheckCanary(const char* canary) {
    for (std::size_t i = 0; i < kCanarySize; ++i) {
        if (canary[i] != kCanaryCode) std::abort();
    }
}

// Only the whole huge pages inside the allocation are advised, so that the advice never reaches
// memory the text does not own. Smaller texts gain nothing worth a system call.
void AdviseHugePages([[maybe_unused]] char* begin, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 4 * kHugePage) return;
    const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(begin) % kHugePage;
    const std::size_t skipped = misalignment == 0 ? 0 : kHugePage - misalignment;
    const std::size_t advised = (size - skipped) / kHugePage * kHugePage;
    if (advised > 0) madvise(begin + skipped, advised, MADV_HUGEPAGE);
#endif
}

}  // namespace internal

}  // namespace converter
