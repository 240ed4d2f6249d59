// Reads standard input into one line, runs one conversion and writes its result to standard
// output, so that the conversion can be timed beside command-line tools.
//   convert_file TextToHex < input > output

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Engine.h"

int main(int argc, char** argv) {
    const std::pair<const char*, converter::Conversion> conversions[] = {
        {"TextToBinary", converter::TextToBinary},   {"BinaryToText", converter::BinaryToText},
        {"TextToHex", converter::TextToHex},         {"HexToText", converter::HexToText},
        {"TextToNonsens", converter::TextToNonsens}, {"NonsensToText", converter::NonsensToText},
    };
    for (const auto& [name, convert] : conversions) {
        if (argc != 2 || std::strcmp(argv[1], name) != 0) continue;
        // Sized once from the file's size, as a program reading a file it opened would.
        struct stat file;
        converter::Text input;
        if (fstat(STDIN_FILENO, &file) == 0 && S_ISREG(file.st_mode)) input.reserve(file.st_size);
        char chunk[1 << 16];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
            input.append(chunk, n);
        }
        const converter::ConversionResult result = convert({input});
        if (result) std::fwrite(result->data(), 1, result->size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: convert_file TextToBinary|BinaryToText|TextToHex|...\n");
    return 2;
}
