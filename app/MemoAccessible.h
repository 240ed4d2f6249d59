// What assistive technology sees of a text area: its text, caret and selection, through Qt's
// accessible text interfaces, and the edits it may make there. Offsets count codes, which are
// characters one for one, each line break included.

#ifndef CONVERTER_MEMOACCESSIBLE_H
#define CONVERTER_MEMOACCESSIBLE_H

#include <QAccessibleWidget>
#include <cstddef>
#include <utility>

class TMemo;

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    // Lets Qt build one of these for every text area; once is enough.
    static void Install();

    explicit MemoAccessible(TMemo* memo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // Text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text kind) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    // By code, by word, by row as the area shows it ("line"), by line as typed ("paragraph",
    // and "sentence"), each worked out around the offset without reading the rest of the text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override;

    // Editable text
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    using Stretch = std::pair<std::size_t, std::size_t>;

    TMemo* Memo() const;
    // `offset` within the text, as the area counts.
    std::size_t Clamped(int offset) const;
    // The stretch of text of kind `boundary` that the code at `offset` stands in.
    Stretch SegmentAt(std::size_t offset, QAccessible::TextBoundaryType boundary) const;
    QString Segment(Stretch segment, int* startOffset, int* endOffset) const;
    // The text of the stretch `find` gives, and where it lies.
    template <typename Find>
    QString GuardedSegment(int offset, int* startOffset, int* endOffset, const Find& find) const;
    QRect CharacterRect(std::size_t at) const;
};

#endif  // CONVERTER_MEMOACCESSIBLE_H
