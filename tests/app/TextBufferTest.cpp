// The text areas' buffer and rows against plain models: a string edited in place, and rows
// wrapped afresh from the start of every line.

#include <QTest>
#include <cmath>
#include <random>

#include "Rows.h"
#include "TextBuffer.h"

using converter::Text;
using namespace std::string_literals;

namespace {

// The line starts of `text`, each line break one CR.
std::vector<std::size_t> LineStartsOf(const Text& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') starts.push_back(i + 1);
    }
    return starts;
}

void CompareWithModel(TextBuffer& buffer, const Text& model) {
    QCOMPARE(buffer.Size(), model.size());
    const std::vector<std::size_t> starts = LineStartsOf(model);
    QCOMPARE(buffer.LineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        QCOMPARE(buffer.LineStart(line), starts[line]);
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : model.size();
        QCOMPARE(buffer.LineEnd(line), end);
        QCOMPARE(buffer.LineOf(end), line);
    }
    for (std::size_t at = 0; at < model.size(); ++at)
        QCOMPARE(buffer.At(at), model[at]);
    QCOMPARE(std::string(buffer.Contiguous()), model);
}

// Three codes to an advance of 10, so that a row of width 35 holds three codes and a blank.
Rows::Metrics NarrowRows() {
    Rows::Metrics metrics;
    metrics.advances.fill(10);
    metrics.tabStop = 40;
    metrics.width = 35;
    return metrics;
}

// The row starts of one line, wrapped one code at a time as the rule says: a row breaks where a
// code that is not a blank first reaches past the width, after the row's last blank if it has
// one, and never before its first code.
std::vector<std::size_t> LiteralRowStarts(const Text& line, const Rows::Metrics& metrics) {
    std::vector<std::size_t> starts{0};
    double x = 0;
    std::optional<std::size_t> afterBlank;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char code = line[at];
        if (code == '\t') {
            x = (std::floor(x / metrics.tabStop) + 1) * metrics.tabStop;
        } else {
            x += metrics.advances[static_cast<unsigned char>(code)];
        }
        if (code == ' ' || code == '\t') {
            afterBlank = at + 1;
        } else if (x > metrics.width && at > starts.back()) {
            starts.push_back(afterBlank.value_or(at));
            at = starts.back() - 1;
            x = 0;
            afterBlank.reset();
        }
    }
    return starts;
}

}  // namespace

class TextBufferTest : public QObject {
    Q_OBJECT

private slots:
    void assignFoldsEveryLineBreakIntoOneCr_data() {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\rb");
        QTest::newRow("lone CR") << QByteArray("a\rb") << QByteArray("a\rb");
        QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\rb");
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\rb");
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\r");
        QTest::newRow("past sixteen codes") << QByteArray("0123456789abcdef\r\n0123456789abcdef\n")
                                            << QByteArray("0123456789abcdef\r0123456789abcdef\r");
        QTest::newRow("code 0") << QByteArray("\0\n\0"s.data(), 3)
                                << QByteArray("\0\r\0"s.data(), 3);
    }
    void assignFoldsEveryLineBreakIntoOneCr() {
        QFETCH(QByteArray, codes);
        QFETCH(QByteArray, stored);
        TextBuffer buffer;
        buffer.Replace(0, 0, "held");
        QCOMPARE(buffer.Assign(codes.toStdString()), "held"s);
        CompareWithModel(buffer, stored.toStdString());
    }

    // Random replacements anywhere, small and large, keep the codes and the line index exactly
    // as a string edited in place has them.
    void editsKeepTheCodesAndLines() {
        std::mt19937 random(11);
        TextBuffer buffer;
        Text model;
        const char alphabet[] = {'a', 'b', '\r'};
        for (int edit = 0; edit < 2000; ++edit) {
            const std::size_t from = random() % (model.size() + 1);
            const std::size_t to = from + random() % (model.size() - from + 1) / (edit % 7 + 1);
            Text codes(random() % (edit % 50 == 0 ? 5000 : 6), ' ');
            for (char& code : codes)
                code = alphabet[random() % 3];
            QCOMPARE(buffer.Replace(from, to, codes), model.substr(from, to - from));
            model.replace(from, to - from, codes);
            if (edit % 97 == 0) buffer.Contiguous();
            CompareWithModel(buffer, model);
        }
    }

