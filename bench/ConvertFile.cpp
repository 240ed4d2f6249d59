// Reads standard input as one line, runs one conversion and writes its result to standard
// output, so that the conversion can be timed beside command-line tools.
//   convert_file TextToHex < input > output

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "Engine.h"

namespace {

// A regular file is mapped, as a tool that reads a big file would map it: the engine takes its
// lines as views, so the input is never copied, and MAP_POPULATE maps the whole file at once
// instead of a page fault at a time. Anything else (a pipe) is read into one text.
std::string_view MapOrRead(converter::Text& read) {
    struct stat file;
    if (fstat(STDIN_FILENO, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0) {
        const auto size = static_cast<std::size_t>(file.st_size);
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, STDIN_FILENO, 0);
        if (mapped != MAP_FAILED) return {static_cast<const char*>(mapped), size};
    }
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;)
        read.append(chunk, n);
    return read;
}

}  // namespace

int main(int argc, char** argv) {
    const std::pair<const char*, converter::Conversion> conversions[] = {
        {"TextToBinary", converter::TextToBinary},   {"BinaryToText", converter::BinaryToText},
        {"TextToHex", converter::TextToHex},         {"HexToText", converter::HexToText},
        {"TextToNonsens", converter::TextToNonsens}, {"NonsensToText", converter::NonsensToText},
    };
    for (const auto& [name, convert] : conversions) {
        if (argc != 2 || std::strcmp(argv[1], name) != 0) continue;
        converter::Text read;
        const converter::ConversionResult result = convert({MapOrRead(read)});
        if (result) std::fwrite(result->data(), 1, result->size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: convert_file TextToBinary|BinaryToText|TextToHex|...\n");
    return 2;
}
