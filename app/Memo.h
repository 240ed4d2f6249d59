// The window's text areas: a view of a document of 8-bit codes (TextDocument), whose input a
// controller of its own (MemoControl, which the view knows as a MemoInput) turns into changes.
//
// Characters come in through the code page when they are typed, pasted or dropped, and go out
// through it when they are painted or copied, so what an area shows is what converts: a
// character outside the code page shows as "?" at once. Every line break is one CR. Only the
// rows in sight are laid out and painted, so the size of the text costs nothing while it is only
// looked at. The view follows the document's one change notification: it keeps its rows, the
// scroll bar and assistive technology up to date from there, whatever made the change.

#ifndef CONVERTER_MEMO_H
#define CONVERTER_MEMO_H

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPixmap>
#include <QRawFont>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Caret.h"
#include "Engine.h"
#include "Rows.h"
#include "TextDocument.h"

class MemoInput;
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
    // The lines as the engine takes them: their joined text, as the stretches of the area's
    // memory that hold it, however edits have cut it, without a copy; valid until the area next
    // changes.
    converter::Stretches Text() const;
    // Appends `line` and a line break to the area's text; CR LF, a lone CR and a lone LF in it
    // each break the line too. A press's Add after Clear is one step to undo with it.
    void Add(converter::Text line);
    // The same for a press's result, whose line breaks are folded and counted already: only its
    // line starts are written, and parts of none are not looked through at all.
    void Add(converter::FoldedResult result);

private:
    TMemo& memo_;
};

class TMemo : public QAbstractScrollArea, private TextDocument::Observer {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    TMemoLines Lines() { return TMemoLines(*this); }
    // Empties the area; with the Add that follows, one step to undo.
    void Clear();

    TextDocument& Document() { return document_; }
    const TextDocument& Document() const { return document_; }
    Rows& RowsOfText() { return rows_; }

    // What the area holds, each line break as "\n", the way a copy gives it.
    QString Text(std::size_t from, std::size_t to) const;
    QString PlainText() const { return Text(0, Size()); }
    std::size_t Size() const { return document_.Size(); }

    std::size_t CaretPosition() const { return document_.Caret(); }
    std::size_t AnchorPosition() const { return document_.Anchor(); }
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
    // How many whole rows the viewport shows.
    int VisibleRows() const;
    // Scrolls by `rows` rows, down for more than none.
    void ScrollRows(std::ptrdiff_t rows);
    // Scrolls as little as shows the caret.
    void EnsureCaretVisible();
    // The composing text of an input method, shown at the caret with the caret `cursor`
    // characters into it; and where a drop would go.
    void SetPreedit(const QString& preedit, qsizetype cursor);
    void SetDropCaret(std::optional<std::size_t> offset);

    bool CanUndo() const { return document_.CanUndo(); }
    bool CanRedo() const { return document_.CanRedo(); }

public slots:
    void Undo();
    void Redo();
    void Cut();
    void Copy();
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

    void TextChanged(const TextDocument::Change& change) noexcept override;
    void SelectionChanged() noexcept override;
    void TellAssistiveTechnology(const TextDocument::Change& change);
    void TellCaretAndSelection();

    void ScrollBarAction(int action);
    void Paint();
    void TimerTick(int timer);
    void Measure();
    // How wide the first `characters` of the composing text are.
    double PreeditWidth(qsizetype characters) const;
    // The start of the row the caret shows in: the one its offset shows in, or the row before
    // when End left it at the end of a row that wraps inside a word.
    std::size_t CaretRow();
    QRect CaretRectIn(std::size_t row, std::size_t offset);
    void SetTop(std::size_t top);
    void UpdateScrollBar();
    void RestartBlinking();

    TextDocument document_;
    Rows rows_;
    MemoInput* control_;

    std::array<CodeLook, 256> looks_;
    // Each code's mark, plain and selected, drawn once at the display's pixel ratio and then
    // copied wherever the code shows; drawn anew with the font, the size or the palette.
    const QPixmap& MarkImage(unsigned char code, bool selected);
    std::array<QPixmap, 2 * 256> markImages_;
    // Draws every code's look once, off the screen, while the event loop is idle.
    void PrepareLooks();
    QBasicTimer lookTimer_;
    QRawFont rawFont_;
    QFont markFont_;
    double rowHeight_ = 1;
    double ascent_ = 0;
    int margin_ = 2;

    std::size_t top_ = 0;  // the start of the first row in sight
    int scrollShift_ = 0;  // offsets over the scroll bar's units: 2 to this power
    bool settingScrollBar_ = false;

    bool caretShown_ = false;
    QBasicTimer blinkTimer_;
    // Runs whenever the event loop is idle while a long line's rows are not all settled.
    QBasicTimer settleTimer_;
    QString preedit_;
    qsizetype preeditCursor_ = 0;
    std::optional<std::size_t> dropCaret_;
    // What assistive technology was last told of the caret and the selection.
    std::size_t toldCaret_ = 0;
    std::pair<std::size_t, std::size_t> toldSelection_;
};

#endif  // CONVERTER_MEMO_H
