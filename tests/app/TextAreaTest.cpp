// The text areas as an editor: selecting, copying and pasting, undo, wrapping and moving over
// rows, scrolling, dragging and dropping, the codes that have no glyph, input methods, assistive
// technology and big texts, driven with real events on a real X server.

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

namespace {

void Key(TMemo* memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(memo, key, modifiers);
}

// The centre of the character at `offset`, in the viewport's coordinates.
QPoint PointOf(TMemo* memo, std::size_t offset) {
    const QRect here = memo->CaretRectAt(offset);
    const QRect next = memo->CaretRectAt(offset + 1);
    return QPoint((here.x() + next.x()) / 2, here.center().y());
}

// A point that stands for offset `offset`: on the caret's place there, at most a pixel into the
// character before it, so nearer to its right edge than to its middle.
QPoint PointAt(TMemo* memo, std::size_t offset) {
    const QRect caret = memo->CaretRectAt(offset);
    return QPoint(caret.x(), caret.center().y());
}

std::size_t LineOf(TMemo* memo, std::size_t offset) {
    return static_cast<std::size_t>(memo->Text(0, offset).count(u'\n'));
}

// A text of `count` lines, each short enough for a row of its own: "line 0", "line 1", ...
QString NumberedLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"line %1"_s.arg(i);
    return lines.join(u'\n');
}

// How many rows the viewport shows whole, counted down from the row that starts at `top`, of a
// text whose rows start at `rowStarts`.
int RowsInSight(TMemo* memo, const std::vector<std::size_t>& rowStarts, std::size_t top) {
    int rows = 0;
    for (const std::size_t start : rowStarts) {
        if (start < top) continue;
        if (memo->CaretRectAt(start).bottom() >= memo->viewport()->height()) break;
        ++rows;
    }
    return rows;
}

// The starts of every row of the area's text, line after line.
std::vector<std::size_t> AllRowStarts(TMemo* memo) {
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < memo->Lines().Count(); ++line) {
        const std::vector<std::size_t> rows = memo->RowStartsOfLine(line);
        starts.insert(starts.end(), rows.begin(), rows.end());
    }
    return starts;
}

QRgb PixelAt(const QImage& image, QPoint point) { return image.pixel(point) & 0xffffff; }

QRgb Rgb(TMemo* memo, QPalette::ColorRole role) {
    return memo->palette().color(role).rgb() & 0xffffff;
}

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

// Moves the real pointer too, for what reads where the pointer is rather than where the last
// move said it was.
void MoveHeld(QWidget* widget, QPoint point) {
    QCursor::setPos(widget->mapToGlobal(point));
    QTest::mouseMove(widget, point);
}

