// Finding, counting and folding the line breaks of a text that comes in: the vector kernel looks
// for the first CR or LF, the scalar code finishes what it leaves and runs alone where there is
// no kernel.

#include <algorithm>
#include <cstring>

#include "Engine.h"
#include "Kernels.h"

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

// A break starts at each CR, and at each LF that is not the second code of a CR LF pair.
std::size_t CountLineBreaks(std::string_view codes) {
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

char* FoldLineBreaks(std::string_view codes, char* out) {
    for (std::size_t from = 0;;) {
        const std::size_t at = FindLineBreak(codes, from);
        // Nothing moves in place until the first CR LF pair has been folded.
        if (out != codes.data() + from) std::memmove(out, codes.data() + from, at - from);
        out += at - from;
        if (at == codes.size()) return out;
        // Measured before the CR is written, which in place may stand over the LF of "\n\n".
        from = at + LineBreakLength(codes, at);
        *out++ = CR;
    }
}

}  // namespace converter
