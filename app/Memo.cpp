#include "Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "CodePage.h"
#include "MemoAccessible.h"

namespace {

constexpr char kLineBreak = converter::CR;

// Steps keep the codes that undo puts back; past this many, the oldest steps are forgotten, and
// an edit that replaces more is not kept at all, so that undo never doubles a huge text.
constexpr std::size_t kUndoMemory = std::size_t{64} << 20;

// Bigger drags are refused: the X server takes no single transfer of many megabytes.
constexpr std::size_t kLargestDrag = std::size_t{1} << 20;

// The scroll bar of a text up to this size stops exactly where its last row comes in sight;
// beyond it, finding that row would wrap the whole text, so the bar runs to the text's end.
constexpr std::size_t kExactScrollRange = std::size_t{1} << 20;

constexpr int kDragScrollInterval = 50;

enum class CodeClass { Blank, Word, Other, LineBreak };

CodeClass ClassOf(char code) {
    if (code == kLineBreak) return CodeClass::LineBreak;
    if (code == ' ' || code == '\t') return CodeClass::Blank;
    const QChar character = codepage::CharacterOf(static_cast<unsigned char>(code));
    if (character.isLetterOrNumber() || character == u'_') return CodeClass::Word;
    return CodeClass::Other;
}

// The texts of the context menu: Qt's own, so that they follow the desktop's language.
QString MenuText(const char* text) {
    return QCoreApplication::translate("QWidgetTextControl", text);
}

}  // namespace

// ---- The line list ----

std::size_t TMemoLines::Count() const {
    const TextBuffer& text = memo_.text_;
    const std::size_t lines = text.LineCount();
    return text.LineStart(lines - 1) == text.Size() ? lines - 1 : lines;
}

std::string_view TMemoLines::operator[](std::size_t index) const {
    TextBuffer& text = memo_.text_;
    return text.Contiguous().substr(text.LineStart(index),
                                    text.LineEnd(index) - text.LineStart(index));
}

converter::LineList TMemoLines::All() const {
    TextBuffer& text = memo_.text_;
    const std::string_view codes = text.Contiguous();
    converter::LineList lines(Count());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = codes.substr(text.LineStart(i), text.LineEnd(i) - text.LineStart(i));
    }
    return lines;
}

void TMemoLines::Add(converter::Text line) { memo_.TakeOver(std::move(line)); }

// ---- Building and measuring ----

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent), rows_(text_) {
    MemoAccessible::Install();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int page = std::max(1, VisibleRows() - 1);
        std::size_t top = top_;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                top = RowsAway(top_, 1);
                break;
            case QAbstractSlider::SliderSingleStepSub:
                top = RowsAway(top_, -1);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                top = RowsAway(top_, page);
                break;
            case QAbstractSlider::SliderPageStepSub:
                top = RowsAway(top_, -page);
                break;
            default:
                return;
        }
        SetTop(top);
        verticalScrollBar()->setSliderPosition(static_cast<int>(top_ >> scrollShift_));
    });
    Measure();
}

void TMemo::Measure() {
    QFont font = this->font();
    font.setKerning(false);
    rawFont_ = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    rowHeight_ = QFontMetrics(font).lineSpacing();
    ascent_ = QFontMetrics(font).ascent();
    markFont_ = font;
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
    measures.tabStop = 8 * metrics.averageCharWidth();
    measures.width = std::max(1, viewport()->width() - 2 * margin_);
    rows_.SetMetrics(measures);
    top_ = rows_.RowStart(top_);
    UpdateScrollBar();
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) Measure();
    QAbstractScrollArea::changeEvent(event);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Measure();
}

// ---- Rows and scrolling ----

int TMemo::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - margin_) / rowHeight_));
}

double TMemo::XIn(std::size_t rowStart, std::size_t offset) const {
    double x = 0;
    for (std::size_t at = rowStart; at < offset; ++at)
        x = rows_.Advance(text_.At(at), x);
    return x;
}

std::size_t TMemo::LastCaretPositionOfRow(std::size_t rowStart) const {
    const std::size_t end = rows_.RowEnd(rowStart);
    return end == text_.LineEnd(text_.LineOf(rowStart)) ? end : end - 1;
}

