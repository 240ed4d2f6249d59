#include "TextBuffer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kLineBreak = converter::CR;

bool IsCrOrLf(char code) { return code == '\r' || code == '\n'; }

// The first CR or LF in [next, end), or `end`. A result runs to hundreds of megabytes and
// usually holds no line break at all, so this looks at sixteen codes a step where it can.
const char* FindCrOrLf(const char* next, const char* const end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - next >= 16; next += 16) {
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(codes, cr), _mm_cmpeq_epi8(codes, lf)));
        if (hits != 0) return next + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    return std::find_if(next, end, IsCrOrLf);
}

// Grows `starts` by `more` entries at least, doubling, so that breaking many lines one at a time
// does not copy the index each time.
void MakeRoom(std::vector<std::size_t>& starts, std::size_t more) {
    const std::size_t needed = starts.size() + more;
    if (needed > starts.capacity()) starts.reserve(std::max(needed, 2 * starts.capacity()));
}

}  // namespace

std::size_t TextBuffer::LineEnd(std::size_t line) const {
    return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 1 : Size();
}

std::size_t TextBuffer::LineOf(std::size_t offset) const {
    return static_cast<std::size_t>(
        std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin() - 1);
}

converter::Text TextBuffer::Copy(std::size_t from, std::size_t to) const {
    converter::Text codes(to - from, '\0');
    const std::size_t beforeGap = from < gapStart_ ? std::min(to, gapStart_) - from : 0;
    std::memcpy(codes.data(), buffer_.data() + from, beforeGap);
    const std::size_t rest = from + beforeGap;
    std::memcpy(codes.data() + beforeGap, buffer_.data() + rest + GapSize(), to - rest);
    return codes;
}

std::string_view TextBuffer::Contiguous() {
    MoveGap(Size());
    return std::string_view(buffer_.data(), Size());
}

void TextBuffer::Reserve(std::size_t size) {
    if (GapSize() >= size) return;
    const std::size_t more = size - GapSize();
    // A result taken over by Assign keeps room for its line break past its end.
    if (gapEnd_ == buffer_.size() && buffer_.capacity() - buffer_.size() >= more) {
        buffer_.resize(buffer_.size() + more);
        gapEnd_ = buffer_.size();
        return;
    }
    const std::size_t gap = size + std::max<std::size_t>(Size() / 8, 4096);
    const std::size_t afterGap = buffer_.size() - gapEnd_;
    std::string grown;
    grown.resize_and_overwrite(Size() + gap, [&](char* out, std::size_t total) {
        std::memcpy(out, buffer_.data(), gapStart_);
        std::memcpy(out + gapStart_ + gap, buffer_.data() + gapEnd_, afterGap);
        return total;
    });
    buffer_.swap(grown);
    gapEnd_ = gapStart_ + gap;
}

void TextBuffer::MoveGap(std::size_t offset) {
    char* const codes = buffer_.data();
    if (offset < gapStart_) {
        const std::size_t moved = gapStart_ - offset;
        std::memmove(codes + gapEnd_ - moved, codes + offset, moved);
        gapStart_ -= moved;
        gapEnd_ -= moved;
    } else if (offset > gapStart_) {
        const std::size_t moved = offset - gapStart_;
        std::memmove(codes + gapStart_, codes + gapEnd_, moved);
        gapStart_ += moved;
        gapEnd_ += moved;
    }
}

converter::Text TextBuffer::Replace(std::size_t from, std::size_t to, std::string_view codes) {
    // Everything that can fail comes first, so that a failure leaves the buffer as it was.
    converter::Text removed = Copy(from, to);
    const auto breaks =
        static_cast<std::size_t>(std::count(codes.begin(), codes.end(), kLineBreak));
    MakeRoom(lineStarts_, breaks);
    Reserve(codes.size());

    MoveGap(from);
    gapEnd_ += to - from;
    std::memcpy(buffer_.data() + gapStart_, codes.data(), codes.size());
    gapStart_ += codes.size();

    // The lines that started after a removed CR go with it; those after the edit move.
    const auto first = lineStarts_.begin() + static_cast<std::ptrdiff_t>(LineOf(from)) + 1;
    const auto later = std::upper_bound(first, lineStarts_.end(), to);
    for (auto start = later; start != lineStarts_.end(); ++start)
        *start = *start - (to - from) + codes.size();
    auto added = lineStarts_.erase(first, later);
    added = lineStarts_.insert(added, breaks, 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == kLineBreak) *added++ = from + i + 1;
    }
    return removed;
}

converter::Text TextBuffer::Assign(converter::Text codes) {
    std::vector<std::size_t> starts{0};
    char* const begin = codes.data();
    const char* const end = begin + codes.size();
    const char* read = begin;
    char* written = begin;
    for (;;) {
        const char* const lineBreak = FindCrOrLf(read, end);
        if (written != read)
            std::memmove(written, read, static_cast<std::size_t>(lineBreak - read));
        written += lineBreak - read;
        if (lineBreak == end) break;
        const bool crLf = lineBreak[0] == '\r' && lineBreak + 1 != end && lineBreak[1] == '\n';
        read = lineBreak + (crLf ? 2 : 1);
        *written++ = kLineBreak;
        starts.push_back(static_cast<std::size_t>(written - begin));
    }
    codes.resize(static_cast<std::size_t>(written - begin));

    MoveGap(Size());
    buffer_.resize(Size());
    converter::Text held = std::move(buffer_);
    buffer_ = std::move(codes);
    gapStart_ = gapEnd_ = buffer_.size();
    lineStarts_ = std::move(starts);
    return held;
}
