#include "Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>

#include "CodePage.h"
#include "Guard.h"
#include "MemoInput.h"

namespace {

constexpr char kLineBreak = converter::CR;

// The scroll bar of a text up to this size stops exactly where its last row comes in sight;
// beyond it, finding that row would wrap the whole text, so the bar runs to the text's end.
constexpr std::size_t kExactScrollRange = std::size_t{1} << 20;

// A change is told to assistive technology with at most this many codes of its text: every
// listener gets each event over the bus as it happens, and a screen reader speaks no more of a
// paste than this; the rest is there to be read where it wants it.
constexpr std::size_t kToldText = std::size_t{64} << 10;

// Long lines are settled while the event loop is idle, in slices of some kSettleSliceMs, well
// within a frame, each made of steps of kSettleStep codes: wrapping a step takes about a
// millisecond on a text that keys have cut into pieces, a fraction of one otherwise. The first
// slice only once the area has been still for a moment, so that a burst of keys or a press and
// its paint come first.
constexpr std::size_t kSettleStep = std::size_t{128} << 10;
constexpr qint64 kSettleSliceMs = 3;
constexpr int kSettleDelayMs = 50;

// The codes that words are made of: letters, digits and "_".
std::bitset<256> WordCodes() {
    std::bitset<256> codes;
    for (int code = 0; code < 256; ++code) {
        const QChar character = codepage::CharacterOf(static_cast<unsigned char>(code));
        codes[static_cast<std::size_t>(code)] = character.isLetterOrNumber() || character == u'_';
    }
    return codes;
}

int AsOffset(std::size_t offset) {
    return static_cast<int>(std::min<std::size_t>(offset, INT_MAX));
}

}  // namespace

// ---- The line list ----

std::size_t TMemoLines::Count() const {
    const TextDocument& text = memo_.document_;
    const std::size_t last = text.LineBreakCount();
    return text.LineStart(last) == text.Size() ? last : last + 1;
}

std::string_view TMemoLines::operator[](std::size_t index) const {
    TextDocument& text = memo_.document_;
    return text.Contiguous().substr(text.LineStart(index),
                                    text.LineEnd(index) - text.LineStart(index));
}

converter::Stretches TMemoLines::Text() const {
    const TextDocument& text = memo_.document_;
    const std::size_t lines = Count();
    converter::Stretches stretches;
    const std::size_t end = lines == 0 ? 0 : text.LineEnd(lines - 1);
    for (std::size_t at = 0; at < end;) {
        stretches.views.push_back(text.Stretch(at, end));
        at += stretches.views.back().size();
    }
    return stretches;
}

void TMemoLines::Add(converter::Text line) { memo_.document_.Append(std::move(line)); }

void TMemoLines::Add(converter::FoldedResult result) { memo_.document_.Append(std::move(result)); }

// ---- Building and measuring ----

TMemo::TMemo(QWidget* parent)
    : QAbstractScrollArea(parent),
      document_(WordCodes()),
      rows_(document_),
      control_(MakeMemoInput(*this)) {
    document_.SetObserver(this);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { guard::Guarded([&] { ScrollBarAction(action); }); });
    Measure();
}

TMemo::~TMemo() { document_.SetObserver(nullptr); }