std::size_t TMemo::OffsetInRow(std::size_t rowStart, double x) const {
    const std::size_t last = LastCaretPositionOfRow(rowStart);
    double left = 0;
    for (std::size_t at = rowStart; at < last; ++at) {
        const double right = rows_.Advance(text_.At(at), left);
        if (x < (left + right) / 2) return at;
        left = right;
    }
    return last;
}

std::size_t TMemo::RowsAway(std::size_t start, int rows) {
    for (; rows > 0; --rows) {
        const auto next = rows_.NextRow(start);
        if (!next) break;
        start = *next;
    }
    for (; rows < 0; ++rows) {
        const auto previous = rows_.PreviousRow(start);
        if (!previous) break;
        start = *previous;
    }
    return start;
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
    top_ = RowsAway(top, below - (visible - 1));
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
        lastTop = RowsAway(rows_.RowStart(size), 1 - visible);
    } else if (RowsAway(0, visible) != 0) {
        lastTop = size;
    }
    const std::size_t bottom = rows_.RowEnd(RowsAway(top_, visible - 1));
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
    SetTop(rows_.RowStart(std::min(value << scrollShift_, Size())));
}

void TMemo::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0) return QAbstractScrollArea::wheelEvent(event);
    SetTop(RowsAway(top_, -steps * QApplication::wheelScrollLines()));
    event->accept();
}

std::vector<std::size_t> TMemo::RowStartsOfLine(std::size_t line) {
    std::vector<std::size_t> starts{text_.LineStart(line)};
    const std::size_t end = text_.LineEnd(line);
    for (std::size_t next = rows_.RowEnd(starts.back()); next < end; next = rows_.RowEnd(next))
        starts.push_back(next);
    return starts;
}

QRect TMemo::CaretRectAt(std::size_t offset) {
    const std::size_t row = rows_.RowStart(offset);
    int fromTop = 0;
    if (row < top_) {
        for (std::size_t start = top_; start > row && fromTop > -VisibleRows() - 1; --fromTop)
            start = rows_.PreviousRow(start).value_or(0);
    } else {
        for (std::size_t start = top_; start < row && fromTop <= VisibleRows(); ++fromTop)
            start = rows_.NextRow(start).value_or(Size());
    }
    const double x = margin_ + XIn(row, offset);
    const double y = margin_ + fromTop * rowHeight_;
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(y), 1,
                 static_cast<int>(rowHeight_));
}

std::size_t TMemo::OffsetAt(QPoint point) {
    const int row = static_cast<int>(std::floor((point.y() - margin_) / rowHeight_));
    return OffsetInRow(RowsAway(top_, row), point.x() - margin_);
}

void TMemo::EnsureCaretVisible() {
    const std::size_t row = rows_.RowStart(caret_);
    if (row < top_) return SetTop(row);
    const int visible = VisibleRows();
    std::size_t start = top_;
    for (int i = 0; i < visible - 1 && start < row; ++i)
        start = rows_.NextRow(start).value_or(row);
    if (start < row) SetTop(RowsAway(row, 1 - visible));
}

// ---- Painting ----

void TMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    const std::size_t selectionFrom = std::min(anchor_, caret_);
    const std::size_t selectionTo = std::max(anchor_, caret_);
    const double height = viewport()->height();

    double y = margin_;
    for (std::optional<std::size_t> row = top_; row && y < height; row = rows_.NextRow(*row)) {
        const std::size_t end = rows_.RowEnd(*row);
        const double baseline = y + ascent_;
        std::vector<quint32> glyphs[2];
        QList<QPointF> positions[2];
        double x = margin_;
        for (std::size_t at = *row; at < end; ++at) {
            const auto code = static_cast<unsigned char>(text_.At(at));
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
                case Look::Mark: {
                    // The name in the background's colour on a patch of the text's, as code
                    // editors show control codes.
                    const QRectF patch(x + 1, y + 1, next - x - 2, rowHeight_ - 2);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(ink);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.drawRoundedRect(patch, 2, 2);
                    painter.setRenderHint(QPainter::Antialiasing, false);
                    painter.setPen(colours.color(selected ? QPalette::Highlight : QPalette::Base));
                    painter.setFont(markFont_);
                    painter.drawText(patch, Qt::AlignCenter, look.text);
                    painter.setFont(font());
                    break;
                }
                case Look::Blank:
                    break;
            }
            x = next;
        }
        // A selected line break shows as a space's width of selection.
        if (end < Size() && end == text_.LineEnd(text_.LineOf(end)) && end >= selectionFrom &&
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

    if (hasFocus() && (caretShown_ || !preedit_.isEmpty())) {
        const QRect caret = CaretRectAt(caret_);
        if (!preedit_.isEmpty()) {
            const QRectF area(caret.x(), caret.y(),
                              QFontMetricsF(font()).horizontalAdvance(preedit_), rowHeight_);
            painter.fillRect(area, colours.base());
            QFont underlined = font();
            underlined.setUnderline(true);
            painter.setFont(underlined);
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(QPointF(caret.x(), caret.y() + ascent_), preedit_);
        }
        if (caretShown_) painter.fillRect(caret, colours.text());
    }
    if (dropCaret_) painter.fillRect(CaretRectAt(*dropCaret_), colours.text());
}