// Presses the left button at `from` over `source` and moves it past the drag distance, as a hand
// starts a drag. If a drag starts, its own loop then takes the move to `to` over `target` and
// the release there, or Escape where `to` is null. Returns whether a drag ran.
bool Drag(QWidget* source, QPoint from, QWidget* target, std::optional<QPoint> to) {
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

// What the areas tell assistive technology while one of these lives, heard as it hears it.
// Qt tells nothing until a screen reader has switched accessibility on through the desktop's
// accessibility bus; like Qt's own tests, this switches it on directly.
class AccessibleEvents {
public:
    struct Told {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QObject* object = nullptr;
        int position = -1;
        QString removed;
        QString inserted;
        int selectionStart = -1;
        int selectionEnd = -1;
    };

    AccessibleEvents() {
        hearing_ = this;
        previous_ = QAccessible::installUpdateHandler(&Hear);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~AccessibleEvents() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        hearing_ = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    bool IsActive() const { return QAccessible::isActive(); }
    void Forget() { told_.clear(); }
    std::vector<Told> Of(const QObject* object, QAccessible::Event type) const {
        std::vector<Told> told;
        for (const Told& event : told_) {
            if (event.object == object && event.type == type) told.push_back(event);
        }
        return told;
    }
    // The text changes told about `object`, in order.
    std::vector<Told> TextChangesOf(const QObject* object) const {
        std::vector<Told> told;
        for (const Told& event : told_) {
            if (event.object == object && (event.type == QAccessible::TextInserted ||
                                           event.type == QAccessible::TextRemoved ||
                                           event.type == QAccessible::TextUpdated)) {
                told.push_back(event);
            }
        }
        return told;
    }

private:
    static void Hear(QAccessibleEvent* event) {
        Told told;
        told.type = event->type();
        told.object = event->object();
        if (auto* inserted = dynamic_cast<QAccessibleTextInsertEvent*>(event)) {
            told.position = inserted->changePosition();
            told.inserted = inserted->textInserted();
        } else if (auto* removed = dynamic_cast<QAccessibleTextRemoveEvent*>(event)) {
            told.position = removed->changePosition();
            told.removed = removed->textRemoved();
        } else if (auto* updated = dynamic_cast<QAccessibleTextUpdateEvent*>(event)) {
            told.position = updated->changePosition();
            told.removed = updated->textRemoved();
            told.inserted = updated->textInserted();
        } else if (auto* selected = dynamic_cast<QAccessibleTextSelectionEvent*>(event)) {
            told.selectionStart = selected->selectionStart();
            told.selectionEnd = selected->selectionEnd();
        }
        hearing_->told_.push_back(std::move(told));
    }

    static inline AccessibleEvents* hearing_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<Told> told_;
};

// Applies a told change to assistive technology's copy of the text; false where the change
// cannot be followed: its removed text is not what stands there, or it came without its text.
bool Follow(QString& text, const AccessibleEvents::Told& change) {
    if (change.position < 0 || change.position > text.size()) return false;
    if (text.mid(change.position, change.removed.size()) != change.removed) return false;
    text.replace(change.position, change.removed.size(), change.inserted);
    return true;
}

// Rows of ways to select part of a text of two lines typed, the caret at its end.
void AddSelectingRows() {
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

}  // namespace

class TextAreaTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // ---- Selecting, copying, cutting and pasting ----

    void keysSelectCutCopyAndPaste() {
        Type(input_, {u"Hello world"_s});
        Key(input_, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input_->SelectedText(), u"world"_s);
        Key(input_, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"world"_s);
        QCOMPARE(input_->PlainText(), u"Hello "_s);

        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"worldHello "_s);

        Key(input_, Qt::Key_Home, Qt::ShiftModifier);
        Key(input_, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"world"_s);
        Key(input_, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"Hello "_s);
        Key(input_, Qt::Key_End, Qt::ControlModifier);
        Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"Hello world"_s);
    }

    // A copy keeps every character as the area shows it, each line break "\n".
    void copyGivesTheExactCharacters() {
        Paste(input_, u"a\u00a0b\r\nc\rd\ne\u2028f\u2029g"_s);
        QCOMPARE(input_->Lines().Count(), std::size_t(6));
        QCOMPARE(Copy(input_), u"a\u00a0b\nc\nd\ne\nf\ng"_s);
    }

    void pastingWhatIsNoTextInsertsNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("ctrl+v") << 0;
        QTest::newRow("shift+insert") << 1;
        QTest::newRow("middle click") << 2;
    }
    void pastingWhatIsNoTextInsertsNothing() {
        QFETCH(int, way);
        Type(input_, {u"kept"_s});
        const auto paste = [&] {
            if (way == 0) Key(input_, Qt::Key_V, Qt::ControlModifier);
            if (way == 1) Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
            if (way == 2) QTest::mouseClick(input_->viewport(), Qt::MiddleButton);
        };
        // Nobody owns the clipboard or the selection.
        QApplication::clipboard()->clear(QClipboard::Clipboard);
        QApplication::clipboard()->clear(QClipboard::Selection);
        paste();
        QCOMPARE(input_->PlainText(), u"kept"_s);
        // Only other formats.
        for (auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            auto* data = new QMimeData;
            data->setData(u"application/octet-stream"_s, "\x01\x02");
            QApplication::clipboard()->setMimeData(data, mode);
        }
        paste();
        QCOMPARE(input_->PlainText(), u"kept"_s);
    }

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

    void theContextMenuOffersTheEdits() {
        Type(input_, {u"menu"_s});
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) texts << action->text();
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == u"Select All"_s) action->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                input_->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(input_->viewport(), &event);
        QCOMPARE(texts, (QStringList{u"&Undo"_s, u"&Redo"_s, u"Cu&t"_s, u"&Copy"_s, u"&Paste"_s,
                                     u"Delete"_s, u"Select All"_s}));
        QCOMPARE(input_->SelectedText(), u"menu"_s);
    }

    // Left and Right with a selection leave it at its edge, as every editor does.
    void leftAndRightStopAtTheSelectionsEdge() {
        Type(input_, {u"abcdefgh"_s});
        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_Right);
        Key(input_, Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            Key(input_, Qt::Key_Right, Qt::ShiftModifier);
        Key(input_, Qt::Key_Right);
        Type(input_, {u"X"_s});
        QCOMPARE(input_->PlainText(), u"abcdeXfgh"_s);

        Key(input_, Qt::Key_Left, Qt::ShiftModifier);
        Key(input_, Qt::Key_Left, Qt::ShiftModifier);
        Key(input_, Qt::Key_Left);
        QCOMPARE(input_->CaretPosition(), std::size_t(4));
        QCOMPARE(input_->AnchorPosition(), std::size_t(4));

        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_Left);
        QCOMPARE(input_->CaretPosition(), std::size_t(0));
        QVERIFY(input_->SelectedText().isEmpty());
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_Right);
        QCOMPARE(input_->CaretPosition(), input_->Size());
        QVERIFY(input_->SelectedText().isEmpty());
    }

    // A middle click pastes the primary selection where it clicks, beside the area's own
    // selection or inside it, and never over it.
    void aMiddleClickPastesWhereItClicks_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("result");
        QTest::newRow("just before the selection") << 6 << u"alpha XYZbeta gamma"_s;
        QTest::newRow("inside the selection") << 8 << u"alpha beXYZta gamma"_s;
        QTest::newRow("just after the selection") << 10 << u"alpha betaXYZ gamma"_s;
    }
    void aMiddleClickPastesWhereItClicks() {
        QFETCH(int, at);
        QFETCH(QString, result);
        QVERIFY(QApplication::clipboard()->supportsSelection());
        Type(input_, {u"alpha beta gamma"_s});
        QTest::mouseDClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 7));
        QCOMPARE(input_->SelectedText(), u"beta"_s);
        QApplication::clipboard()->setText(u"XYZ"_s, QClipboard::Selection);
        QTest::mouseClick(input_->viewport(), Qt::MiddleButton, {}, PointAt(input_, at));
        QCOMPARE(input_->PlainText(), result);
    }

    // Whatever selects, the primary selection then holds the selected text, so that a middle
    // click elsewhere pastes what is seen selected.
    void everySelectionReachesThePrimarySelection_data() { AddSelectingRows(); }
    void everySelectionReachesThePrimarySelection() {
        QFETCH(Action, select);
        QVERIFY(QApplication::clipboard()->supportsSelection());
        Type(input_, {u"first line"_s, u"second line"_s});
        QApplication::clipboard()->setText(u"stale"_s, QClipboard::Selection);
        select(input_);
        QVERIFY(!input_->SelectedText().isEmpty());
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), input_->SelectedText());
    }

    // A file list comes with its files' addresses, which Qt offers as text too; they are no text
    // the user copied, so neither a paste nor a drop takes them.
    void pastingAFileListInsertsNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("ctrl+v") << 0;
        QTest::newRow("shift+insert") << 1;
        QTest::newRow("middle click") << 2;
    }
    void pastingAFileListInsertsNothing() {
        QFETCH(int, way);
        Type(input_, {u"kept"_s});
        for (auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            auto* files = new QMimeData;
            files->setUrls({QUrl::fromLocalFile(u"/tmp/a file.txt"_s)});
            QApplication::clipboard()->setMimeData(files, mode);
        }
        if (way == 0) Key(input_, Qt::Key_V, Qt::ControlModifier);
        if (way == 1) Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
        if (way == 2) QTest::mouseClick(input_->viewport(), Qt::MiddleButton);
        QCOMPARE(input_->PlainText(), u"kept"_s);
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

    // ---- Undo and redo ----

    void typingIsUndoneWordByWord() {
        Type(input_, {u"one two"_s});
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one "_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), QString());
        Key(input_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one "_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"one two"_s);

        Key(input_, Qt::Key_Backspace);
        Key(input_, Qt::Key_Backspace);
        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_Delete);
        QCOMPARE(input_->PlainText(), u"ne t"_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one t"_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one two"_s);
    }

    // A paste over all of an area's text takes the pasted codes as they are; undo gives the
    // replaced text back and redo the pasted one.
    void aPasteOverEverythingIsUndoneAsOneStep() {
        Type(input_, {u"line one"_s, u"line two"_s});
        QApplication::clipboard()->setText(u"pasted\r\nover"_s);
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"pasted\nover"_s);
        QCOMPARE(input_->Lines().Count(), std::size_t(2));
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"line one\nline two"_s);
        Key(input_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"pasted\nover"_s);
        Type(input_, {u"!"_s});
        QCOMPARE(input_->PlainText(), u"pasted\nover!"_s);
    }

    void aPressIsUndoneAsOneStep() {
        Type(input_, {u"Hi"_s});
        Press(*window_, u"ASCII >> HEX"_s);
        Type(output_, {u"typed"_s});
        const QString before = output_->PlainText();
        Press(*window_, u"ASCII >> BINARY"_s);
        QCOMPARE(output_->PlainText(), u"01001000 01101001\n"_s);
        output_->setFocus();
        Key(output_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), before);
        Key(output_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), u"01001000 01101001\n"_s);
        // Undoing past the presses empties the area as it started.
        for (int i = 0; i < 4; ++i)
            Key(output_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), QString());
        QCOMPARE(input_->PlainText(), u"Hi"_s);
    }

    // Undo walks back through what the area held, a Clear with the Add after it one step, and
    // redo walks forward again; `history` is the text after each step, the oldest first.
    void clearAndAddAreUndoneAsOneStep_data() {
        QTest::addColumn<Action>("edit");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("a clear alone") << +[](TMemo* memo) {
            Paste(memo, u"abc"_s);
            memo->Clear();
        } << QStringList{u""_s, u"abc"_s, u""_s};
        QTest::newRow("a press into an empty area") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"result\n"_s};
        QTest::newRow("a press over pasted lines") << +[](TMemo* memo) {
            Paste(memo, u"ab\ncd"_s);
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"ab\ncd"_s, u"result\n"_s};
        QTest::newRow("two presses") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("first");
            memo->Clear();
            memo->Lines().Add("second");
        } << QStringList{u""_s, u"first\n"_s, u"second\n"_s};
        QTest::newRow("a press over a paste over everything") << +[](TMemo* memo) {
            Paste(memo, u"p1\np2"_s);
            Key(memo, Qt::Key_A, Qt::ControlModifier);
            Paste(memo, u"over"_s);
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"p1\np2"_s, u"over"_s, u"result\n"_s};
        QTest::newRow("typing after a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
            Key(memo, Qt::Key_End, Qt::ControlModifier);
            Type(memo, {u"!"_s});
        } << QStringList{u""_s, u"result\n"_s, u"result\n!"_s};
    }
    void clearAndAddAreUndoneAsOneStep() {
        QFETCH(Action, edit);
        QFETCH(QStringList, history);
        output_->setFocus();
        edit(output_);
        QCOMPARE(output_->PlainText(), history.back());
        for (qsizetype step = history.size() - 2; step >= 0; --step) {
            QVERIFY(output_->CanUndo());
            Key(output_, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(output_->PlainText(), history[step]);
        }
        QVERIFY(!output_->CanUndo());
        for (qsizetype step = 1; step < history.size(); ++step) {
            QVERIFY(output_->CanRedo());
            Key(output_, Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(output_->PlainText(), history[step]);
        }
        QVERIFY(!output_->CanRedo());
    }

    // Undo keeps up to 64 MiB of replaced codes: a step that would take more is not kept, and
    // older steps go as newer ones need their room.
    void undoKeepsAtMost64MiB_data() {
        QTest::addColumn<qsizetype>("held");
        QTest::addColumn<bool>("kept");
        QTest::newRow("64 MiB") << qsizetype{64} * 1024 * 1024 << true;
        QTest::newRow("a code more") << qsizetype{64} * 1024 * 1024 + 1 << false;
    }
    void undoKeepsAtMost64MiB() {
        QFETCH(qsizetype, held);
        QFETCH(bool, kept);
        // Add puts a line break after the codes.
        output_->Lines().Add(converter::Text(static_cast<std::size_t>(held - 1), 'a'));
        QCOMPARE(output_->Size(), static_cast<std::size_t>(held));
        output_->Clear();
        output_->Lines().Add("after");
        output_->Undo();
        if (kept) {
            QCOMPARE(output_->Size(), static_cast<std::size_t>(held));
        } else {
            QCOMPARE(output_->PlainText(), u"after\n"_s);
        }
    }

    void theOldestStepsGoFirstWhenUndoRunsOutOfRoom() {
        const std::size_t big = std::size_t{40} << 20;
        output_->Lines().Add(converter::Text(big, 'a'));
        output_->Clear();
        output_->Lines().Add(converter::Text(big, 'b'));
        // The 40 MiB of b's that this step keeps leave no room for the 40 MiB of a's.
        output_->Clear();
        output_->Lines().Add("after");
        output_->Undo();
        QCOMPARE(output_->Text(0, 1), u"b"_s);
        QCOMPARE(output_->Size(), big + 1);
        output_->Undo();
        QCOMPARE(output_->Text(0, 1), u"b"_s);
        output_->Redo();
        QCOMPARE(output_->PlainText(), u"after\n"_s);
    }

    // ---- Wrapping ----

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

    // End stays on the caret's row. On a row that breaks after blanks it stops before the last
    // of them, as Qt's own editors do, where the caret still shows on the row; on the last row
    // of a line it goes to the line's end.
    void endStaysOnItsRow_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("row");
        QTest::newRow("a row broken after a blank") << u"wrap me "_s.repeated(40) << 0;
        QTest::newRow("a later row") << u"wrap me "_s.repeated(40) << 2;
        QTest::newRow("a row broken after several blanks") << u"wrap me   "_s.repeated(30) << 1;
        QTest::newRow("a row broken after a tab") << u"wrap\tme\t"_s.repeated(30) << 0;
        QTest::newRow("the last row") << u"wrap me "_s.repeated(40) + u"end"_s << -1;
    }
    void endStaysOnItsRow() {
        QFETCH(QString, line);
        QFETCH(int, row);
        Paste(input_, line);
        const std::vector<std::size_t> starts = input_->RowStartsOfLine(0);
        QVERIFY(starts.size() > 3);
        const std::size_t start = row < 0 ? starts.back() : starts[static_cast<std::size_t>(row)];
        const std::size_t end =
            row < 0 ? input_->Size() : starts[static_cast<std::size_t>(row) + 1] - 1;
        input_->Select(start + 1, start + 1);
        Key(input_, Qt::Key_End);
        QCOMPARE(input_->CaretPosition(), end);
        QCOMPARE(input_->CaretRectAt(input_->CaretPosition()).y(), input_->CaretRectAt(start).y());
        Key(input_, Qt::Key_Home);
        QCOMPARE(input_->CaretPosition(), start);
    }

    // A row broken inside a word ends on the word's codes, and End goes past the last of them:
    // to the next row's start, shown at the end of this row.
    void endReachesTheEndOfARowBrokenInsideAWord() {
        Paste(input_, u"m"_s.repeated(300));
        const std::vector<std::size_t> starts = input_->RowStartsOfLine(0);
        QVERIFY(starts.size() > 3);
        for (std::size_t row = 0; row + 1 < starts.size(); ++row) {
            input_->Select(starts[row] + 1, starts[row] + 1);
            Key(input_, Qt::Key_End);
            QCOMPARE(input_->CaretPosition(), starts[row + 1]);
            const QRect caret = input_->CaretRectAt(input_->CaretPosition());
            QCOMPARE(caret.y(), input_->CaretRectAt(starts[row]).y());
            QVERIFY(caret.x() > input_->CaretRectAt(starts[row + 1] - 1).x());
            // Again, End stays where it is rather than go on to the next row's end.
            Key(input_, Qt::Key_End);
            QCOMPARE(input_->CaretPosition(), starts[row + 1]);
            Key(input_, Qt::Key_Home);
            Key(input_, Qt::Key_End, Qt::ShiftModifier);
            QCOMPARE(input_->SelectedText(), input_->Text(starts[row], starts[row + 1]));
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

    // Page Down and Page Up move the caret a viewport's rows less one, and the text with it, so
    // that the row that was last in sight is the first: the caret stays where it shows.
    void pageKeysMoveAViewportLessARow_data() {
        QTest::addColumn<int>("fromLine");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("page down from the first row")
            << 0 << Qt::Key_PageDown << Qt::KeyboardModifiers();
        QTest::newRow("page down from a lower row")
            << 3 << Qt::Key_PageDown << Qt::KeyboardModifiers();
        QTest::newRow("shift+page down")
            << 2 << Qt::Key_PageDown << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("page up") << -1 << Qt::Key_PageUp << Qt::KeyboardModifiers();
        QTest::newRow("shift+page up")
            << -1 << Qt::Key_PageUp << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }
    void pageKeysMoveAViewportLessARow() {
        QFETCH(int, fromLine);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Paste(input_, NumberedLines(100));
        const std::vector<std::size_t> starts = AllRowStarts(input_);
        input_->Select(2, 2);
        const int page = RowsInSight(input_, starts, 0) - 1;
        QVERIFY(page > 2);
        if (key == Qt::Key_PageUp) {
            // Down to a row in the middle of the viewport, the text scrolled by two pages.
            for (int i = 0; i < 2; ++i)
                Key(input_, Qt::Key_PageDown);
            Key(input_, Qt::Key_Down);
            fromLine = int(LineOf(input_, input_->CaretPosition()));
        } else {
            input_->Select(starts[std::size_t(fromLine)] + 2, starts[std::size_t(fromLine)] + 2);
        }
        const std::size_t from = input_->CaretPosition();
        const QRect before = input_->CaretRectAt(from);
        Key(input_, key, modifiers);
        const int toLine = fromLine + (key == Qt::Key_PageDown ? page : -page);
        QCOMPARE(input_->CaretPosition(), starts[std::size_t(toLine)] + 2);
        QCOMPARE(input_->CaretRectAt(input_->CaretPosition()), before);
        QCOMPARE(input_->AnchorPosition(),
                 modifiers.testFlag(Qt::ShiftModifier) ? from : input_->CaretPosition());
    }

    // Short of a page from the end, Page Down goes to the last row, and the text scrolls no
    // further than to show it at the bottom.
    void pageDownStopsAtTheLastRow() {
        Paste(input_, NumberedLines(12));
        const std::vector<std::size_t> starts = AllRowStarts(input_);
        input_->Select(2, 2);
        const int top = input_->CaretRectAt(0).y();
        const int inSight = RowsInSight(input_, starts, 0);
        QVERIFY(inSight < 12 && inSight > 3);
        Key(input_, Qt::Key_PageDown);
        Key(input_, Qt::Key_PageDown);
        QCOMPARE(input_->CaretPosition(), starts.back() + 2);
        QCOMPARE(input_->CaretRectAt(starts[starts.size() - std::size_t(inSight)]).y(), top);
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

    // ---- Scrolling ----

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

    // ---- Dragging and dropping ----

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

    // ---- Codes that have no glyph, typed and pasted ----

    void controlCharactersReadAsTheirOwnCodes() {
        Paste(input_, u"A\u001bB\u007f\u0001\u000c\u0000"_s);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u000b"_s, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u241b"_s, Qt::NoModifier);
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), u"0x41 0x1B 0x42 0x7F 0x01 0x0C 0x00 0x0B 0x1B\n"_s);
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

    // ---- Input methods and assistive technology ----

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

    // Assistive technology reads around an offset by character, by word, by row as the area
    // shows it ("line") and by line as typed ("paragraph").
    void assistiveTechnologyReadsAroundAnOffset_data() {
        QTest::addColumn<int>("boundary");
        QTest::newRow("character") << int(QAccessible::CharBoundary);
        QTest::newRow("word") << int(QAccessible::WordBoundary);
        QTest::newRow("row") << int(QAccessible::LineBoundary);
        QTest::newRow("line as typed") << int(QAccessible::ParagraphBoundary);
    }
    void assistiveTechnologyReadsAroundAnOffset() {
        QFETCH(int, boundary);
        const QString line = u"alpha beta gamma "_s.repeated(20);
        Paste(input_, line + u"\nlast"_s);
        const std::vector<std::size_t> rows = input_->RowStartsOfLine(0);
        QVERIFY(rows.size() > 3);
        // The second row, and the second code of its second word.
        const int rowStart = int(rows[1]);
        const int rowEnd = int(rows[2]);
        const QString shown = input_->PlainText();
        const int at = int(shown.indexOf(u' ', rowStart)) + 2;
        int wordStart = at;
        int wordEnd = at;
        while (wordStart > 0 && shown[wordStart - 1].isLetter())
            --wordStart;
        while (shown[wordEnd].isLetter())
            ++wordEnd;
        const std::map<int, std::pair<int, int>> expected = {
            {QAccessible::CharBoundary, {at, at + 1}},
            {QAccessible::WordBoundary, {wordStart, wordEnd}},
            {QAccessible::LineBoundary, {rowStart, rowEnd}},
            {QAccessible::ParagraphBoundary, {0, int(line.size()) + 1}},
        };
        const auto [from, to] = expected.at(boundary);
        QVERIFY(shown[at].isLetter());
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(input_)->textInterface();
        const auto kind = QAccessible::TextBoundaryType(boundary);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(at, kind, &start, &end), shown.mid(from, to - from));
        QCOMPARE(std::pair(start, end), std::pair(from, to));
        // The stretch after it starts where it ends, and the one before it ends where it starts.
        text->textAfterOffset(at, kind, &start, &end);
        QCOMPARE(start, to);
        text->textBeforeOffset(at, kind, &start, &end);
        QCOMPARE(end, from);
    }

    void assistiveTechnologyReadsAndEditsTheText() {
        QAccessibleInterface* area = QAccessible::queryAccessibleInterface(input_);
        QVERIFY(area);
        QCOMPARE(area->text(QAccessible::Name), u"input text"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(output_)->text(QAccessible::Name),
                 u"output text"_s);
        QAccessibleTextInterface* text = area->textInterface();
        QAccessibleEditableTextInterface* editable = area->editableTextInterface();
        QVERIFY(text && editable);

        Type(input_, {u"Hello"_s, u"world"_s});
        QCOMPARE(text->characterCount(), 11);
        QCOMPARE(text->text(3, 8), u"lo\nwo"_s);
        QCOMPARE(text->cursorPosition(), 11);
        text->setSelection(0, 6, 11);
        QCOMPARE(input_->SelectedText(), u"world"_s);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(6, 11));
        editable->replaceText(0, 5, u"Hi😀"_s);
        QCOMPARE(input_->PlainText(), u"Hi?\nworld"_s);
        editable->deleteText(3, 4);
        QCOMPARE(input_->PlainText(), u"Hi?world"_s);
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

    // The rectangle assistive technology reads for a character covers exactly it, in the
    // screen's coordinates, and a point in it reads back as its offset.
    void anAccessibleCharacterRectangleCoversItsCharacter_data() {
        QTest::addColumn<int>("offset");
        QTest::newRow("the first") << 0;
        QTest::newRow("a wide one") << 5;
        QTest::newRow("a narrow one") << 14;
        QTest::newRow("the last of a line") << 15;
        QTest::newRow("on the next line") << 19;
        QTest::newRow("on a wrapped row") << -1;
    }
    void anAccessibleCharacterRectangleCoversItsCharacter() {
        QFETCH(int, offset);
        Paste(input_, u"Wide W, thin il.\nsecond line\n"_s + u"wrap me "_s.repeated(30));
        input_->Select(0, 0);
        const std::size_t at =
            offset >= 0 ? std::size_t(offset) : input_->RowStartsOfLine(2)[1] + 2;
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(input_)->textInterface();
        const QRect here = input_->CaretRectAt(at);
        const QRect next = input_->CaretRectAt(at + 1);
        QCOMPARE(next.y(), here.y());
        const QRect expected(input_->viewport()->mapToGlobal(here.topLeft()),
                             QSize(next.x() - here.x(), here.height()));
        QCOMPARE(text->characterRect(int(at)), expected);
        QCOMPARE(text->offsetAtPoint(expected.topLeft() +
                                     QPoint(expected.width() / 4, expected.height() / 2)),
                 int(at));
    }

    // Assistive technology keeps a copy of the text from what it is told: every edit, undo and
    // redo among them, tells it exactly what went and what came, and where.
    void assistiveTechnologyIsToldEveryEdit_data() {
        QTest::addColumn<Action>("before");
        QTest::addColumn<Action>("edit");
        const Action nothing = [](TMemo*) {};
        QTest::newRow("typing") << nothing << +[](TMemo* memo) { Type(memo, {u"!"_s}); };
        QTest::newRow("backspace") << nothing << +[](TMemo* memo) { Key(memo, Qt::Key_Backspace); };
        QTest::newRow("delete") << +[](TMemo* memo) { memo->Select(3, 3); }
                                << +[](TMemo* memo) { Key(memo, Qt::Key_Delete); };
        QTest::newRow("deleting a selection") << +[](TMemo* memo) { memo->Select(2, 7); }
                                              << +[](TMemo* memo) { Key(memo, Qt::Key_Delete); };
        QTest::newRow("typing over a selection") << +[](TMemo* memo) { memo->Select(7, 2); }
                                                 << +[](TMemo* memo) { Type(memo, {u"X"_s}); };
        QTest::newRow("a paste over a selection") << +[](TMemo* memo) {
            memo->Select(6, 11);
            QApplication::clipboard()->setText(u"there\nfriend"_s);
        } << +[](TMemo* memo) { Key(memo, Qt::Key_V, Qt::ControlModifier); };
        QTest::newRow("a cut") << +[](TMemo* memo) { memo->Select(0, 6); }
                               << +[](TMemo* memo) { Key(memo, Qt::Key_X, Qt::ControlModifier); };
        QTest::newRow("an input method's replacement") << nothing << +[](TMemo* memo) {
            QInputMethodEvent commit;
            commit.setCommitString(u"X"_s, -3, 2);
            QApplication::sendEvent(memo, &commit);
        };
        QTest::newRow("a press") << nothing << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        };
        QTest::newRow("an accessible replacement") << nothing << +[](TMemo* memo) {
            QAccessible::queryAccessibleInterface(memo)->editableTextInterface()->replaceText(
                2, 5, u"XY"_s);
        };
        QTest::newRow("undoing typing")
            << +[](TMemo* memo) { Type(memo, {u" ab"_s}); } << +[](TMemo* memo) { memo->Undo(); };
        QTest::newRow("redoing typing") << +[](TMemo* memo) {
            Type(memo, {u" ab"_s});
            memo->Undo();
        } << +[](TMemo* memo) { memo->Redo(); };
        QTest::newRow("undoing a paste over a selection") << +[](TMemo* memo) {
            memo->Select(6, 11);
            Paste(memo, u"there"_s);
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Z, Qt::ControlModifier); };
        QTest::newRow("undoing a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Z, Qt::ControlModifier); };
        QTest::newRow("redoing a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
            memo->Undo();
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Y, Qt::ControlModifier); };
    }
    void assistiveTechnologyIsToldEveryEdit() {
        QFETCH(Action, before);
        QFETCH(Action, edit);
        AccessibleEvents events;
        QVERIFY(events.IsActive());
        Type(input_, {u"Hello world"_s});
        before(input_);
        QString followed = input_->PlainText();
        events.Forget();
        edit(input_);
        QVERIFY(followed != input_->PlainText());
        for (const AccessibleEvents::Told& change : events.TextChangesOf(input_)) {
            QVERIFY2(Follow(followed, change),
                     qPrintable(u"\"%1\" removed and \"%2\" inserted at %3 in \"%4\""_s
                                    .arg(change.removed, change.inserted)
                                    .arg(change.position)
                                    .arg(followed)));
        }
        QCOMPARE(followed, input_->PlainText());
    }

    // Every new selection, made with keys or the mouse, is told to assistive technology.
    void assistiveTechnologyIsToldOfSelections_data() { AddSelectingRows(); }
    void assistiveTechnologyIsToldOfSelections() {
        QFETCH(Action, select);
        AccessibleEvents events;
        Type(input_, {u"first line"_s, u"second line"_s});
        events.Forget();
        select(input_);
        const auto from = int(std::min(input_->AnchorPosition(), input_->CaretPosition()));
        const auto to = int(std::max(input_->AnchorPosition(), input_->CaretPosition()));
        QVERIFY(from < to);
        const std::vector<AccessibleEvents::Told> told =
            events.Of(input_, QAccessible::TextSelectionChanged);
        QVERIFY(!told.empty());
        QCOMPARE(std::pair(told.back().selectionStart, told.back().selectionEnd),
                 std::pair(from, to));
    }

    // ---- Big texts ----

    // Sixteen megabytes pasted as one line: every button converts it, and what it shows copies
    // out exactly.
    void aBigPasteConvertsByEveryButton() {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> printable(32, 126);
        converter::Text codes(16 << 20, ' ');
        for (char& code : codes)
            code = char(printable(random));
        Paste(input_, QString::fromLatin1(codes));
        QCOMPARE(input_->Size(), codes.size());
        const converter::LineList lines{codes};
        const std::pair<const char*, converter::Conversion> buttons[] = {
            {"ASCII >> BINARY", converter::TextToBinary},
            {"BINARY >> ASCII", converter::BinaryToText},
            {"ASCII >> HEX", converter::TextToHex},
            {"HEX >> ASCII", converter::HexToText},
            {"ASCII >> NONSENS", converter::TextToNonsens},
            {"NONSENS >> ASCII", converter::NonsensToText}};
        for (const auto& [caption, convert] : buttons) {
            Press(*window_, QString::fromLatin1(caption));
            QVERIFY2(Copy(output_) == codepage::FromCodes(*convert(lines)) + u'\n', caption);
        }
        QCOMPARE(input_->Size(), codes.size());
    }
};

CONVERTER_TEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
