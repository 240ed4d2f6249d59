// Finding, counting and folding the line breaks of a text that comes in: the vector kernel looks
// for the first CR or LF, the scalar code finishes what it leaves and runs alone where there is
// no kernel.

#include <algorithm>
#include <cstring>

#include "Engine.h"
#include "Kernels.h"

namespace converter {

namespace {

bool IsCrOrLf(char code) { return code == CR || code == '\n'; }

}  // namespace

std::size_t FindLineBreak(std::string_view codes, std::size_t from) {
    const char* next = codes.data() + from;
    const char* const end = codes.data() + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->findLineBreak(next, end);
    return static_cast<std::size_t>(std::find_if(next, end, IsCrOrLf) - codes.data());
}

std::size_t CountLineBreaks(std::string_view codes) {
    std::size_t lineBreaks = 0;
    for (std::size_t at = FindLineBreak(codes); at < codes.size();
         at = FindLineBreak(codes, at + LineBreakLength(codes, at))) {
        ++lineBreaks;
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