// ---- The caret and the selection ----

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
    if (event->timerId() == blinkTimer_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update(CaretRectAt(caret_));
    } else if (event->timerId() == dragScrollTimer_.timerId()) {
        const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
        if (point.y() < 0) SetTop(RowsAway(top_, -1));
        if (point.y() > viewport()->height()) SetTop(RowsAway(top_, 1));
        caret_ = OffsetAt(point);
        viewport()->update();
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
        tripleClickTimer_.stop();
    }
    QAbstractScrollArea::timerEvent(event);
}

void TMemo::MoveCaret(std::size_t caret, bool select) {
    caret_ = std::min(caret, Size());
    if (!select) anchor_ = caret_;
    typingContinues_ = false;
    RestartBlinking();
    EnsureCaretVisible();
    viewport()->update();
    AfterSelectionChanged();
}

void TMemo::Select(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, Size());
    MoveCaret(caret, true);
}

void TMemo::SelectAll() { Select(0, Size()); }

QString TMemo::Text(std::size_t from, std::size_t to) const {
    return codepage::FromCodes(text_.Copy(from, to));
}

QString TMemo::SelectedText() const {
    return Text(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void TMemo::AfterSelectionChanged() {
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&moved);
    }
}

void TMemo::focusInEvent(QFocusEvent* event) {
    RestartBlinking();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    blinkTimer_.stop();
    caretShown_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- Editing ----

void TMemo::InsertText(QStringView characters) {
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    converter::Text codes = codepage::ToCodes(characters);
    const Kind kind = from == to && codes.size() == 1 ? Kind::Typing : Kind::Other;
    Edit(from, to, std::move(codes), kind);
}

void TMemo::Replace(std::size_t from, std::size_t to, QStringView characters) {
    Edit(from, to, codepage::ToCodes(characters), Kind::Other);
}

void TMemo::Edit(std::size_t from, std::size_t to, converter::Text codes, Kind kind) {
    const std::size_t lines = text_.LineCount();
    const std::size_t inserted = codes.size();
    // A paste into an empty area, or over all of it, keeps the pasted codes rather than copy
    // them into fresh memory: codes in the stored form come out of Assign as they went in.
    converter::Text removed =
        from == 0 && to == Size() ? text_.Assign(std::move(codes)) : text_.Replace(from, to, codes);
    rows_.Edited(from, to - from, inserted, LinesAddedSince(lines));
    NotifyAccessibility(from, removed, inserted);
    Record({kind, from, inserted, std::move(removed)});
    caret_ = anchor_ = from + inserted;
    typingContinues_ =
        kind == Kind::Typing || kind == Kind::Backspace || kind == Kind::DeleteForward;
    RestartBlinking();
    SetTop(rows_.RowStart(std::min(top_, Size())));
    EnsureCaretVisible();
    AfterSelectionChanged();
}

bool TMemo::IsWordCode(std::size_t offset) const {
    return offset < Size() && ClassOf(text_.At(offset)) == CodeClass::Word;
}

void TMemo::Record(Step step) {
    lastClear_ = ClearState::None;
    steps_.erase(steps_.end() - static_cast<std::ptrdiff_t>(undone_), steps_.end());
    undone_ = 0;
    if (typingContinues_ && !steps_.empty()) {
        Step& last = steps_.back();
        if (step.kind == Kind::Typing && last.kind == Kind::Typing &&
            last.from + last.length == step.from &&
            !(IsWordCode(step.from) && step.from > 0 && !IsWordCode(step.from - 1))) {
            last.length += step.length;
            return;
        }
        if (step.kind == Kind::Backspace && last.kind == Kind::Backspace &&
            last.from == step.from + step.swapped.size()) {
            last.from = step.from;
            stepsMemory_ += step.swapped.size();
            last.swapped.insert(0, step.swapped);
            return;
        }
        if (step.kind == Kind::DeleteForward && last.kind == Kind::DeleteForward &&
            last.from == step.from) {
            stepsMemory_ += step.swapped.size();
            last.swapped += step.swapped;
            return;
        }
    }
    stepsMemory_ += step.swapped.size();
    steps_.push_back(std::move(step));
    while (stepsMemory_ > kUndoMemory && !steps_.empty()) {
        stepsMemory_ -= steps_.front().swapped.size();
        steps_.pop_front();
    }
}

void TMemo::NotifyAccessibility(std::size_t from, const converter::Text& removed,
                                std::size_t inserted) {
    if (!QAccessible::isActive()) return;
    // Past a megabyte the change is told without its text, which assistive technology reads
    // where it wants it.
    constexpr std::size_t kToldText = std::size_t{1} << 20;
    if (removed.size() > kToldText || inserted > kToldText) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
        return;
    }
    const auto position = static_cast<int>(from);
    if (!removed.empty()) {
        QAccessibleTextRemoveEvent event(this, position, codepage::FromCodes(removed));
        QAccessible::updateAccessibility(&event);
    }
    if (inserted > 0) {
        QAccessibleTextInsertEvent event(this, position, Text(from, from + inserted));
        QAccessible::updateAccessibility(&event);
    }
}

