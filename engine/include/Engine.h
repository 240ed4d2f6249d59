// The conversion engine: turns the input area's lines into the text the output area shows.
//
// A `Text` is a counted run of 8-bit codes; code 0 is an ordinary code inside it. A line list is
// the input area's lines in order, without their line breaks, as views the caller keeps alive for
// the call. Every conversion joins its lines with one CR (code 13) between neighbours, prepares
// the joined text and converts it code by code or group by group. No conversion reports an error
// or refuses an input; the only failure is running out of memory, which reaches the caller as
// `std::bad_alloc`.
//
// Lines that are views into one buffer read at the speed of one line: where a line's view ends
// one byte before the next line's view begins (`a.data() + a.size() + 1 == b.data()`) and that
// byte is a CR, the two are read as one run of that buffer, which is exactly their joined text.
// Lines anywhere else in memory give the same results, only line by line.
//
// A text that lies in several stretches of memory, as an editor that keeps its text in pieces
// holds it once edits have cut it, is handed over as those stretches (`Stretches`, read through
// `Convert`), without first being copied into one buffer.
//
// Every text a conversion gives has room for one more code (`capacity() > size()`), so that the
// caller can append a line break without copying a large result.
//
// Everything here is a pure function of its arguments (but `RemoveAll`, which edits in place), so
// it may be called from any thread.

#ifndef CONVERTER_ENGINE_H
#define CONVERTER_ENGINE_H

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

using Text = std::string;
using LineList = std::vector<std::string_view>;

// Nothing (the output area keeps what it holds) or one text, possibly empty, to show there.
using ConversionResult = std::optional<Text>;

// Any of the six conversions.
using Conversion = ConversionResult (*)(const LineList&);

// A text as the stretches of memory that hold it, in order, with nothing between them: its codes
// are theirs one after the other, each line break a CR among them. Stretches that follow one
// another in memory read as one.  Stretches{{"A\rB", "C"}} holds the lines "A" and "BC".
struct Stretches {
    std::vector<std::string_view> views;
};

inline constexpr char CR = '\r';

// ---- Shared preparation steps ----

// The lines with one CR between neighbours and none after the last.
//   JoinLines({"Hi", "A"}) == "Hi\rA";  JoinLines({}) == JoinLines({""}) == ""
[[nodiscard]] Text JoinLines(const LineList& lines);

// Deletes the leftmost occurrence of `pattern` again and again until none is left, so deletions
// cascade across the seams they close. An empty pattern leaves the text alone. Runs in one pass,
// O(text length × pattern length).
//   "000xxx" without "0x" is "";  "0x0x41" is "41";  "00x41" is "041"
void RemoveAll(Text& text, std::string_view pattern);

// The text without the codes 0 to 32 at either end; the same codes inside it stay.
//   TrimEnds(" \ta b\r ") == "a b"
[[nodiscard]] Text TrimEnds(std::string_view text);

// ---- Binary: eight digits a code, most significant first, groups separated by one space ----

// The eight binary digits of `code`.  ByteToBin(65) == "01000001"
[[nodiscard]] Text ByteToBin(unsigned char code);

// The value of a group of one to eight characters: only "1" is a set bit, any other character a
// clear one, and missing right-hand positions are clear.  BinToByte("01") == 64
[[nodiscard]] unsigned char BinToByte(std::string_view group);

// Every code of the joined text as its group; nothing when the joined text is empty.
//   TextToBinary({"Hi"}) == "01001000 01101001"
[[nodiscard]] ConversionResult TextToBinary(const LineList& lines);

// One code per group of eight characters once spaces and CRs are gone; a short last group is
// completed with clear bits. Always a text.  BinaryToText({"0100 1000", "01101001"}) == "Hi"
[[nodiscard]] ConversionResult BinaryToText(const LineList& lines);

// ---- Hexadecimal: "0x41" items separated by one space ----

inline constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The value of a pair of characters, high digit first, case-blind; a character that is not a
// hexadecimal digit counts 0 in its place.  HexToByte("4a") == 74;  HexToByte("G5") == 5
[[nodiscard]] unsigned char HexToByte(std::string_view pair);