void TMemo::Measure() {
    QFont font = this->font();
    font.setKerning(false);
    rawFont_ = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    rowHeight_ = QFontMetrics(font).lineSpacing();
    ascent_ = QFontMetrics(font).ascent();
    markFont_ = font;
    markImages_ = {};
    markFont_.setPixelSize(
        std::max(6, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * 0.75))));
    const QFontMetricsF markMetrics(markFont_);

    Rows::Metrics measures;
    for (int code = 0; code < 256; ++code) {
        CodeLook& look = looks_[code];
        const QChar character = codepage::CharacterOf(static_cast<unsigned char>(code));
        const QStringView name = codepage::ControlName(static_cast<unsigned char>(code));
        double& advance = measures.advances[code];
        if (code == '\t' || code == '\n' || code == '\r') {
            look = {Look::Blank, 0, {}};
            advance = 0;
        } else if (!name.isEmpty()) {
            look = {Look::Mark, 0, name.toString()};
            advance = std::ceil(markMetrics.horizontalAdvance(look.text)) + 6;
        } else {
            const QList<quint32> glyphs = rawFont_.glyphIndexesForString(QString(character));
            if (!glyphs.isEmpty() && glyphs.front() != 0) {
                look = {Look::Glyph, glyphs.front(), {}};
                advance = rawFont_.advancesForGlyphIndexes(glyphs).front().x();
            } else {
                look = {Look::Fallback, 0, QString(character)};
                advance = metrics.horizontalAdvance(character);
            }
        }
    }
    lookTimer_.start(0, this);
    measures.tabStop = 8 * metrics.averageCharWidth();
    measures.width = std::max(1, viewport()->width() - 2 * margin_);
    rows_.SetMetrics(measures);
    top_ = rows_.RowStart(top_);
    UpdateScrollBar();
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) guard::Guarded([&] { Measure(); });
    if (event->type() == QEvent::PaletteChange) {
        markImages_ = {};
        lookTimer_.start(0, this);
    }
    QAbstractScrollArea::changeEvent(event);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    guard::Guarded([&] { Measure(); });
}

// ---- Following the document ----

void TMemo::TextChanged(const TextDocument::Change& change) noexcept {
    control_->TextChanged();
    rows_.Edited(change);
    // Settling waits until the area has been still again; the paint after the change starts it.
    settleTimer_.stop();
    // The first row in sight stays where it was in the text, moved with the codes before it;
    // codes put in where it starts show in it.
    const bool before =
        change.removed > 0 ? change.from + change.removed <= top_ : change.from < top_;
    if (before) {
        top_ = top_ - change.removed + change.inserted;
    } else if (top_ > change.from) {
        top_ = change.from;
    }
    try {
        SetTop(rows_.RowStart(top_));
        RestartBlinking();
        EnsureCaretVisible();
        TellAssistiveTechnology(change);
    } catch (const std::bad_alloc&) {
        // The text stands as changed; the view catches up with it at its next paint.
        top_ = document_.LineStart(document_.LineOf(std::min(top_, Size())));
        viewport()->update();
    }
}

void TMemo::SelectionChanged() noexcept {
    control_->CaretKeys().Changed();
    try {
        RestartBlinking();
        EnsureCaretVisible();
        viewport()->update();
        TellCaretAndSelection();
    } catch (const std::bad_alloc&) {
        viewport()->update();
    }
}

// Each event is of the class Qt's bridges read for its type: they take its fields as such.
void TMemo::TellAssistiveTechnology(const TextDocument::Change& change) {
    if (!QAccessible::isActive()) return;
    const int position = AsOffset(change.from);
    if (change.removed > 0) {
        QAccessibleTextRemoveEvent told(this, position,
                                        codepage::FromCodes(change.RemovedCodes(kToldText)));
        QAccessible::updateAccessibility(&told);
    }
    if (change.inserted > 0) {
        QAccessibleTextInsertEvent told(
            this, position, Text(change.from, change.from + std::min(change.inserted, kToldText)));
        QAccessible::updateAccessibility(&told);
    }
    TellCaretAndSelection();
}

// Each move of the caret is told as one, with its new offset; a change of the selection as one
// of the selection, and only then.
void TMemo::TellCaretAndSelection() {
    if (!QAccessible::isActive()) return;
    const std::size_t caret = document_.Caret();
    const std::pair selection(document_.SelectionStart(), document_.SelectionEnd());
    if (caret != toldCaret_) {
        toldCaret_ = caret;
        QAccessibleTextCursorEvent moved(this, AsOffset(caret));
        QAccessible::updateAccessibility(&moved);
    }
    const bool selected = selection.first != selection.second;
    if (selection != toldSelection_ &&
        (selected || toldSelection_.first != toldSelection_.second)) {
        QAccessibleTextSelectionEvent changed(this, AsOffset(selection.first),
                                              AsOffset(selection.second));
        changed.setCursorPosition(AsOffset(caret));
        QAccessible::updateAccessibility(&changed);
    }
    toldSelection_ = selection;
}