void TMemo::Clear() {
    const std::size_t size = Size();
    const std::size_t lines = text_.LineCount();
    converter::Text held = text_.Assign(converter::Text());
    rows_.Edited(0, size, 0, LinesAddedSince(lines));
    NotifyAccessibility(0, held, 0);
    caret_ = anchor_ = top_ = 0;
    typingContinues_ = false;
    ClearState cleared = ClearState::OfEmptyArea;
    if (!held.empty()) {
        Record({Kind::WholeText, 0, 0, std::move(held)});
        cleared = steps_.empty() ? ClearState::Forgotten : ClearState::Recorded;
    }
    lastClear_ = cleared;
    UpdateScrollBar();
    viewport()->update();
}

void TMemo::TakeOver(converter::Text codes) {
    codes.push_back(kLineBreak);
    if (!text_.Empty()) {
        TextBuffer folded;
        folded.Assign(std::move(codes));
        Edit(Size(), Size(), std::string(folded.Contiguous()), Kind::Other);
        return;
    }
    const ClearState cleared = lastClear_;
    text_.Assign(std::move(codes));
    rows_.Edited(0, 0, Size(), LinesAddedSince(1));
    NotifyAccessibility(0, {}, Size());
    // Undoing a press's Clear and Add, one step, brings back what the area held before; when
    // that was too big to keep, neither is kept.
    if (cleared == ClearState::None || cleared == ClearState::OfEmptyArea) {
        Record({Kind::WholeText, 0, 0, converter::Text()});
    }
    lastClear_ = ClearState::None;
    caret_ = anchor_ = top_ = 0;
    UpdateScrollBar();
    viewport()->update();
}

void TMemo::Swap(Step& step) {
    const std::size_t before = step.swapped.size();
    const std::size_t size = Size();
    const std::size_t lines = text_.LineCount();
    if (step.kind == Kind::WholeText) {
        step.swapped = text_.Assign(std::move(step.swapped));
        rows_.Edited(0, size, Size(), LinesAddedSince(lines));
        caret_ = 0;
    } else {
        converter::Text current = text_.Replace(step.from, step.from + step.length, step.swapped);
        rows_.Edited(step.from, step.length, step.swapped.size(), LinesAddedSince(lines));
        step.length = step.swapped.size();
        step.swapped = std::move(current);
        caret_ = step.from + step.length;
    }
    stepsMemory_ = stepsMemory_ - before + step.swapped.size();
    anchor_ = caret_;
    typingContinues_ = false;
    lastClear_ = ClearState::None;
    RestartBlinking();
    SetTop(rows_.RowStart(std::min(top_, Size())));
    EnsureCaretVisible();
    AfterSelectionChanged();
}

void TMemo::Undo() {
    if (!CanUndo()) return;
    Swap(steps_[steps_.size() - undone_ - 1]);
    ++undone_;
}

