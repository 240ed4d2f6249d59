// What the text areas' window tests share: a window of their own for each test function (from
// Driving.h), keys, the points where codes show, the rows of a text, the pixels of a picture, a
// drag as a hand makes it, and ways to select, for tables of cases.

#ifndef CONVERTER_TESTS_TEXTAREAFIXTURE_H
#define CONVERTER_TESTS_TEXTAREAFIXTURE_H

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "CodePage.h"
#include "Driving.h"
#include "Main.h"
#include "Memo.h"
#include "TestMain.h"

using namespace Qt::Literals::StringLiterals;

// Something done to an area, for a table of cases.
using Action = void (*)(TMemo*);
Q_DECLARE_METATYPE(Action)

inline void Key(TMemo* memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(memo, key, modifiers);
}

// The centre of the character at `offset`, in the viewport's coordinates.
inline QPoint PointOf(TMemo* memo, std::size_t offset) {
    const QRect here = memo->CaretRectAt(offset);
    const QRect next = memo->CaretRectAt(offset + 1);
    return QPoint((here.x() + next.x()) / 2, here.center().y());
}

// A point that stands for offset `offset`: on the caret's place there, at most a pixel into the
// character before it, so nearer to its right edge than to its middle.
inline QPoint PointAt(TMemo* memo, std::size_t offset) {
    const QRect caret = memo->CaretRectAt(offset);
    return QPoint(caret.x(), caret.center().y());
}

inline std::size_t LineOf(TMemo* memo, std::size_t offset) {
    return static_cast<std::size_t>(memo->Text(0, offset).count(u'\n'));
}

// A text of `count` lines, each short enough for a row of its own: "line 0", "line 1", ...
inline QString NumberedLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"line %1"_s.arg(i);
    return lines.join(u'\n');
}

// How many rows the viewport shows whole, counted down from the row that starts at `top`, of a
// text whose rows start at `rowStarts`.
inline int RowsInSight(TMemo* memo, const std::vector<std::size_t>& rowStarts, std::size_t top) {
    int rows = 0;
    for (const std::size_t start : rowStarts) {
        if (start < top) continue;
        if (memo->CaretRectAt(start).bottom() >= memo->viewport()->height()) break;
        ++rows;
    }
    return rows;
}

// The starts of every row of the area's text, line after line.
inline std::vector<std::size_t> AllRowStarts(TMemo* memo) {
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < memo->Lines().Count(); ++line) {
        const std::vector<std::size_t> rows = memo->RowStartsOfLine(line);
        starts.insert(starts.end(), rows.begin(), rows.end());
    }
    return starts;
}

inline QRgb PixelAt(const QImage& image, QPoint point) { return image.pixel(point) & 0xffffff; }

inline QRgb Rgb(TMemo* memo, QPalette::ColorRole role) {
    return memo->palette().color(role).rgb() & 0xffffff;
}

// Moves the real pointer too, for what reads where the pointer is rather than where the last
// move said it was.
inline void MoveHeld(QWidget* widget, QPoint point) {
    QCursor::setPos(widget->mapToGlobal(point));
    QTest::mouseMove(widget, point);
}

// Presses the left button at `from` over `source` and moves it past the drag distance, as a hand
// starts a drag. If a drag starts, its own loop then takes the move to `to` over `target` and
// the release there, or Escape where `to` is null. Returns whether a drag ran.
inline bool Drag(QWidget* source, QPoint from, QWidget* target, std::optional<QPoint> to) {
    bool ran = false;
    QTimer inDrag;
    inDrag.setSingleShot(true);
    QObject::connect(&inDrag, &QTimer::timeout, [&] {
        ran = true;
        if (!to) return QTest::keyClick(source, Qt::Key_Escape);
        QTest::mouseMove(target, *to);
        QTest::mouseMove(target, *to + QPoint(0, 1));
        QTest::mouseMove(target, *to);
        QTest::mouseRelease(target, Qt::LeftButton, {}, *to);
    });
    inDrag.start(0);
    QTest::mousePress(source, Qt::LeftButton, {}, from);
    const QPoint away = from + QPoint(0, QApplication::startDragDistance() + 1);
    QTest::mouseMove(source, away);
    inDrag.stop();
    if (!ran || !to) QTest::mouseRelease(source, Qt::LeftButton, {}, away);
    return ran;
}

// Rows of ways to select part of a text of two lines typed, the caret at its end.
inline void AddSelectingRows() {
    QTest::addColumn<Action>("select");
    QTest::newRow("shift+left") << +[](TMemo* memo) {
        Key(memo, Qt::Key_Left, Qt::ShiftModifier);
        Key(memo, Qt::Key_Left, Qt::ShiftModifier);
    };
    QTest::newRow("shift+home") << +[](TMemo* memo) { Key(memo, Qt::Key_Home, Qt::ShiftModifier); };
    QTest::newRow("shift+up") << +[](TMemo* memo) { Key(memo, Qt::Key_Up, Qt::ShiftModifier); };
    QTest::newRow("ctrl+a") << +[](TMemo* memo) { Key(memo, Qt::Key_A, Qt::ControlModifier); };
    QTest::newRow("mouse drag") << +[](TMemo* memo) {
        QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, PointAt(memo, 1));
        QTest::mouseMove(memo->viewport(), PointAt(memo, 4));
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, PointAt(memo, 4));
    };
    QTest::newRow("double click") << +[](TMemo* memo) {
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, PointOf(memo, 2));
    };
    QTest::newRow("triple click") << +[](TMemo* memo) {
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, PointOf(memo, 2));
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, PointOf(memo, 2));
    };
    QTest::newRow("shift+click") << +[](TMemo* memo) {
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::ShiftModifier, PointAt(memo, 3));
    };
}

#endif  // CONVERTER_TESTS_TEXTAREAFIXTURE_H
