// The text areas' rows and scrolling: where lines wrap, where the scroll bar ends, and how
// hanging blanks, selected line breaks and codes without a glyph are painted.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

class TextAreaRowsTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // Rows break after a blank, and inside a word only where the word is wider than a row.
    void rowsBreakAfterBlanks_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("breaksInsideWords");
        QTest::newRow("words") << u"wrap me "_s.repeated(40) << false;
        QTest::newRow("tabs") << u"wrap\tme\t"_s.repeated(30) << false;
        QTest::newRow("one long word") << u"m"_s.repeated(300) << true;
        QTest::newRow("a long word among short ones")
            << (u"a b "_s + u"x"_s.repeated(200) + u" c d"_s) << true;
    }

    void rowsBreakAfterBlanks() {
        QFETCH(QString, line);
        QFETCH(bool, breaksInsideWords);
        for (TMemo* memo : {input_, output_}) {
            Paste(memo, line);
            const std::vector<std::size_t> starts = memo->RowStartsOfLine(0);
            QVERIFY(starts.size() > 2);
            bool brokeInsideAWord = false;
            const QString shown = memo->PlainText();
            for (std::size_t i = 1; i < starts.size(); ++i) {
                const QChar before = shown[qsizetype(starts[i]) - 1];
                brokeInsideAWord |= before != u' ' && before != u'\t';
            }
            QCOMPARE(brokeInsideAWord, breaksInsideWords);
            // The line list is the line as typed, however it wraps.
            QCOMPARE(memo->Lines().Count(), std::size_t(1));
        }
    }

    // Blanks at the end of a row hang past its edge; a caret among them still shows, at the
    // edge, as in Qt's own editors.
    void aCaretInHangingBlanksShows() {
        Paste(input_, u"x"_s.repeated(300));
        const std::size_t perRow = input_->RowStartsOfLine(0)[1];
        input_->Replace(0, input_->Size(),
                        u"x"_s.repeated(qsizetype(perRow) - 2) + u" "_s.repeated(60) + u"tail"_s);
        const std::vector<std::size_t> starts = input_->RowStartsOfLine(0);
        QCOMPARE(starts.size(), std::size_t(2));
        QCOMPARE(starts[1], perRow - 2 + 60);
        const QWidget* viewport = input_->viewport();
        for (const std::size_t caret : {perRow + 10, perRow + 40, starts[1] - 1}) {
            input_->Select(caret, caret);
            const QRect shown = input_->CaretRectAt(caret);
            QVERIFY2(shown.x() >= 0 && shown.right() < viewport->width(),
                     qPrintable(u"caret at %1: x %2"_s.arg(caret).arg(shown.x())));
            QCOMPARE(shown.y(), input_->CaretRectAt(0).y());
            const QImage image = input_->viewport()->grab().toImage();
            QCOMPARE(PixelAt(image, shown.center()), Rgb(input_, QPalette::Text));
        }
    }

    // The scroll bar ends where the last row comes in sight: at its end, the first row in sight
    // is the one a viewport's rows above the last, and the bar stays there.
    void theScrollBarEndsWhereTheLastRowComesInSight_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short lines") << NumberedLines(40);
        QTest::newRow("wrapped lines")
            << (u"wrap me "_s.repeated(30) + u"\n"_s).repeated(6) + u"end"_s;
        QTest::newRow("fewer rows than fit") << NumberedLines(4);
    }

    void theScrollBarEndsWhereTheLastRowComesInSight() {
        QFETCH(QString, text);
        Paste(input_, text);
        const std::vector<std::size_t> starts = AllRowStarts(input_);
        input_->Select(0, 0);
        const int top = input_->CaretRectAt(0).y();
        const auto inSight = std::size_t(RowsInSight(input_, starts, 0));
        QScrollBar* bar = input_->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        const std::size_t lastTop = starts.size() > inSight ? starts[starts.size() - inSight] : 0;
        QCOMPARE(input_->CaretRectAt(lastTop).y(), top);
        QVERIFY(input_->CaretRectAt(input_->Size()).bottom() < input_->viewport()->height());
    }

    // A selected line break shows as a space's width of highlight at the end of its row.
    void aSelectedLineBreakShowsAsASpace_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("shown");
        QTest::newRow("with its line") << 0 << 3 << true;
        QTest::newRow("alone") << 2 << 3 << true;
        QTest::newRow("across it") << 1 << 4 << true;
        QTest::newRow("backwards across it") << 4 << 1 << true;
        QTest::newRow("up to it") << 0 << 2 << false;
        QTest::newRow("from after it") << 3 << 5 << false;
    }

    void aSelectedLineBreakShowsAsASpace() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, shown);
        Paste(input_, u"ab\ncd\nef"_s);
        window_->findChild<QWidget*>("Button1")->setFocus();  // no caret in the picture
        input_->Select(std::size_t(from), std::size_t(to));
        const QRect lineBreak = input_->CaretRectAt(2);
        const int space = int(QFontMetricsF(input_->font()).horizontalAdvance(u' '));
        QVERIFY(space >= 3);
        const QImage image = input_->viewport()->grab().toImage();
        const int y = lineBreak.center().y();
        QCOMPARE(PixelAt(image, QPoint(lineBreak.x() + 1, y)),
                 Rgb(input_, shown ? QPalette::Highlight : QPalette::Base));
        QCOMPARE(PixelAt(image, QPoint(lineBreak.x() + space - 1, y)),
                 Rgb(input_, shown ? QPalette::Highlight : QPalette::Base));
        QCOMPARE(PixelAt(image, QPoint(lineBreak.x() + space + 2, y)), Rgb(input_, QPalette::Base));
    }

    // Every code without a glyph shows as a mark of its own, unlike any other code's.
    void everyCodeWithoutAGlyphShowsDistinctly() {
        window_->findChild<QWidget*>("Button1")->setFocus();  // no caret in the pictures
        QList<QImage> looks;
        for (int code = 0; code < 256; ++code) {
            if (code == '\r' || code == '\n') {
                looks << QImage();
                continue;
            }
            input_->Replace(0, input_->Size(), QString(codepage::CharacterOf(uchar(code))));
            const QRect caret = input_->CaretRectAt(1);
            looks << input_->viewport()->grab(QRect(0, 0, caret.x(), caret.bottom())).toImage();
        }
        for (int code = 0; code < 256; ++code) {
            if (codepage::ControlName(uchar(code)).isEmpty()) continue;
            for (int other = 0; other < 256; ++other) {
                if (other != code && !looks[other].isNull()) {
                    QVERIFY2(looks[code] != looks[other],
                             qPrintable(u"%1 and %2"_s.arg(code).arg(other)));
                }
            }
        }
    }

    // The marks are drawn ahead, while the area waits for its first text, and again after a
    // change of colours: a mark shows in the colours in force when it shows, plain and selected.
    void aMarkShowsInTheColoursInForceWhenItShows() {
        window_->findChild<QWidget*>("Button1")->setFocus();  // no caret in the pictures
        QApplication::processEvents();
        const QRgb before[] = {Rgb(input_, QPalette::Text), Rgb(input_, QPalette::HighlightedText)};
        QPalette colours = input_->palette();
        colours.setColor(QPalette::Text, QColor(200, 30, 30));
        colours.setColor(QPalette::HighlightedText, QColor(30, 30, 200));
        input_->setPalette(colours);
        QApplication::processEvents();
        input_->Replace(0, input_->Size(), QString(codepage::CharacterOf(1)));
        for (const bool selected : {false, true}) {
            input_->Select(0, selected ? 1 : 0);
            const QRect mark(0, 0, input_->CaretRectAt(1).x(), input_->CaretRectAt(1).bottom());
            const QImage image = input_->viewport()->grab(mark).toImage();
            const QRgb now = Rgb(input_, selected ? QPalette::HighlightedText : QPalette::Text);
            qsizetype inNow = 0;
            qsizetype inBefore = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    inNow += PixelAt(image, QPoint(x, y)) == now;
                    inBefore += PixelAt(image, QPoint(x, y)) == before[selected];
                }
            }
            const QString state = selected ? u"selected"_s : u"plain"_s;
            QVERIFY2(inNow > image.width(), qPrintable(state));
            // The old colour of a selected mark is the background's too.
            if (before[selected] != Rgb(input_, QPalette::Base))
                QVERIFY2(inBefore == 0, qPrintable(state));
        }
    }
};

CONVERTER_TEST_MAIN(TextAreaRowsTest)
#include "TextAreaRowsTest.moc"
