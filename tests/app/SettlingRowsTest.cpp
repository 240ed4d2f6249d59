// Where long lines wrap while they are being settled: any row found at once, the rows in one
// chain whichever way they are walked, and, once settled, exactly the rows of a wrap from the
// line's start, through edits on the way.

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "DocumentModels.h"
#include "Rows.h"
#include "TextDocument.h"

namespace {

// Words of one to twelve codes, each followed by a blank; a row of 400 holds some 57 codes.
converter::Text Words(std::size_t size, std::mt19937& random) {
    converter::Text text;
    while (text.size() < size) {
        text.append(1 + random() % 12, static_cast<char>('a' + random() % 26));
        text.push_back(' ');
    }
    text.resize(size);
    return text;
}

Rows::Metrics Proportional() {
    Rows::Metrics metrics;
    metrics.advances.fill(7);
    metrics.advances['m'] = 11;
    metrics.advances['i'] = 3;
    metrics.tabStop = 56;
    metrics.width = 400;
    return metrics;
}

// The row starts of the line that starts at `start`, one after another from its first row.
std::vector<std::size_t> ChainedRowStarts(Rows& rows, const TextDocument& text, std::size_t line) {
    std::vector<std::size_t> starts{text.LineStart(line)};
    for (std::size_t next = rows.RowEnd(starts.back()); next < text.LineEnd(line);
         next = rows.RowEnd(next))
        starts.push_back(next);
    return starts;
}

// Every row from the one around `offset` on, for `count` rows, is found from anywhere in it, and
// walking down then up comes back.
void ExpectOneChainAround(Rows& rows, const TextDocument& text, std::size_t offset,
                          std::size_t count = 200) {
    std::size_t start = rows.RowStart(offset);
    ASSERT_LE(start, offset);
    const std::size_t end = rows.RowEnd(start);
    ASSERT_TRUE(offset < end || end == text.LineEnd(text.LineOf(offset)));
    // The row before leads here too.
    if (const auto previous = rows.PreviousRow(start)) {
        ASSERT_EQ(rows.NextRow(*previous), start);
    }
    for (std::size_t row = 0; row < count; ++row) {
        const auto next = rows.NextRow(start);
        if (!next) break;
        ASSERT_EQ(rows.RowStart(*next), *next);
        ASSERT_EQ(rows.RowStart(*next - 1), start);
        ASSERT_EQ(rows.PreviousRow(*next), start);
        start = *next;
    }
}

class SettlingRows : public testing::Test {
protected:
    SettlingRows() : text_(std::bitset<256>{}), rows_(text_), following_(rows_) {}

    void SetUp() override {
        text_.Replace(0, 0, Words(std::size_t{8} << 20, random_));
        rows_.SetMetrics(Proportional());
        text_.SetObserver(&following_);
    }

    void SettleAll() {
        while (rows_.Settle(std::size_t{3} << 20)) {
        }
    }

    std::mt19937 random_{5};
    TextDocument text_;
    Rows rows_;
    RowsObserver following_;
};

TEST_F(SettlingRows, FindAnyRowAtOnceInOneChain) {
    for (const std::size_t offset : {std::size_t{6} << 20, text_.Size() - 3, text_.Size()}) {
        ExpectOneChainAround(rows_, text_, offset);
    }
    EXPECT_TRUE(rows_.Unsettled());
    // Every row of the line, across where it stops being settled and every fresh start.
    ExpectOneChainAround(rows_, text_, 0, SIZE_MAX);
}

// A long line's fresh row starts count from its own start, not the text's: after a short line
// too, every row is found at once in one chain.
TEST_F(SettlingRows, FindAnyRowAtOnceInOneChainAfterAShortLine) {
    text_.Replace(0, 0, "short\r");
    for (const std::size_t offset : {std::size_t{6} << 20, text_.Size() - 3, text_.Size()}) {
        ExpectOneChainAround(rows_, text_, offset);
    }
    EXPECT_TRUE(rows_.Unsettled());
    ExpectOneChainAround(rows_, text_, text_.LineStart(1), SIZE_MAX);
}

TEST_F(SettlingRows, OnceSettledWrapAsFromTheLinesStart) {
    ExpectOneChainAround(rows_, text_, text_.Size());
    SettleAll();
    // A fresh wrap of the same text, settled before it is ever asked for a row far in.
    Rows fresh(text_);
    fresh.SetMetrics(Proportional());
    fresh.RowStart(0);
    while (fresh.Settle(std::size_t{64} << 20)) {
    }
    EXPECT_EQ(ChainedRowStarts(rows_, text_, 0), ChainedRowStarts(fresh, text_, 0));
}

// Edits anywhere, settling a little between them, and rows asked for here and there: the rows
// stay one chain, and once settled they are those of a wrap from the start.
TEST_F(SettlingRows, StayOneChainThroughEdits) {
    for (int round = 0; round < 30; ++round) {
        const std::size_t at = random_() % (text_.Size() + 1);
        SCOPED_TRACE(testing::Message() << "round " << round << ", an edit at " << at);
        // Rows after the edit are asked for before it, so that what the rows keep of them is
        // put to the test after it.
        std::array<std::size_t, 4> after{};
        for (std::size_t& offset : after)
            offset = at + random_() % (text_.Size() - at + 1);
        for (const std::size_t offset : after)
            ExpectOneChainAround(rows_, text_, offset, 50);
        const std::size_t removed = std::min<std::size_t>(random_() % 50, text_.Size() - at);
        converter::Text inserted = Words(random_() % 30, random_);
        if (round % 7 == 0) inserted.push_back('\r');
        text_.Replace(at, at + removed, std::move(inserted));
        if (round % 3 == 0) rows_.Settle(std::size_t{2} << 20);
        ExpectOneChainAround(rows_, text_, at);
        for (const std::size_t offset : after)
            ExpectOneChainAround(rows_, text_, std::min(offset, text_.Size()), 50);
        if (round % 10 == 9) ExpectOneChainAround(rows_, text_, 0, SIZE_MAX);
    }
    SettleAll();
    Rows fresh(text_);
    fresh.SetMetrics(Proportional());
    for (std::size_t line = 0; line <= text_.LineBreakCount(); ++line) {
        fresh.RowStart(text_.LineStart(line));
        while (fresh.Settle(std::size_t{64} << 20)) {
        }
        EXPECT_EQ(ChainedRowStarts(rows_, text_, line), ChainedRowStarts(fresh, text_, line))
            << "line " << line;
    }
}

}  // namespace
