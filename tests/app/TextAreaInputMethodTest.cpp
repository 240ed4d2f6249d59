// The text areas' input methods: committed text through the code page, replacements around the
// caret, and composing text shown at the caret.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

namespace {

// How dark each column of `image` is, summed down the column.
std::vector<int> InkOfColumns(const QImage& image) {
    std::vector<int> ink(static_cast<std::size_t>(image.width()), 0);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y)
            ink[static_cast<std::size_t>(x)] += 255 - qGray(image.pixel(x, y));
    }
    return ink;
}

// Whether `shown` holds the strokes of `expected` where `expected` has them. Glyphs drawn at
// another fraction of a pixel shade their columns differently, so the columns' ink is compared
// for the best of a few shifts, which must be at most a pixel.
bool ShowsTheSameStrokes(const QImage& shown, const QImage& expected) {
    const std::vector<int> want = InkOfColumns(expected);
    const std::vector<int> have = InkOfColumns(shown);
    int total = 0;
    for (const int ink : want)
        total += ink;
    if (total == 0 || want.size() != have.size()) return false;
    int bestShift = 0;
    int leastDiffering = INT_MAX;
    for (int shift = -4; shift <= 4; ++shift) {
        int differs = 0;
        for (std::size_t x = 0; x < want.size(); ++x) {
            const auto from = static_cast<std::ptrdiff_t>(x) + shift;
            const int ink = from >= 0 && from < static_cast<std::ptrdiff_t>(have.size())
                                ? have[static_cast<std::size_t>(from)]
                                : 0;
            differs += std::abs(ink - want[x]);
        }
        if (differs < leastDiffering) {
            leastDiffering = differs;
            bestShift = shift;
        }
    }
    return std::abs(bestShift) <= 1 && leastDiffering * 5 <= total * 2;
}

}  // namespace

class TextAreaInputMethodTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    void anInputMethodCommitsThroughTheCodePage() {
        input_->setFocus();
        QInputMethodEvent preedit(u"ab"_s, {});
        QApplication::sendEvent(input_, &preedit);
        QCOMPARE(input_->PlainText(), QString());
        QInputMethodEvent commit;
        commit.setCommitString(u"é€漢"_s);
        QApplication::sendEvent(input_, &commit);
        QCOMPARE(input_->PlainText(), u"é€?"_s);
        const QWidget* widget = input_;
        QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), u"é€?"_s);
        QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    }

    // An input method replaces codes around the caret: from `replaceFrom` codes after it
    // (before it, where negative), `replaceLength` of them.
    void anInputMethodReplacesAroundTheCaret_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("replaceFrom");
        QTest::addColumn<int>("replaceLength");
        QTest::addColumn<QString>("result");
        QTest::newRow("before the caret") << 6 << -3 << 2 << u"abcXf"_s;
        QTest::newRow("up to the caret") << 6 << -2 << 2 << u"abcdX"_s;
        QTest::newRow("around the caret") << 3 << -1 << 2 << u"abXef"_s;
        QTest::newRow("from the caret") << 2 << 0 << 2 << u"abXef"_s;
        QTest::newRow("after the caret") << 2 << 1 << 2 << u"abcXf"_s;
    }

    void anInputMethodReplacesAroundTheCaret() {
        QFETCH(int, caret);
        QFETCH(int, replaceFrom);
        QFETCH(int, replaceLength);
        QFETCH(QString, result);
        Type(input_, {u"abcdef"_s});
        input_->Select(std::size_t(caret), std::size_t(caret));
        QInputMethodEvent commit;
        commit.setCommitString(u"X"_s, replaceFrom, replaceLength);
        QApplication::sendEvent(input_, &commit);
        QCOMPARE(input_->PlainText(), result);
        QCOMPARE(input_->CaretPosition(), std::size_t(caret + replaceFrom + 1));
    }

    // Text an input method is composing stands between the codes before and after the caret,
    // pushing the rest of the row aside as the same text typed would, and the caret shows where
    // the input method puts it within it.
    void aPreeditPushesTheTextAside_data() {
        QTest::addColumn<int>("cursor");
        QTest::newRow("caret before it") << 0;
        QTest::newRow("caret inside it") << 1;
        QTest::newRow("caret after it") << 2;
    }

    void aPreeditPushesTheTextAside() {
        QFETCH(int, cursor);
        const QWidget* widget = input_;
        input_->setFocus();
        // How "cd" shows after "abXY" typed, and where the caret shows within "XY"; for the
        // picture the caret stands at 0, out of it.
        input_->Replace(0, 0, u"abXYcd"_s);
        const std::size_t typedAt = 2 + std::size_t(cursor);
        input_->Select(typedAt, typedAt);
        const QRect typedCaret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        input_->Select(0, 0);
        const QRect c = input_->CaretRectAt(4);
        // Past the caret's place before "c", where the caret after the preedit may show.
        const QRect cd(c.x() + 2, c.y(), input_->CaretRectAt(6).x() - c.x() - 2, c.height());
        const QImage typed = input_->viewport()->grab(cd).toImage();

        input_->Replace(0, input_->Size(), u"abcd"_s);
        input_->Select(2, 2);
        QInputMethodEvent preedit(
            u"XY"_s, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1)});
        QApplication::sendEvent(input_, &preedit);
        QCOMPARE(input_->PlainText(), u"abcd"_s);
        QVERIFY(ShowsTheSameStrokes(input_->viewport()->grab(cd).toImage(), typed));
        const QRect composingCaret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(
            std::abs(composingCaret.x() - typedCaret.x()) <= 1,
            qPrintable(u"caret at %1, typed at %2"_s.arg(composingCaret.x()).arg(typedCaret.x())));
        QCOMPARE(composingCaret.y(), typedCaret.y());
    }
};

CONVERTER_TEST_MAIN(TextAreaInputMethodTest)
#include "TextAreaInputMethodTest.moc"