// Every code of the joined text as an item.  TextToHex({"A", "B"}) == "0x41 0x0D 0x42"
[[nodiscard]] ConversionResult TextToHex(const LineList& lines);

// One code per pair of characters once spaces, then "0x" prefixes (cascading), then CRs are
// gone; an odd last character is dropped.  HexToText({"0x48 0x69"}) == HexToText({"4869"}) == "Hi"
[[nodiscard]] ConversionResult HexToText(const LineList& lines);

// ---- Symbol code: a code's three octal digits, each drawn as a symbol ----

// The symbol of octal digit k is SymbolDigits[k]: the character that Shift gives on the digit key
// k of a US keyboard.
inline constexpr std::string_view SymbolDigits = ")!@#$%^&";

// The octal digits of `value`, most significant first, without leading zeros ("0" for 0).
//   IntToOct(65) == "101"
[[nodiscard]] Text IntToOct(std::uint32_t value);

// The value of a text of octal digits "0" to "7"; the empty text gives 0.  OctToInt("377") == 255
[[nodiscard]] std::int32_t OctToInt(std::string_view digits);

// The symbols of the code's octal digits, padded in front with the symbol of 0 to three.
//   ByteToSymbols(9) == ")!!"
[[nodiscard]] Text ByteToSymbols(unsigned char code);

// The value that the symbols of a group stand for; other characters are skipped.
//   SymbolsToByte("!)!") == 65;  SymbolsToByte("!)q") == 8;  SymbolsToByte("&&&") == 511
[[nodiscard]] std::int32_t SymbolsToByte(std::string_view group);

// Every code of the joined text, trimmed of codes 0 to 32 at its ends, as its symbol group.
//   TextToNonsens({"  A  "}) == "!)!"
[[nodiscard]] ConversionResult TextToNonsens(const LineList& lines);

// One code (the group's value modulo 256) per group of three characters once spaces and CRs are
// gone and the ends trimmed; two characters left at the end form a group, one is dropped.
//   NonsensToText({"!!)", "!%!"}) == "Hi"
[[nodiscard]] ConversionResult NonsensToText(const LineList& lines);

// ---- A text given as stretches ----

// What `convert`, one of the six conversions, gives for the lines of the text that `text` holds,
// read where it lies.  Convert(TextToHex, {{"A\rB", "C"}}) == TextToHex({"A", "BC"})
[[nodiscard]] ConversionResult Convert(Conversion convert, const Stretches& text);

// ---- Result sizes ----

// How many codes `convert`, one of the six conversions, gives for `lines`, found without
// converting: exactly for the writing conversions (0 where TextToBinary gives nothing), at most
// for the reading ones. Reads the line list (and, for TextToNonsens, the blanks at the ends of
// the joined text), not the text.
//   ResultSize(TextToHex, {"Hi"}) == 9;  ResultSize(HexToText, {"0x48 0x69"}) <= 4
[[nodiscard]] std::size_t ResultSize(Conversion convert, const LineList& lines);

// The same for the text that `text` holds: ResultSize(convert, lines) for its lines.
[[nodiscard]] std::size_t ResultSize(Conversion convert, const Stretches& text);

// ---- Line breaks in a text that comes in ----
//
// The conversions know one line separator, CR. A text that comes in from elsewhere (one that a
// reading conversion gives back, another program's text) may break its lines with CR LF, a lone
// CR or a lone LF, each one line break: these find, count and fold them, and every place that
// looks for line breaks in codes uses them.

// How many codes the line break at `at` takes: 2 where a CR LF pair starts there, 1 for any other
// CR or LF, 0 for any other code.  LineBreakLength("a\r\n", 1) == 2;  LineBreakLength("a\n", 0) ==
// 0
inline std::size_t LineBreakLength(std::string_view codes, std::size_t at) {
    if (codes[at] == '\n') return 1;
    if (codes[at] != CR) return 0;
    return at + 1 < codes.size() && codes[at + 1] == '\n' ? 2 : 1;
}

