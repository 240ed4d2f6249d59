#include "Memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "CodePage.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

int TMemo::LineList::Count() const {
    const QTextDocument& document = *memo_.document();
    return document.blockCount() - (document.lastBlock().length() == 1 ? 1 : 0);
}

converter::Text TMemo::LineList::operator[](int index) const {
    return codepage::ToCodes(memo_.document()->findBlockByNumber(index).text());
}

converter::LineList TMemo::LineList::All() const {
    std::vector<converter::Text>& codes = memo_.codes_;
    codes.resize(static_cast<std::size_t>(Count()));
    QTextBlock block = memo_.document()->begin();
    for (converter::Text& line : codes) {
        line = codepage::ToCodes(block.text());
        block = block.next();
    }
    return converter::LineList(codes.begin(), codes.end());
}

void TMemo::LineList::Add(const converter::Text& line) {
    QTextCursor end(memo_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(codepage::FromCodes(line) + u'\n');
}

// Shift+Enter would break the line inside a paragraph, which reads as one line; every Enter
// starts a new line here.
void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isEnter && event->modifiers() & Qt::ShiftModifier) {
        QKeyEvent plainEnter(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                             event->text());
        QPlainTextEdit::keyPressEvent(&plainEnter);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The editor's own copy turns no-break spaces into spaces; a copied result has to keep every
// character so that it converts back to the same codes.
QMimeData* TMemo::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    return data;
}
