// What a text area does with its input: keys through a table of bindings, the mouse, the
// clipboard and the X11 primary selection, dragging and dropping, input methods and the context
// menu. Each turns into a change or a selection of the area's document, which the area's view
// follows. The view hands them on through MemoInput, the one part of this it knows.

#ifndef CONVERTER_MEMOCONTROL_H
#define CONVERTER_MEMOCONTROL_H

#include <QBasicTimer>
#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QPoint>
#include <QVariant>
#include <cstddef>
#include <optional>
#include <string_view>

#include "Caret.h"
#include "MemoInput.h"

class QMimeData;
class TextDocument;

class MemoControl : public QObject, public MemoInput {
    Q_OBJECT

public:
    explicit MemoControl(TMemo& memo);

    bool TakesShortcut(const QKeyEvent* key) const override;
    void KeyPress(QKeyEvent* event) override;
    void InputMethod(QInputMethodEvent* event) override;
    QVariant InputMethodQuery(Qt::InputMethodQuery query) const override;
    bool MousePress(QMouseEvent* event) override;
    void MouseMove(QMouseEvent* event) override;
    void MouseRelease(QMouseEvent* event) override;
    void MouseDoubleClick(QMouseEvent* event) override;
    void ContextMenu(QContextMenuEvent* event) override;
    void DragEnter(QDragEnterEvent* event) override;
    void DragMove(QDragMoveEvent* event) override;
    void DragLeave() override;
    void Drop(QDropEvent* event) override;

    void InsertText(QStringView characters) override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void DeleteSelection() override;
    void SelectAll() override;
    Caret& CaretKeys() override { return caret_; }
    void TextChanged() noexcept override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TextDocument& Document() const;
    void Move(Motion motion, bool select);
    void Backspace();
    void DeleteForward();
    void DeleteWordBackward();
    void DeleteWordForward();
    void BreakLine();
    void Undo();
    void Redo();
    // Inserts the text of `data`, which holds text, at `at`, or over the selection where `at`
    // is none. Data `fromAnotherProgram` is read as the bytes it came in where it can.
    void InsertMimeData(const QMimeData* data, std::optional<std::size_t> at,
                        bool fromAnotherProgram);
    // Puts another program's text, `bytes` of UTF-8, in place of the codes from `from` to `to`;
    // its ASCII codes stay in the bytes' buffer.
    void InsertUtf8(QByteArray bytes, std::size_t from, std::size_t to);
    // Puts `characters` in place of the codes from `from` to `to`, through the code page.
    void InsertCharacters(const QString& characters, std::size_t from, std::size_t to);
    void PasteFrom(QClipboard::Mode mode, std::optional<std::size_t> at);
    // The selection as the clipboard, a drag and the primary selection take it.
    QMimeData* SelectionData() const;
    void OfferPrimarySelection();
    void StartDrag();
    void SelectLineOnTripleClick(std::size_t at);
    // Where line `line` ends, after its line break if it has one.
    std::size_t LineEndWithBreak(std::size_t line) const;
    // Moves the selection's free end to `at`, under the pointer at `point`, by the unit that a
    // double or a triple click chose; true.
    bool ExtendTo(std::size_t at, QPoint point);
    std::optional<std::size_t> NearerWordEdge(std::size_t at, QPoint point) const;
    void ScrollWhileSelecting();

    TMemo& memo_;
    Caret caret_;
    QBasicTimer dragScrollTimer_;
    QBasicTimer tripleClickTimer_;
    QPoint tripleClickPoint_;
    QPoint pressPoint_;
    bool selectingByMouse_ = false;
    bool mayDrag_ = false;
    // What the mouse selects by: codes, or, after a double or a triple click, whole words or
    // whole lines from the one it selected, unitFrom_ to unitTo_.
    enum class Unit { Code, Word, Line };
    Unit unit_ = Unit::Code;
    std::size_t unitFrom_ = 0;
    std::size_t unitTo_ = 0;
};

#endif  // CONVERTER_MEMOCONTROL_H