void TMemo::Redo() {
    if (!CanRedo()) return;
    Swap(steps_[steps_.size() - undone_]);
    --undone_;
}

std::ptrdiff_t TMemo::LinesAddedSince(std::size_t lines) const {
    return static_cast<std::ptrdiff_t>(text_.LineCount()) - static_cast<std::ptrdiff_t>(lines);
}

// ---- Words ----

std::size_t TMemo::WordStart(std::size_t offset) const {
    if (offset == 0) return 0;
    const CodeClass kind = ClassOf(text_.At(offset - 1));
    if (kind == CodeClass::LineBreak) return offset;
    while (offset > 0 && ClassOf(text_.At(offset - 1)) == kind)
        --offset;
    return offset;
}

std::size_t TMemo::WordEnd(std::size_t offset) const {
    if (offset == Size()) return offset;
    const CodeClass kind = ClassOf(text_.At(offset));
    if (kind == CodeClass::LineBreak) return offset;
    while (offset < Size() && ClassOf(text_.At(offset)) == kind)
        ++offset;
    return offset;
}

// The start of the next word, past this one and the blanks after it; a line break stops it.
std::size_t TMemo::NextWordStart(std::size_t offset) const {
    if (offset < Size() && ClassOf(text_.At(offset)) == CodeClass::LineBreak) return offset + 1;
    offset = WordEnd(offset);
    while (offset < Size() && ClassOf(text_.At(offset)) == CodeClass::Blank)
        ++offset;
    return offset;
}

// The start of this word, or of the one before, passing blanks; a line break stops it.
std::size_t TMemo::PreviousWordStart(std::size_t offset) const {
    while (offset > 0 && ClassOf(text_.At(offset - 1)) == CodeClass::Blank)
        --offset;
    if (offset > 0 && ClassOf(text_.At(offset - 1)) == CodeClass::LineBreak) return offset - 1;
    return WordStart(offset);
}

// ---- Keys ----

bool TMemo::event(QEvent* event) {
    // Keys the area acts on are its own, even where a shortcut of the window would take them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) ||
            (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    const std::size_t row = rows_.RowStart(caret_);
    const auto moveAcrossRows = [&](int rows, bool select) {
        if (wantedX_ < 0) wantedX_ = XIn(row, caret_);
        const double x = wantedX_;
        const std::size_t target = RowsAway(row, rows);
        if (std::abs(rows) > 1) SetTop(RowsAway(top_, rows));
        MoveCaret(target == row && rows > 0   ? LastCaretPositionOfRow(row)
                  : target == row && rows < 0 ? row
                                              : OffsetInRow(target, x),
                  select);
        wantedX_ = x;
    };
    const int page = std::max(1, VisibleRows() - 1);
    struct Move {
        QKeySequence::StandardKey plain, selecting;
        std::function<std::size_t()> to;
    };
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         [&] { return std::min(caret_ + 1, Size()); }},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         [&] { return caret_ == 0 ? 0 : caret_ - 1; }},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord,
         [&] { return NextWordStart(caret_); }},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
         [&] { return PreviousWordStart(caret_); }},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, [&] { return row; }},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine,
         [&] { return LastCaretPositionOfRow(row); }},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         [&] { return std::size_t{0}; }},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
         [&] { return Size(); }},
    };
    for (const Move& move : moves) {
        if (event->matches(move.plain) || event->matches(move.selecting)) {
            wantedX_ = -1;
            return MoveCaret(move.to(), event->matches(move.selecting));
        }
    }
    const std::pair<QKeySequence::StandardKey, int> rowMoves[] = {
        {QKeySequence::MoveToNextLine, 1},    {QKeySequence::MoveToPreviousLine, -1},
        {QKeySequence::MoveToNextPage, page}, {QKeySequence::MoveToPreviousPage, -page},
        {QKeySequence::SelectNextLine, 1},    {QKeySequence::SelectPreviousLine, -1},
        {QKeySequence::SelectNextPage, page}, {QKeySequence::SelectPreviousPage, -page},
    };
    for (std::size_t i = 0; i < std::size(rowMoves); ++i) {
        if (event->matches(rowMoves[i].first)) return moveAcrossRows(rowMoves[i].second, i >= 4);
    }

    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->matches(QKeySequence::Undo)) return Undo();
    if (event->matches(QKeySequence::Redo) || (control && event->key() == Qt::Key_Y) ||
        (control && shift && event->key() == Qt::Key_Z)) {
        return Redo();
    }
    if (event->matches(QKeySequence::SelectAll)) return SelectAll();
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::Cut)) return Cut();
    if (event->matches(QKeySequence::Paste)) return Paste();
    if (event->matches(QKeySequence::DeleteStartOfWord)) return DeleteWordBackward();
    if (event->matches(QKeySequence::DeleteEndOfWord)) return DeleteWordForward();
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With or without Shift, Enter breaks the line.
            return Edit(from, to, converter::Text(1, kLineBreak), Kind::Other);
        case Qt::Key_Backspace:
            if (from != to) return DeleteSelection();
            if (caret_ > 0) Edit(caret_ - 1, caret_, {}, Kind::Backspace);
            return;
        case Qt::Key_Delete:
            if (from != to) return DeleteSelection();
            if (caret_ < Size()) Edit(caret_, caret_ + 1, {}, Kind::DeleteForward);
            return;
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return event->ignore();
        default:
            break;
    }
    const QString typed = event->text();
    const bool altGr = control && event->modifiers() & Qt::AltModifier;
    if (!typed.isEmpty() && (!control || altGr) && !(event->modifiers() & Qt::MetaModifier)) {
        wantedX_ = -1;
        return InsertText(typed);
    }
    event->ignore();
}

