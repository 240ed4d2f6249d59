// The window's text areas: an editor of 8-bit codes that hands its lines to the engine as they
// stand in its buffer.
//
// Characters come in through the code page when they are typed, pasted or dropped, and go out
// through it when they are painted or copied, so what an area shows is what converts: a
// character outside the code page shows as "?" at once. Every line break is one CR in the buffer.
// Only the rows in sight are laid out and painted, so the size of the text costs nothing while
// it is only looked at.

#ifndef CONVERTER_MEMO_H
#define CONVERTER_MEMO_H

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "Engine.h"
#include "Rows.h"
#include "TextBuffer.h"

class QMimeData;
class TMemo;

// An area's lines as the user broke them (each Enter, each line break that came in), however
// the area wraps them. The empty line after a final line break is not one of them, so an empty
// area has none.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    std::size_t Count() const;
    // Line `index`, valid until the area next changes.
    std::string_view operator[](std::size_t index) const;
    // Lines 0 to Count() - 1, as the engine takes them: views into the area's buffer.
    converter::LineList All() const;
    // Appends `line` and a line break to the area's text; CR LF, a lone CR and a lone LF in it
    // each break the line too.
    void Add(converter::Text line);

private:
    TMemo& memo_;
};

class TMemo : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);

    TMemoLines Lines() { return TMemoLines(*this); }
    // Empties the area; with the Add that follows, one step to undo.
    void Clear();

    // What the area holds, each line break as "\n", the way a copy gives it.
    QString Text(std::size_t from, std::size_t to) const;
    QString PlainText() const { return Text(0, Size()); }
    std::size_t Size() const { return text_.Size(); }

    std::size_t CaretPosition() const { return caret_; }
    std::size_t AnchorPosition() const { return anchor_; }
    QString SelectedText() const;
    // Selects from `anchor` to `caret` and puts the caret in sight.
    void Select(std::size_t anchor, std::size_t caret);
    // What typing `characters` does: they replace the selection, through the code page.
    void InsertText(QStringView characters);
    // Replaces the codes from `from` to `to` with `characters`, as one step to undo.
    void Replace(std::size_t from, std::size_t to, QStringView characters);

    // The starts of the rows that line `line` shows in, for as many rows as it has.
    std::vector<std::size_t> RowStartsOfLine(std::size_t line);
    // Where offset `offset` shows, in the viewport's coordinates: the caret's rectangle there.
    QRect CaretRectAt(std::size_t offset);
    // The offset nearest to `point` of the viewport.
    std::size_t OffsetAt(QPoint point);

    bool CanUndo() const { return undone_ < steps_.size(); }
    bool CanRedo() const { return undone_ > 0; }

public slots:
    void Undo();
    void Redo();
    void Cut();
    void Copy() const;
    void Paste();
    void DeleteSelection();
    void SelectAll();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TMemoLines;

    // How each code is drawn: a glyph of the area's font, a character of a fallback font, the
    // framed name of a code that has no glyph, or a tab's stretch of nothing.
    enum class Look { Glyph, Fallback, Mark, Blank };
    struct CodeLook {
        Look look = Look::Blank;
        quint32 glyph = 0;
        QString text;  // the fallback character or the mark's name
    };

    // One edit that undo and redo swap: `length` codes from `from` now, and the codes that
    // stood there in `swapped`. A whole-text step swaps the buffer itself, without copying.
    enum class Kind { Typing, Backspace, DeleteForward, Other, WholeText };
    struct Step {
        Kind kind;
        std::size_t from;
        std::size_t length;
        converter::Text swapped;
    };

    void Measure();
    int VisibleRows() const;
    double XIn(std::size_t rowStart, std::size_t offset) const;
    std::size_t OffsetInRow(std::size_t rowStart, double x) const;
    std::size_t LastCaretPositionOfRow(std::size_t rowStart) const;
    // The row start that `rows` rows below (or above, for fewer than none) `start`.
    std::size_t RowsAway(std::size_t start, int rows);

    void MoveCaret(std::size_t caret, bool select);
    void EnsureCaretVisible();
    void SetTop(std::size_t top);
    void UpdateScrollBar();
    void RestartBlinking();
    void AfterSelectionChanged();

    // Replaces the codes from `from` to `to` with `codes` and records it as a step of `kind`.
    void Edit(std::size_t from, std::size_t to, converter::Text codes, Kind kind);
    void Record(Step step);
    // Undoes an applied step or redoes an undone one, which are the same swap.
    void Swap(Step& step);
    std::ptrdiff_t LinesAddedSince(std::size_t lines) const;
    void TakeOver(converter::Text codes);
    void NotifyAccessibility(std::size_t from, const converter::Text& removed,
                             std::size_t inserted);

    std::size_t WordStart(std::size_t offset) const;
    std::size_t WordEnd(std::size_t offset) const;
    std::size_t NextWordStart(std::size_t offset) const;
    std::size_t PreviousWordStart(std::size_t offset) const;
    bool IsWordCode(std::size_t offset) const;

    void PasteFrom(int mode, std::size_t at);
    QMimeData* SelectionData() const;
    void StartDrag();
    void DeleteWordBackward();
    void DeleteWordForward();

    TextBuffer text_;
    Rows rows_;
    std::array<CodeLook, 256> looks_;
    QRawFont rawFont_;
    QFont markFont_;
    double rowHeight_ = 1;
    double ascent_ = 0;
    int margin_ = 2;

    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    double wantedX_ = -1;  // where Up and Down keep the caret, once it has been moved so
    std::size_t top_ = 0;  // the start of the first row in sight
    int scrollShift_ = 0;  // offsets over the scroll bar's units: 2 to this power
    bool settingScrollBar_ = false;

    bool caretShown_ = false;
    QBasicTimer blinkTimer_;
    QBasicTimer dragScrollTimer_;
    QBasicTimer tripleClickTimer_;
    QPoint tripleClickPoint_;
    QPoint pressPoint_;
    bool selectingByMouse_ = false;
    bool mayDrag_ = false;
    QString preedit_;
    std::optional<std::size_t> dropCaret_;  // where a drag over the area would drop

    std::deque<Step> steps_;
    std::size_t undone_ = 0;  // how many of the last steps are undone
    std::size_t stepsMemory_ = 0;
    bool typingContinues_ = false;  // the next typed code may join the last step
    // What the last Clear did, which the Add of a press joins as one step.
    enum class ClearState { None, OfEmptyArea, Recorded, Forgotten };
    ClearState lastClear_ = ClearState::None;
};

#endif  // CONVERTER_MEMO_H