    void rowsBreakAfterBlanksAndInsideWordsWiderThanARow() {
        TextBuffer buffer;
        buffer.Replace(0, 0, "ab cd efghij\rk");
        Rows rows(buffer);
        rows.SetMetrics(NarrowRows());
        // "ab " | "cd " | "efg" | "hij" ; "k"
        std::vector<std::size_t> starts;
        for (std::optional<std::size_t> row = 0; row; row = rows.NextRow(*row))
            starts.push_back(*row);
        QCOMPARE(starts, (std::vector<std::size_t>{0, 3, 6, 9, 13}));
        QCOMPARE(rows.RowStart(5), std::size_t(3));
        QCOMPARE(rows.RowStart(6), std::size_t(6));   // where a line wraps: the next row
        QCOMPARE(rows.RowStart(12), std::size_t(9));  // the end of a line: its last row
        QCOMPARE(rows.PreviousRow(13), std::optional<std::size_t>(9));
        QCOMPARE(rows.PreviousRow(0), std::nullopt);
    }

    // Rows of random codes, advances and widths, with the buffer's gap anywhere, start where a
    // literal wrap one code at a time starts them: whether the row pass takes sixteen codes at a
    // time or one, and across the gap.
    void rowsStartWhereALiteralWrapStartsThem() {
        std::mt19937 random(3);
        // Codes of a few widths, one wider than many a row, tabs and line breaks, between
        // blanks dense or sparse; advances and widths that a row often fills exactly.
        const char others[] = {'a', 'b', 'c', 'W', '\x1b', 'a', 'b', 'c', '\t', '\r'};
        for (int trial = 0; trial < 3000; ++trial) {
            const double unit = trial % 2 == 0 ? 1 : 1.0 / 64;
            Rows::Metrics metrics;
            for (double& advance : metrics.advances)
                advance = static_cast<double>(random() % 12) * unit;
            metrics.advances[0x1b] = 40;
            metrics.tabStop = static_cast<double>(random() % 50 + 1) * unit;
            metrics.width = static_cast<double>(random() % (std::size_t{400} * 128) + 1) / 128;
            const unsigned blankOneIn = std::array{3U, 20U, 100U}[trial % 3];
            Text text(random() % 1500, ' ');
            for (char& code : text) {
                if (random() % blankOneIn != 0) code = others[random() % (trial % 4 == 0 ? 10 : 9)];
            }

            TextBuffer buffer;
            buffer.Replace(0, 0, text);
            const std::size_t gap = random() % (text.size() + 1);
            buffer.Replace(gap, gap, "");
            Rows rows(buffer);
            rows.SetMetrics(metrics);

            std::vector<std::size_t> expected;
            std::size_t lineStart = 0;
            for (const QByteArray& line : QByteArray::fromStdString(text).split('\r')) {
                for (std::size_t start : LiteralRowStarts(line.toStdString(), metrics))
                    expected.push_back(lineStart + start);
                lineStart += static_cast<std::size_t>(line.size()) + 1;
            }
            std::vector<std::size_t> starts;
            for (std::optional<std::size_t> row = 0; row; row = rows.NextRow(*row))
                starts.push_back(*row);
            QCOMPARE(starts, expected);
        }
    }

    // Row starts kept along long lines survive edits only where they still hold: after edits
    // at row starts and elsewhere, every row start is what wrapping afresh gives.
    void keptRowStartsFollowEdits() {
        std::mt19937 random(5);
        TextBuffer buffer;
        Text line;
        for (int i = 0; i < 5000; ++i)
            line += "ab cde "[random() % 7];
        buffer.Replace(0, 0, line + "\r" + line);
        Rows rows(buffer);
        rows.SetMetrics(NarrowRows());
        const char alphabet[] = {' ', 'a', 'x', '\r'};
        for (int edit = 0; edit < 3000; ++edit) {
            Rows fresh(buffer);
            fresh.SetMetrics(NarrowRows());
            std::size_t from = random() % (buffer.Size() + 1);
            std::size_t to = std::min(buffer.Size(), from + random() % 3);
            Text codes(random() % 3, ' ');
            for (char& code : codes)
                code = alphabet[random() % (edit % 10 == 0 ? 4 : 3)];
            // A blank where a row starts lets the word before it hang: that row starts later.
            if (edit % 2 == 0) {
                from = to = fresh.RowStart(from);
                codes = " ";
            }
            rows.RowStart(buffer.Size());  // keeps row starts all along
            const std::size_t lines = buffer.LineCount();
            buffer.Replace(from, to, codes);
            rows.Edited(from, to - from, codes.size(),
                        std::ptrdiff_t(buffer.LineCount()) - std::ptrdiff_t(lines));

            Rows afresh(buffer);
            afresh.SetMetrics(NarrowRows());
            for (std::size_t at : {from, std::size_t(random() % (buffer.Size() + 1))})
                QCOMPARE(rows.RowStart(at), afresh.RowStart(at));
        }
    }
};

QTEST_APPLESS_MAIN(TextBufferTest)
#include "TextBufferTest.moc"