void TMemo::DeleteSelection() {
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    if (from != to) Edit(from, to, {}, Kind::Other);
}

void TMemo::DeleteWordBackward() {
    if (anchor_ != caret_) return DeleteSelection();
    Edit(PreviousWordStart(caret_), caret_, {}, Kind::Other);
}

void TMemo::DeleteWordForward() {
    if (anchor_ != caret_) return DeleteSelection();
    Edit(caret_, NextWordStart(caret_), {}, Kind::Other);
}

// ---- Input methods ----

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        std::size_t from = std::min(anchor_, caret_);
        std::size_t to = std::max(anchor_, caret_);
        if (event->replacementLength() > 0) {
            from = static_cast<std::size_t>(
                std::clamp<qsizetype>(static_cast<qsizetype>(caret_) + event->replacementStart(), 0,
                                      static_cast<qsizetype>(Size())));
            to = std::min(from + static_cast<std::size_t>(event->replacementLength()), Size());
        }
        Replace(from, to, event->commitString());
    }
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    auto* self = const_cast<TMemo*>(this);
    const std::size_t line = text_.LineOf(caret_);
    const std::size_t lineStart = text_.LineStart(line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            QRect caret = self->CaretRectAt(caret_);
            caret.translate(viewport()->pos());
            return caret;
        }
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret_ - lineStart);
        case Qt::ImAnchorPosition:
            return static_cast<int>(std::clamp(anchor_, lineStart, text_.LineEnd(line)) -
                                    lineStart);
        case Qt::ImSurroundingText:
            return Text(lineStart, text_.LineEnd(line));
        case Qt::ImCurrentSelection:
            return SelectedText();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- The clipboard ----

QMimeData* TMemo::SelectionData() const {
    auto* data = new QMimeData;
    data->setText(SelectedText());
    return data;
}

void TMemo::Copy() const {
    if (anchor_ != caret_) QApplication::clipboard()->setMimeData(SelectionData());
}

void TMemo::Cut() {
    Copy();
    DeleteSelection();
}

void TMemo::Paste() { PasteFrom(QClipboard::Clipboard, std::min(anchor_, caret_)); }

// Whatever the clipboard or the selection holds, no owner and no text included, the area
// inserts its text or nothing.
void TMemo::PasteFrom(int mode, std::size_t at) {
    const QMimeData* data =
        QApplication::clipboard()->mimeData(static_cast<QClipboard::Mode>(mode));
    if (!data || !data->hasText()) return;
    const QString characters = data->text();
    if (characters.isEmpty()) return;
    if (at != std::min(anchor_, caret_)) anchor_ = caret_ = at;
    InsertText(characters);
}

// ---- The mouse ----