// ---- Rows and scrolling ----

void TMemo::ScrollBarAction(int action) {
    const int page = std::max(1, VisibleRows() - 1);
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRows(1);
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRows(-1);
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRows(page);
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRows(-page);
        default:
            return;
    }
}

int TMemo::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - margin_) / rowHeight_));
}

void TMemo::ScrollRows(std::ptrdiff_t rows) {
    SetTop(rows_.RowsAway(top_, rows));
    verticalScrollBar()->setSliderPosition(static_cast<int>(top_ >> scrollShift_));
}

// The first row in sight is `top`, or as far up from it as fills the viewport to the end.
void TMemo::SetTop(std::size_t top) {
    const int visible = VisibleRows();
    std::size_t row = top;
    int below = 0;
    while (below < visible - 1) {
        const auto next = rows_.NextRow(row);
        if (!next) break;
        row = *next;
        ++below;
    }
    top_ = rows_.RowsAway(top, below - (visible - 1));
    UpdateScrollBar();
    viewport()->update();
}

void TMemo::UpdateScrollBar() {
    const std::size_t size = Size();
    scrollShift_ = 0;
    while ((size >> scrollShift_) > static_cast<std::size_t>(INT_MAX))
        ++scrollShift_;
    const int visible = VisibleRows();
    std::size_t lastTop = 0;
    if (size <= kExactScrollRange) {
        lastTop = rows_.RowsAway(rows_.RowStart(size), 1 - visible);
    } else if (rows_.RowsAway(0, visible) != 0) {
        lastTop = size;
    }
    const std::size_t bottom = rows_.RowEnd(rows_.RowsAway(top_, visible - 1));
    const int page = std::max(1, static_cast<int>((bottom - top_) >> scrollShift_));

    settingScrollBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::max(lastTop, top_) >> scrollShift_));
    bar->setPageStep(page);
    bar->setSingleStep(std::max(1, page / visible));
    bar->setValue(static_cast<int>(top_ >> scrollShift_));
    settingScrollBar_ = false;
}

void TMemo::scrollContentsBy(int, int) {
    if (settingScrollBar_) return;
    const auto value = static_cast<std::size_t>(verticalScrollBar()->value());
    if (value == top_ >> scrollShift_) return;
    guard::Guarded([&] { SetTop(rows_.RowStart(std::min(value << scrollShift_, Size()))); });
}

void TMemo::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0) return QAbstractScrollArea::wheelEvent(event);
    guard::Guarded([&] {
        SetTop(rows_.RowsAway(top_, -std::ptrdiff_t{steps} * QApplication::wheelScrollLines()));
    });
    event->accept();
}

std::vector<std::size_t> TMemo::RowStartsOfLine(std::size_t line) {
    std::vector<std::size_t> starts{document_.LineStart(line)};
    const std::size_t end = document_.LineEnd(line);
    for (std::size_t next = rows_.RowEnd(starts.back()); next < end; next = rows_.RowEnd(next))
        starts.push_back(next);
    return starts;
}

double TMemo::PreeditWidth(qsizetype characters) const {
    return characters <= 0 ? 0 : QFontMetricsF(font()).horizontalAdvance(preedit_.left(characters));
}

std::size_t TMemo::CaretRow() { return control_->CaretKeys().CaretRow(); }

QRect TMemo::CaretRectAt(std::size_t offset) {
    const bool caretAtRowEnd = offset == document_.Caret() && control_->CaretKeys().ShownAtRowEnd();
    return CaretRectIn(caretAtRowEnd ? CaretRow() : rows_.RowStart(offset), offset);
}

