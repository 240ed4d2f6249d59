// The text areas' mouse: clicks, double and triple clicks and what a drag or a Shift+click
// extends them by, beside Qt's own editor; scrolling while selecting; dragging and dropping.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <functional>

namespace {

// One step of a gesture, at a fraction `into` the way across the character at `offset`.
struct MouseStep {
    enum Kind { Press, Move, Release, Click, DoubleClick } kind;
    int offset;
    double into = 0.5;
    Qt::KeyboardModifiers modifiers = {};
};

// An area the same gestures are made on: ours, or Qt's own editor beside it.
struct Gestured {
    QWidget* viewport;
    // Where the character at `offset` shows: its left edge and the next character's.
    std::function<std::pair<QRect, QRect>(int offset)> edges;
    std::function<std::pair<int, int>()> selection;  // anchor and caret
};

QPoint PointInto(const Gestured& area, const MouseStep& step) {
    auto [here, next] = area.edges(step.offset);
    const int right = next.y() == here.y() ? next.x() : here.x() + 8;
    return {here.x() + int(step.into * (right - here.x())), here.center().y()};
}

std::pair<int, int> Make(const Gestured& area, const std::vector<MouseStep>& steps) {
    for (const MouseStep& step : steps) {
        const QPoint at = PointInto(area, step);
        switch (step.kind) {
            case MouseStep::Press:
                QTest::mousePress(area.viewport, Qt::LeftButton, step.modifiers, at);
                break;
            case MouseStep::Move:
                QTest::mouseMove(area.viewport, at);
                break;
            case MouseStep::Release:
                QTest::mouseRelease(area.viewport, Qt::LeftButton, step.modifiers, at);
                break;
            case MouseStep::Click:
                QTest::mouseClick(area.viewport, Qt::LeftButton, step.modifiers, at);
                break;
            case MouseStep::DoubleClick:
                QTest::mouseDClick(area.viewport, Qt::LeftButton, step.modifiers, at);
                break;
        }
    }
    return area.selection();
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<MouseStep>)

class TextAreaMouseTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    void theMouseSelects() {
        Type(input_, {u"Hello world"_s, u"second line"_s});
        QTest::mousePress(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 0));
        QTest::mouseMove(input_->viewport(), PointOf(input_, 4));
        QTest::mouseRelease(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 4));
        QCOMPARE(input_->SelectedText(), u"Hell"_s);
        if (QApplication::clipboard()->supportsSelection()) {
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), u"Hell"_s);
        }

        QTest::mouseDClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 8));
        QCOMPARE(input_->SelectedText(), u"world"_s);
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 8));
        QCOMPARE(input_->SelectedText(), u"Hello world\n"_s);

        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 14));
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          PointOf(input_, 18));
        QCOMPARE(input_->SelectedText(), u"cond"_s);
    }

    // A click puts the caret before the character under it when it lands left of the
    // character's middle, and after it when right of it.
    void aClickGoesToTheNearerEdgeOfACharacter_data() {
        QTest::addColumn<int>("character");
        QTest::newRow("the first on a row") << 0;
        QTest::newRow("among others") << 3;
        QTest::newRow("the last of a line") << 6;
        QTest::newRow("on a wrapped row") << -1;
    }

    void aClickGoesToTheNearerEdgeOfACharacter() {
        QFETCH(int, character);
        Paste(input_, u"WMWMWMW\n"_s + u"MW "_s.repeated(60));
        const std::size_t at =
            character >= 0 ? std::size_t(character) : input_->RowStartsOfLine(1)[1] + 1;
        const int left = input_->CaretRectAt(at).x();
        const int width = input_->CaretRectAt(at + 1).x() - left;
        QVERIFY(width >= 8);
        const int y = input_->CaretRectAt(at).center().y();
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, QPoint(left + width / 4, y));
        QCOMPARE(input_->CaretPosition(), at);
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {},
                          QPoint(left + (3 * width) / 4, y));
        QCOMPARE(input_->CaretPosition(), at + 1);
    }

    // Dragging a selection out past the viewport's edge scrolls, the faster the further out the
    // pointer is.
    void dragScrollingSpeedsUpFurtherOut() {
        Paste(input_, NumberedLines(3000));
        QWidget* viewport = input_->viewport();
        const QPoint probe(viewport->width() / 2, viewport->height() / 2);
        const auto rowsScrolled = [&](int pixelsOut) {
            input_->Select(0, 0);
            const std::size_t before = LineOf(input_, input_->OffsetAt(probe));
            QTest::mousePress(viewport, Qt::LeftButton, {}, PointAt(input_, 2));
            const QPoint out(viewport->width() / 2, viewport->height() + pixelsOut);
            MoveHeld(viewport, out);
            QTest::qWait(600);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, out);
            return LineOf(input_, input_->OffsetAt(probe)) - before;
        };
        const std::size_t near = rowsScrolled(2);
        const std::size_t far = rowsScrolled(200);
        QVERIFY(near > 0);
        QVERIFY2(far > near, qPrintable(u"%1 rows near, %2 far"_s.arg(near).arg(far)));
    }

    // Dropped text goes where it drops. A list of files is refused as soon as it enters, though
    // it offers the files' names as text too, as file managers do; a link is its text.
    void aDropTakesTextAndOnlyText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("taken");
        const QUrl file = QUrl::fromLocalFile(u"/tmp/a file.txt"_s);
        QTest::newRow("text") << u"dropped"_s << QUrl() << true;
        QTest::newRow("a file list") << QString() << file << false;
        QTest::newRow("a file list with its names") << u"/tmp/a file.txt"_s << file << false;
        QTest::newRow("a link") << u"dropped"_s << QUrl(u"https://example.org/"_s) << true;
    }

    void aDropTakesTextAndOnlyText() {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QFETCH(bool, taken);
        Type(input_, {u"kept"_s});
        QMimeData data;
        if (!text.isEmpty()) data.setText(text);
        if (!url.isEmpty()) data.setUrls({url});
        const QPoint at = PointAt(input_, 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input_->viewport(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(input_->viewport(), &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(input_->PlainText(), taken ? u"ke"_s + text + u"pt"_s : u"kept"_s);
    }

    // A selection dragged elsewhere in its area moves there: it leaves its place once and
    // arrives once.
    void aDragMovesTheSelectionOnce_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<QString>("result");
        QTest::newRow("forwards") << 6 << 11 << 16 << u"alpha gammabeta "_s;
        QTest::newRow("backwards") << 11 << 16 << 0 << u"gammaalpha beta "_s;
        QTest::newRow("between words") << 0 << 6 << 11 << u"beta alpha gamma"_s;
    }

    void aDragMovesTheSelectionOnce() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, dropAt);
        QFETCH(QString, result);
        Type(input_, {u"alpha beta gamma"_s});
        input_->Select(std::size_t(from), std::size_t(to));
        QWidget* viewport = input_->viewport();
        QVERIFY(Drag(viewport, PointOf(input_, std::size_t(from + 1)), viewport,
                     PointAt(input_, std::size_t(dropAt))));
        QCOMPARE(input_->PlainText(), result);
    }

    // Into the other area too, a move leaves no copy behind.
    void aDragMovesTheSelectionIntoTheOtherArea() {
        Type(output_, {u"out"_s});
        Type(input_, {u"alpha beta gamma"_s});
        input_->Select(6, 11);
        QVERIFY(
            Drag(input_->viewport(), PointOf(input_, 7), output_->viewport(), PointAt(output_, 3)));
        QCOMPARE(input_->PlainText(), u"alpha gamma"_s);
        QCOMPARE(output_->PlainText(), u"outbeta "_s);
    }

    // A selection dropped onto itself, at either edge or inside, stays as it was.
    void aDropOntoItsOwnSelectionChangesNothing_data() {
        QTest::addColumn<int>("dropAt");
        QTest::newRow("at its start") << 6;
        QTest::newRow("inside") << 8;
        QTest::newRow("at its end") << 11;
    }

    void aDropOntoItsOwnSelectionChangesNothing() {
        QFETCH(int, dropAt);
        Type(input_, {u"alpha beta gamma"_s});
        input_->Select(6, 11);
        QWidget* viewport = input_->viewport();
        QVERIFY(Drag(viewport, PointOf(input_, 7), viewport, PointAt(input_, std::size_t(dropAt))));
        QCOMPARE(input_->PlainText(), u"alpha beta gamma"_s);
        QCOMPARE(input_->SelectedText(), u"beta "_s);
    }

    // Up to a megabyte a selection drags; a bigger one is not offered to drag at all, and the
    // press and the move select from where the press was to where the pointer went.
    void onlyASelectionUpToAMegabyteDrags_data() {
        QTest::addColumn<qsizetype>("selected");
        QTest::addColumn<bool>("drags");
        QTest::newRow("a megabyte") << qsizetype{1} * 1024 * 1024 << true;
        QTest::newRow("a code more") << qsizetype{1} * 1024 * 1024 + 1 << false;
    }

    void onlyASelectionUpToAMegabyteDrags() {
        QFETCH(qsizetype, selected);
        QFETCH(bool, drags);
        // Ten codes unselected before the selection, and a line break at its end.
        input_->Lines().Add(converter::Text(static_cast<std::size_t>(selected) + 9, 'x'));
        input_->setFocus();
        input_->Select(10, input_->Size());
        QWidget* viewport = input_->viewport();
        const QPoint press = PointOf(input_, input_->Size() - 5);
        QCOMPARE(Drag(viewport, press, viewport, std::nullopt), drags);
        if (drags) {
            QCOMPARE(input_->AnchorPosition(), std::size_t(10));
            QCOMPARE(input_->CaretPosition(), input_->Size());
        } else {
            const QPoint away = press + QPoint(0, QApplication::startDragDistance() + 1);
            QCOMPARE(input_->AnchorPosition(), input_->OffsetAt(press));
            QCOMPARE(input_->CaretPosition(), input_->OffsetAt(away));
        }
        QCOMPARE(input_->Size(), static_cast<std::size_t>(selected) + 10);
    }

    // Each gesture leaves the selection where Qt's own editor, beside the area with the same
    // text and font, leaves it; the offsets are those a review measured there. After a double
    // click a drag and a Shift+click go by whole words, to the nearer edge of the word under the
    // pointer and not past a blank; after a triple click by whole lines with their line breaks.
    void mouseGesturesSelectAsQtsEditorDoes_data() {
        QTest::addColumn<std::vector<MouseStep>>("steps");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        using enum MouseStep::Kind;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        // "alpha beta gamma delta" [22] "second line words here" [45] "third line"
        QTest::newRow("a drag after a double click")
            << std::vector<MouseStep>{{DoubleClick, 7}, {Move, 32, 0.75}, {Release, 32, 0.75}} << 6
            << 34;
        QTest::newRow("a drag after a double click, back into the word")
            << std::vector<MouseStep>{{DoubleClick, 7}, {Move, 32, 0.75}, {Move, 8}, {Release, 8}}
            << 6 << 10;
        QTest::newRow("a drag after a double click, leftwards")
            << std::vector<MouseStep>{{DoubleClick, 13}, {Move, 2, 0.25}, {Release, 2, 0.25}} << 16
            << 0;
        QTest::newRow("a drag after a double click, to the nearer edge")
            << std::vector<MouseStep>{{DoubleClick, 7}, {Move, 12, 0.25}, {Release, 12, 0.25}} << 6
            << 11;
        QTest::newRow("a drag after a double click, over a blank")
            << std::vector<MouseStep>{{DoubleClick, 7}, {Move, 14}, {Move, 16}, {Release, 16}} << 6
            << 16;
        QTest::newRow("a triple click")
            << std::vector<MouseStep>{{DoubleClick, 25}, {Release, 25}, {Click, 25}} << 23 << 46;
        QTest::newRow("a drag after a triple click") << std::vector<MouseStep>{{DoubleClick, 3},
                                                                               {Release, 3},
                                                                               {Press, 3},
                                                                               {Move, 27},
                                                                               {Release, 27}}
                                                     << 0 << 46;
        QTest::newRow("a drag after a triple click, to the last line")
            << std::vector<MouseStep>{{DoubleClick, 25},
                                      {Release, 25},
                                      {Press, 25},
                                      {Move, 48},
                                      {Release, 48}}
            << 23 << 56;
        QTest::newRow("a drag after a triple click, upwards")
            << std::vector<MouseStep>{{DoubleClick, 48},
                                      {Release, 48},
                                      {Press, 48},
                                      {Move, 25},
                                      {Release, 25}}
            << 56 << 23;
        QTest::newRow("Shift+click after a double click")
            << std::vector<MouseStep>{{DoubleClick, 7}, {Release, 7}, {Click, 32, 0.75, shift}} << 6
            << 34;
        QTest::newRow("Shift+click after a triple click")
            << std::vector<MouseStep>{{DoubleClick, 25},
                                      {Release, 25},
                                      {Click, 25},
                                      {Click, 3, 0.5, shift}}
            << 46 << 0;
        QTest::newRow("Shift+click after a click that ends selecting by words")
            << std::vector<MouseStep>{{DoubleClick, 7},
                                      {Release, 7},
                                      {Click, 37, 0.25},
                                      {Click, 43, 0.25, shift}}
            << 37 << 43;
    }
    void mouseGesturesSelectAsQtsEditorDoes() {
        QFETCH(std::vector<MouseStep>, steps);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        const QString text = u"alpha beta gamma delta\nsecond line words here\nthird line"_s;
        Paste(input_, text);
        input_->Select(0, 0);
        const Gestured ours{
            input_->viewport(),
            [&](int offset) {
                return std::pair(input_->CaretRectAt(std::size_t(offset)),
                                 input_->CaretRectAt(std::size_t(offset) + 1));
            },
            [&] { return std::pair(int(input_->AnchorPosition()), int(input_->CaretPosition())); }};
        QCOMPARE(Make(ours, steps), std::pair(anchor, caret));

        QPlainTextEdit qts;
        qts.setFont(input_->font());
        qts.resize(600, 200);
        qts.setPlainText(text);
        qts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&qts));
        const Gestured beside{
            qts.viewport(),
            [&](int offset) {
                QTextCursor cursor(qts.document());
                cursor.setPosition(offset);
                const QRect here = qts.cursorRect(cursor);
                cursor.setPosition(offset + 1);
                return std::pair(here, qts.cursorRect(cursor));
            },
            [&] { return std::pair(qts.textCursor().anchor(), qts.textCursor().position()); }};
        QCOMPARE(Make(beside, steps), std::pair(anchor, caret));
    }

    // A press inside a selection may start a drag of it; one at its end, where a click puts the
    // caret after it, starts a selection there instead.
    void aPressDragsOnlyFromInsideTheSelection_data() {
        QTest::addColumn<int>("pressAt");
        QTest::addColumn<bool>("drags");
        QTest::newRow("at its start") << 6 << true;
        QTest::newRow("inside") << 8 << true;
        QTest::newRow("at its end") << 10 << false;
        QTest::newRow("after it") << 12 << false;
    }
    void aPressDragsOnlyFromInsideTheSelection() {
        QFETCH(int, pressAt);
        QFETCH(bool, drags);
        Type(input_, {u"alpha beta gamma"_s});
        input_->Select(6, 10);
        const QPoint press = PointAt(input_, std::size_t(pressAt)) + QPoint(1, 0);
        QCOMPARE(input_->OffsetAt(press), std::size_t(pressAt));
        QWidget* viewport = input_->viewport();
        QCOMPARE(Drag(viewport, press, viewport, std::nullopt), drags);
        if (!drags) QCOMPARE(input_->AnchorPosition(), std::size_t(pressAt));
    }
};

CONVERTER_TEST_MAIN(TextAreaMouseTest)
#include "TextAreaMouseTest.moc"