// Where the first line break from `from` on starts: the first CR or LF there, or codes.size()
// where there is none. Looks through many codes a step, with the vector kernels where the
// processor has them.  FindLineBreak("ab\ncd") == 2;  FindLineBreak("ab\ncd", 3) == 5
[[nodiscard]] std::size_t FindLineBreak(std::string_view codes, std::size_t from = 0);

// How many line breaks `codes` hold.  CountLineBreaks("a\r\nb\nc\r") == 3
[[nodiscard]] std::size_t CountLineBreaks(std::string_view codes);

// The most parts a big text is cut into, one for each thread that goes over it.
inline constexpr unsigned kMostParts = 16;

namespace internal {
struct LineBreakTally;
}  // namespace internal

// The line breaks of a text counted once, in the parts that a big text is cut into for the
// threads, none of which splits a CR LF pair. Given it, FoldLineBreaksWritingStarts goes over
// each part from where the counts of the parts before it put it, with no count of its own, and
// passes by the parts that folding leaves as they are.
//   const LineBreakParts parts("a\r\nb\n");  parts.LineBreaks() == 2;  parts.CrLfPairs() == 1
class LineBreakParts {
public:
    explicit LineBreakParts(std::string_view codes);

    std::size_t Codes() const { return parts_[count_].from; }
    std::size_t LineBreaks() const { return parts_[count_].lineBreaksBefore; }
    std::size_t CrLfPairs() const { return parts_[count_].crLfPairsBefore; }

    // Where part `part` (of Count(), and Count() for the end) starts, what the parts before it
    // hold, and whether it holds an LF, which folding turns into a CR or drops.
    struct Part {
        std::size_t from = 0;
        std::size_t lineBreaksBefore = 0;
        std::size_t crLfPairsBefore = 0;
        bool holdsLf = false;
    };
    unsigned Count() const { return count_; }
    const Part& operator[](unsigned part) const { return parts_[part]; }

private:
    // Sets what the parts before each part hold from what each part holds.
    void AddUp(const internal::LineBreakTally* tallies);

    unsigned count_ = 1;
    Part parts_[kMostParts + 1];
};

// A text read back as the parts of one buffer that hold it, in order, each with its line breaks
// folded into one CR each and counted: a thread that read part of a big text folded what it wrote
// there, right after, while it was in its cache. Each part may be followed by unused codes, as
// many as it folded CR LF pairs. No part is empty.
//   FoldedParts({{0, 3, 1}, {5, 2, 0}}) over "a\rbxxcd" holds "a\rbcd", with one line break
class FoldedParts {
public:
    struct Part {
        std::size_t from = 0;        // where its codes start in the buffer
        std::size_t codes = 0;       // how many it holds
        std::size_t lineBreaks = 0;  // how many of them are CRs
    };
    FoldedParts() = default;
    // The parts that hold codes of `parts`, which lie in order and do not overlap.
    FoldedParts(std::initializer_list<Part> parts);
    FoldedParts(const Part* parts, unsigned count);

    unsigned Count() const { return count_; }
    const Part& operator[](unsigned part) const { return parts_[part]; }
    // All the parts' codes, and line breaks, together.
    std::size_t Codes() const { return codes_; }
    std::size_t LineBreaks() const { return lineBreaks_; }

private:
    unsigned count_ = 0;
    std::size_t codes_ = 0;
    std::size_t lineBreaks_ = 0;
    Part parts_[kMostParts];
};

// What Convert gives, with each line break (CR LF, a lone CR, a lone LF) folded into one CR and
// counted, as the parts of `buffer`. A big text read back is folded and counted by each thread
// over the part it wrote, right after, while the part is still in its cache; a writer's notation,
// which holds no line break, is one part, not looked at. `buffer` has room for one more code.
//   ConvertFoldingLineBreaks(HexToText, {{"0x41 0x0D 0x0A 0x42"}}) holds "A\rB" in one part
struct FoldedResult {
    Text buffer;
    FoldedParts parts;
};
[[nodiscard]] std::optional<FoldedResult> ConvertFoldingLineBreaks(Conversion convert,
                                                                   const Stretches& text);