// Codes after the caret on its row stand right of an input method's composing text. Blanks
// that hang past the row's edge show the caret at the edge.
QRect TMemo::CaretRectIn(std::size_t row, std::size_t offset) {
    int fromTop = 0;
    if (row < top_) {
        for (std::size_t start = top_; start > row && fromTop > -VisibleRows() - 1; --fromTop)
            start = rows_.PreviousRow(start).value_or(0);
    } else {
        for (std::size_t start = top_; start < row && fromTop <= VisibleRows(); ++fromTop)
            start = rows_.NextRow(start).value_or(Size());
    }
    double x = margin_ + rows_.XIn(row, offset);
    const std::size_t caret = document_.Caret();
    if (!preedit_.isEmpty() && offset >= caret && row == CaretRow()) {
        x += PreeditWidth(offset == caret ? preeditCursor_ : preedit_.size());
    }
    x = std::min(x, static_cast<double>(viewport()->width() - 1));
    const double y = margin_ + fromTop * rowHeight_;
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(y), 1,
                 static_cast<int>(rowHeight_));
}

std::size_t TMemo::OffsetAt(QPoint point) {
    const int row = static_cast<int>(std::floor((point.y() - margin_) / rowHeight_));
    return rows_.OffsetInRow(rows_.RowsAway(top_, row), point.x() - margin_);
}

void TMemo::EnsureCaretVisible() {
    const std::size_t row = CaretRow();
    if (row < top_) return SetTop(row);
    const int visible = VisibleRows();
    std::size_t start = top_;
    for (int i = 0; i < visible - 1 && start < row; ++i)
        start = rows_.NextRow(start).value_or(row);
    if (start < row) SetTop(rows_.RowsAway(row, 1 - visible));
}

void TMemo::SetPreedit(const QString& preedit, qsizetype cursor) {
    preedit_ = preedit;
    preeditCursor_ = std::clamp<qsizetype>(cursor, 0, preedit.size());
    viewport()->update();
}

void TMemo::SetDropCaret(std::optional<std::size_t> offset) {
    dropCaret_ = offset;
    viewport()->update();
}

// ---- Painting ----

void TMemo::paintEvent(QPaintEvent*) {
    guard::Guarded([&] { Paint(); });
}

