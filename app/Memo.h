// The window's text areas: a plain-text editor that hands its lines to the engine as codes.

#ifndef CONVERTER_MEMO_H
#define CONVERTER_MEMO_H

#include <QPlainTextEdit>

#include "Engine.h"

class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    // The area's lines as the user broke them (each Enter, each line break pasted in), whatever
    // the wrapping shows. The empty line after a final line break is not one of them, so an empty
    // area has none.
    class LineList {
    public:
        explicit LineList(TMemo& memo) : memo_(memo) {}

        int Count() const;
        converter::Text operator[](int index) const;
        // Appends `line` and a line break to the area's text.
        void Add(const converter::Text& line);

        // Lines 0 to Count() - 1, as the engine takes them: views into the area's codes, valid
        // until the next call.
        converter::LineList All() const;

    private:
        TMemo& memo_;
    };

    explicit TMemo(QWidget* parent = nullptr);

    LineList Lines() { return LineList(*this); }
    void Clear() { clear(); }

private:
    // The codes of the lines that All() last gave views into.
    std::vector<converter::Text> codes_;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
};

#endif  // CONVERTER_MEMO_H