void TMemo::mousePressEvent(QMouseEvent* event) {
    const std::size_t at = OffsetAt(event->position().toPoint());
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        PasteFrom(QClipboard::Selection, at);
        return;
    }
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    pressPoint_ = event->position().toPoint();
    wantedX_ = -1;
    if (tripleClickTimer_.isActive() &&
        (pressPoint_ - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClickTimer_.stop();
        const std::size_t line = text_.LineOf(at);
        Select(text_.LineStart(line), text_.LineEnd(line));
        return;
    }
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    mayDrag_ =
        from != to && at >= from && at < to && !event->modifiers().testFlag(Qt::ShiftModifier);
    if (mayDrag_) return;
    selectingByMouse_ = true;
    MoveCaret(at, event->modifiers().testFlag(Qt::ShiftModifier));
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    if (mayDrag_) {
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
        mayDrag_ = false;
        if (std::max(anchor_, caret_) - std::min(anchor_, caret_) <= kLargestDrag) {
            StartDrag();
            return;
        }
        selectingByMouse_ = true;
        anchor_ = OffsetAt(pressPoint_);
    }
    if (!selectingByMouse_) return;
    if (viewport()->rect().contains(point)) {
        dragScrollTimer_.stop();
        caret_ = OffsetAt(point);
        EnsureCaretVisible();
        viewport()->update();
    } else if (!dragScrollTimer_.isActive()) {
        dragScrollTimer_.start(kDragScrollInterval, this);
    }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    dragScrollTimer_.stop();
    if (mayDrag_) MoveCaret(OffsetAt(event->position().toPoint()), false);
    mayDrag_ = false;
    if (selectingByMouse_ && anchor_ != caret_ && QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setMimeData(SelectionData(), QClipboard::Selection);
    }
    selectingByMouse_ = false;
    AfterSelectionChanged();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::size_t at = OffsetAt(event->position().toPoint());
    std::size_t end = WordEnd(at);
    std::size_t start = WordStart(end == at ? at : at + 1);
    if (end == at && at > 0) end = WordEnd(WordStart(at));
    Select(std::min(start, at), std::max(end, at));
    tripleClickPoint_ = event->position().toPoint();
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    if (QApplication::clipboard()->supportsSelection() && anchor_ != caret_) {
        QApplication::clipboard()->setMimeData(SelectionData(), QClipboard::Selection);
    }
}

// ---- Dragging and dropping ----

void TMemo::StartDrag() {
    const std::size_t from = std::min(anchor_, caret_);
    const std::size_t to = std::max(anchor_, caret_);
    auto* drag = new QDrag(this);
    drag->setMimeData(SelectionData());
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into another program, or into the other area, takes the codes away from here; a
    // move inside this area has done so already.
    if (action == Qt::MoveAction && drag->target() != viewport() && to <= Size()) {
        Edit(from, to, {}, Kind::Other);
    }
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) return event->ignore();
    dropCaret_ = OffsetAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void TMemo::dragLeaveEvent(QDragLeaveEvent*) {
    dropCaret_.reset();
    viewport()->update();
}

void TMemo::dropEvent(QDropEvent* event) {
    dropCaret_.reset();
    if (!event->mimeData()->hasText()) return event->ignore();
    std::size_t at = OffsetAt(event->position().toPoint());
    const QString characters = event->mimeData()->text();
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        // Moving inside the area: the dragged codes leave first.
        const std::size_t from = std::min(anchor_, caret_);
        const std::size_t to = std::max(anchor_, caret_);
        if (at >= from && at <= to) {
            viewport()->update();
            return event->ignore();
        }
        Edit(from, to, {}, Kind::Other);
        if (at > to) at -= to - from;
    }
    caret_ = anchor_ = at;
    InsertText(characters);
    event->acceptProposedAction();
    setFocus();
}

// ---- The context menu ----

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool selected = anchor_ != caret_;
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled,
                         void (TMemo::*act)()) {
        QAction* action = menu.addAction(MenuText(text), this, act);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    add("&Undo", QKeySequence::Undo, CanUndo(), &TMemo::Undo);
    add("&Redo", QKeySequence::Redo, CanRedo(), &TMemo::Redo);
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, selected, &TMemo::Cut);
    QAction* copy = menu.addAction(MenuText("&Copy"), this, &TMemo::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected);
    add("&Paste", QKeySequence::Paste, clipboard && clipboard->hasText(), &TMemo::Paste);
    add("Delete", QKeySequence::UnknownKey, selected, &TMemo::DeleteSelection);
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, Size() > 0, &TMemo::SelectAll);
    menu.exec(event->globalPos());
}