void TMemo::Paint() {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const std::size_t selectionFrom = document_.SelectionStart();
    const std::size_t selectionTo = document_.SelectionEnd();
    const std::size_t caret = document_.Caret();
    const double height = viewport()->height();
    constexpr std::size_t kNoRow = SIZE_MAX;
    const std::size_t preeditRow = preedit_.isEmpty() ? kNoRow : CaretRow();

    double y = margin_;
    for (std::optional<std::size_t> row = top_; row && y < height; row = rows_.NextRow(*row)) {
        const std::size_t end = rows_.RowEnd(*row);
        const double baseline = y + ascent_;
        std::vector<quint32> glyphs[2];
        QList<QPointF> positions[2];
        double x = margin_;
        // The composing text stands at the caret and pushes the codes after it aside.
        const bool preeditHere = preeditRow == *row;
        for (std::size_t at = *row; at <= end; ++at) {
            if (preeditHere && at == caret) {
                QFont underlined = font();
                underlined.setUnderline(true);
                painter.setFont(underlined);
                painter.setPen(colours.color(QPalette::Text));
                painter.drawText(QPointF(x, baseline), preedit_);
                painter.setFont(font());
                x += PreeditWidth(preedit_.size());
            }
            if (at == end) break;
            const auto code = static_cast<unsigned char>(document_.At(at));
            const double next = margin_ + rows_.Advance(static_cast<char>(code), x - margin_);
            const bool selected = at >= selectionFrom && at < selectionTo;
            if (selected) painter.fillRect(QRectF(x, y, next - x, rowHeight_), colours.highlight());
            const QColor ink = colours.color(selected ? QPalette::HighlightedText : QPalette::Text);
            const CodeLook& look = looks_[code];
            switch (look.look) {
                case Look::Glyph:
                    glyphs[selected].push_back(look.glyph);
                    positions[selected].append(QPointF(x, baseline));
                    break;
                case Look::Fallback:
                    painter.setPen(ink);
                    painter.drawText(QPointF(x, baseline), look.text);
                    break;
                case Look::Mark:
                    painter.drawPixmap(QPointF(x, y), MarkImage(code, selected));
                    break;
                case Look::Blank:
                    break;
            }
            x = next;
        }
        // A selected line break shows as a space's width of selection.
        if (end < Size() && document_.At(end) == kLineBreak && end >= selectionFrom &&
            end < selectionTo) {
            painter.fillRect(QRectF(x, y, rows_.Measures().advances[' '], rowHeight_),
                             colours.highlight());
        }
        for (int selected = 0; selected < 2; ++selected) {
            if (glyphs[selected].empty()) continue;
            QGlyphRun run;
            run.setRawFont(rawFont_);
            run.setGlyphIndexes(QList<quint32>(glyphs[selected].begin(), glyphs[selected].end()));
            run.setPositions(positions[selected]);
            painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        y += rowHeight_;
    }

    if (hasFocus() && caretShown_) painter.fillRect(CaretRectAt(caret), colours.text());
    if (dropCaret_) painter.fillRect(CaretRectAt(*dropCaret_), colours.text());
    if (rows_.Unsettled() && !settleTimer_.isActive()) settleTimer_.start(kSettleDelayMs, this);
}

// The name in the background's colour on a patch of the text's, as code editors show control
// codes. A rounded patch and a centred name cost far more to draw than a glyph, and a text of
// any bytes holds one every few codes.
const QPixmap& TMemo::MarkImage(unsigned char code, bool selected) {
    QPixmap& image = markImages_[2 * code + (selected ? 1 : 0)];
    const qreal ratio = devicePixelRatioF();
    if (!image.isNull() && image.devicePixelRatio() == ratio) return image;
    const QPalette& colours = palette();
    const QSizeF size(rows_.Measures().advances[code], rowHeight_);
    QPixmap drawn(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    const QRectF patch(1, 1, size.width() - 2, size.height() - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawRoundedRect(patch, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(colours.color(selected ? QPalette::Highlight : QPalette::Base));
    painter.setFont(markFont_);
    painter.drawText(patch, Qt::AlignCenter, looks_[code].text);
    painter.end();
    image = drawn;
    return image;
}

// Qt rasterizes a glyph, and the area draws a mark, the first time it shows: the first paint of a
// text of any bytes would draw some 200 glyphs and 60 marks, 3.5 ms here. Drawn once here, in a
// pixmap of the screen's own format and pixel ratio, they are in Qt's glyph cache and in
// markImages_ by then.
void TMemo::PrepareLooks() {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    const qreal ratio = devicePixelRatioF();
    QPixmap scratch(qCeil(rowHeight_ * 2 * ratio), qCeil(rowHeight_ * ratio));
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setFont(font());
    const QPointF baseline(0, ascent_);
    for (int code = 0; code < 256; ++code) {
        const CodeLook& look = looks_[code];
        if (look.look == Look::Glyph) {
            glyphs.append(look.glyph);
            positions.append(baseline);
        } else if (look.look == Look::Fallback) {
            painter.drawText(baseline, look.text);
        } else if (look.look == Look::Mark) {
            MarkImage(static_cast<unsigned char>(code), false);
            MarkImage(static_cast<unsigned char>(code), true);
        }
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

// ---- The caret ----

void TMemo::RestartBlinking() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blinkTimer_.start(flash / 2, this);
    } else {
        blinkTimer_.stop();
    }
}

void TMemo::timerEvent(QTimerEvent* event) {
    guard::Guarded([&] { TimerTick(event->timerId()); });
    QAbstractScrollArea::timerEvent(event);
}

void TMemo::TimerTick(int timer) {
    if (timer == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRectAt(document_.Caret()));
    } else if (timer == lookTimer_.timerId()) {
        lookTimer_.stop();
        PrepareLooks();
    } else if (timer == settleTimer_.timerId()) {
        const std::size_t bottom = rows_.RowEnd(rows_.RowsAway(top_, VisibleRows() - 1));
        const bool inSight = !rows_.SettledAt(bottom);
        QElapsedTimer slice;
        slice.start();
        bool unsettled = rows_.Settle(kSettleStep);
        while (unsettled && slice.elapsed() < kSettleSliceMs)
            unsettled = rows_.Settle(kSettleStep);
        if (unsettled) {
            settleTimer_.start(0, this);
        } else {
            settleTimer_.stop();
        }
        // The rows in sight may start elsewhere once they are settled.
        if (inSight) SetTop(rows_.RowStart(top_));
    }
}

void TMemo::focusInEvent(QFocusEvent* event) {
    guard::Guarded([&] { RestartBlinking(); });
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    blinkTimer_.stop();
    caretShown_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- What the area holds ----

QString TMemo::Text(std::size_t from, std::size_t to) const {
    return codepage::FromCodes(document_.Copy(from, to));
}

QString TMemo::SelectedText() const {
    return Text(document_.SelectionStart(), document_.SelectionEnd());
}

void TMemo::Select(std::size_t anchor, std::size_t caret) { document_.Select(anchor, caret); }

void TMemo::InsertText(QStringView characters) { control_->InsertText(characters); }

void TMemo::Replace(std::size_t from, std::size_t to, QStringView characters) {
    document_.Replace(from, to, codepage::ToCodes(characters));
}

void TMemo::Clear() {
    document_.Clear();
    top_ = 0;
    UpdateScrollBar();
}

// ---- Input, all of it the controller's ----

void TMemo::Undo() { document_.Undo(); }
void TMemo::Redo() { document_.Redo(); }
void TMemo::Cut() { control_->Cut(); }
void TMemo::Copy() { control_->Copy(); }
void TMemo::Paste() { control_->Paste(); }
void TMemo::DeleteSelection() { control_->DeleteSelection(); }
void TMemo::SelectAll() { control_->SelectAll(); }

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        guard::Guarded([&] { return control_->TakesShortcut(static_cast<QKeyEvent*>(event)); },
                       false)) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    guard::Guarded([&] { control_->KeyPress(event); });
}
void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    guard::Guarded([&] { control_->InputMethod(event); });
}
QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const QVariant answer = guard::Guarded([&] { return control_->InputMethodQuery(query); },
                                           QVariant(), guard::When::Later);
    return answer.isValid() ? answer : QAbstractScrollArea::inputMethodQuery(query);
}
void TMemo::mousePressEvent(QMouseEvent* event) {
    if (!guard::Guarded([&] { return control_->MousePress(event); }, true))
        QAbstractScrollArea::mousePressEvent(event);
}
void TMemo::mouseMoveEvent(QMouseEvent* event) {
    guard::Guarded([&] { control_->MouseMove(event); });
}
void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    guard::Guarded([&] { control_->MouseRelease(event); });
}
void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    guard::Guarded([&] { control_->MouseDoubleClick(event); });
}
void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    guard::Guarded([&] { control_->ContextMenu(event); });
}
void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    guard::Guarded([&] { control_->DragEnter(event); });
}
void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    guard::Guarded([&] { control_->DragMove(event); });
}
void TMemo::dragLeaveEvent(QDragLeaveEvent*) {
    guard::Guarded([&] { control_->DragLeave(); });
}
void TMemo::dropEvent(QDropEvent* event) {
    guard::Guarded([&] { control_->Drop(event); });
}
