// What the document's tests compare it with: a plain string edited in place, its line starts
// found afresh, and the narrow rows whose wrap is worked out by hand.

#ifndef CONVERTER_TESTS_DOCUMENTMODELS_H
#define CONVERTER_TESTS_DOCUMENTMODELS_H

#include <gtest/gtest.h>

#include <bitset>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "Rows.h"
#include "TextDocument.h"

// Letters and digits make words; blanks and punctuation do not.
inline std::bitset<256> WordCodes() {
    std::bitset<256> codes;
    for (int code = 0; code < 256; ++code)
        codes[static_cast<std::size_t>(code)] = std::isalnum(code) != 0;
    return codes;
}

// The line starts of `text`, each line break one CR.
inline std::vector<std::size_t> LineStartsOf(const converter::Text& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') starts.push_back(i + 1);
    }
    return starts;
}

// The codes and the lines of `document` are those of `model`, read every way the document
// offers.
inline void ExpectHolds(const TextDocument& document, const converter::Text& model) {
    ASSERT_EQ(document.Size(), model.size());
    const std::vector<std::size_t> starts = LineStartsOf(model);
    ASSERT_EQ(document.LineBreakCount() + 1, starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(document.LineStart(line), starts[line]) << "line " << line;
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : model.size();
        ASSERT_EQ(document.LineEnd(line), end) << "line " << line;
        ASSERT_EQ(document.LineOf(starts[line]), line);
        ASSERT_EQ(document.LineOf(end), line);
    }
    for (std::size_t at = 0; at < model.size(); ++at)
        ASSERT_EQ(document.At(at), model[at]) << "at " << at;
    ASSERT_EQ(document.Copy(0, model.size()), model);
}

// Three codes to an advance of 10, so that a row of width 35 holds three codes and a blank.
inline Rows::Metrics NarrowRows() {
    Rows::Metrics metrics;
    metrics.advances.fill(10);
    metrics.tabStop = 40;
    metrics.width = 35;
    return metrics;
}

// Tells the rows of every change of the text, as the area's view does.
class RowsObserver final : public TextDocument::Observer {
public:
    explicit RowsObserver(Rows& rows) : rows_(rows) {}
    void TextChanged(const TextDocument::Change& change) noexcept override { rows_.Edited(change); }
    void SelectionChanged() noexcept override {}

private:
    Rows& rows_;
};

#endif  // CONVERTER_TESTS_DOCUMENTMODELS_H