// Where lines start, packed into a byte a line, as a text area's line index keeps them: each
// start is a block of 256 codes (start / 256) and its place in it (start % 256). A line's place is
// its byte in `places`; its block is that of the last mark at or before it in `marks`, which marks
// each line whose block is not the one of the line before. Lines of fewer than 256 codes share a
// block with the lines around them, so their starts take a byte each, and a mark for each 256
// codes at most.
//
// A PackedStarts is where the next start goes: the writers below take one and give it back moved
// past what they wrote.
//   PackedStarts out{places, marks, 5, 0};  out.Put(10);  out.Put(300);
//   // places holds 10 and 44; marks holds {6, 1}, for line 6, the first in block 1
struct BlockMark {
    std::size_t line;   // the first line of a run of lines that start in one block
    std::size_t block;  // that block: their starts divided by 256
};
struct PackedStarts {
    std::uint8_t* places;
    BlockMark* marks;
    std::size_t line;   // the line whose start goes next
    std::size_t block;  // the block of the line before it, which a start there needs no mark for

    void Put(std::size_t start) {
        *places++ = static_cast<std::uint8_t>(start);
        if (start >> 8 != block) {
            block = start >> 8;
            *marks++ = {line, block};
        }
        ++line;
    }
};
// A block no start lies in: a PackedStarts that begins with it marks its first line.
inline constexpr std::size_t kNoBlock = ~std::size_t{0};

// The most marks that `lineBreaks` line starts in `codes` codes take, as the writers below write
// them, the threads' marks before they are put together included: the room they need at `marks`.
inline constexpr std::size_t MostBlockMarks(std::size_t codes, std::size_t lineBreaks) {
    const std::size_t byCodes = codes / 256 + 2 * kMostParts;
    return lineBreaks < byCodes ? lineBreaks : byCodes;
}

// Puts at `starts` where the line after each line break of `codes` starts, as `first` plus its
// offset in `codes`: as many as CountLineBreaks(codes). A text's line index is made from it, many
// lines at a time rather than a search a line.
//   WriteLineStarts("a\r\nb\nc", 10, {places, marks, 1, 0}) puts 13 and 15 for lines 1 and 2
PackedStarts WriteLineStarts(std::string_view codes, std::size_t first, PackedStarts starts);

// The same for the codes of `parts` in `buffer`, taken one after another from `first` on, each part
// on a thread of its own.
//   WriteLineStarts("a\rbxc\r", FoldedParts({{0, 3, 1}, {4, 2, 1}}), 10, starts) puts 12 and 15
PackedStarts WriteLineStarts(const char* buffer, const FoldedParts& parts, std::size_t first,
                             PackedStarts starts);

// Writes `codes` at `out` with each line break folded into one CR, and gives the end of what it
// wrote, codes.size() less the CR LF pairs; `out` may be codes.data(), which folds them in place.
//   FoldLineBreaks("a\r\nb\n", out) writes "a\rb\r" and gives out + 4
char* FoldLineBreaks(std::string_view codes, char* out);

// Folds `codes`, whose line breaks `parts` counted, at `out` as FoldLineBreaks does, and puts
// the starts of the folded lines at `starts` as WriteLineStarts(folded, first, starts) does,
// reading the codes from memory once: a text that comes in is folded and indexed in one pass.
// Gives `starts` moved past them.
//   FoldLineBreaksWritingStarts("a\r\nb\n", out, LineBreakParts("a\r\nb\n"), 10, starts)
//   writes "a\rb\r" at out and puts 12 and 14 at starts
PackedStarts FoldLineBreaksWritingStarts(std::string_view codes, char* out,
                                         const LineBreakParts& parts, std::size_t first,
                                         PackedStarts starts);

}  // namespace converter

#endif  // CONVERTER_ENGINE_H
