// What a text area does with its input, as its view (TMemo) sees it: the view hands on each key,
// mouse, drag and input-method event, and the editing it offers, to the input that MakeMemoInput
// makes (MemoControl), which turns them into changes of the area's document. The view knows this
// interface alone, so that the view and its input do not include each other.

#ifndef CONVERTER_MEMOINPUT_H
#define CONVERTER_MEMOINPUT_H

#include <QStringView>
#include <QVariant>

class Caret;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class TMemo;

class MemoInput {
public:
    // Whether the area acts on `key` itself, even where a shortcut of the window would take it.
    virtual bool TakesShortcut(const QKeyEvent* key) const = 0;
    virtual void KeyPress(QKeyEvent* event) = 0;
    virtual void InputMethod(QInputMethodEvent* event) = 0;
    // An answer for the input method, or none where the area has nothing of its own to say.
    virtual QVariant InputMethodQuery(Qt::InputMethodQuery query) const = 0;
    // False where the area leaves the press to the scroll area.
    virtual bool MousePress(QMouseEvent* event) = 0;
    virtual void MouseMove(QMouseEvent* event) = 0;
    virtual void MouseRelease(QMouseEvent* event) = 0;
    virtual void MouseDoubleClick(QMouseEvent* event) = 0;
    virtual void ContextMenu(QContextMenuEvent* event) = 0;
    virtual void DragEnter(QDragEnterEvent* event) = 0;
    virtual void DragMove(QDragMoveEvent* event) = 0;
    virtual void DragLeave() = 0;
    virtual void Drop(QDropEvent* event) = 0;

    // Typing `characters`: they replace the selection, through the code page.
    virtual void InsertText(QStringView characters) = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    virtual void DeleteSelection() = 0;
    virtual void SelectAll() = 0;
    // Where the caret keys take the caret, and the row it shows in.
    virtual Caret& CaretKeys() = 0;
    // The document's codes changed, whatever changed them.
    virtual void TextChanged() noexcept = 0;

protected:
    ~MemoInput() = default;
};

// The input of `memo`, a child object of it, which it deletes with itself.
MemoInput* MakeMemoInput(TMemo& memo);

#endif  // CONVERTER_MEMOINPUT_H
