// Driving the window as a user does: pressing its buttons, typing, pasting and copying with real
// key and mouse events.

#ifndef CONVERTER_TESTS_DRIVING_H
#define CONVERTER_TESTS_DRIVING_H

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>

#include "Button.h"
#include "Buttons.h"
#include "Main.h"
#include "Memo.h"

namespace {

// Presses the button with the caption `caption`.
inline void Press(QWidget& window, const QString& caption) {
    for (const ButtonRole& role : kButtons) {
        auto* button = window.findChild<TButton*>(QLatin1StringView(role.name));
        if (button->text() == caption) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button \"%1\"").arg(caption)));
}

// Types `lines` into `memo`, pressing Enter between them. A character beyond ASCII comes as
// the text of a key without a key code, as an input method sends it.
inline void Type(TMemo* memo, const QStringList& lines) {
    memo->setFocus();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(memo, Qt::Key_Return);
        for (const char32_t codePoint : lines[i].toUcs4()) {
            const QString character = QString::fromUcs4(&codePoint, 1);
            if (character.front().unicode() < 128) {
                QTest::keyClicks(memo, character);
            } else {
                QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, character, Qt::NoModifier);
            }
        }
    }
}

inline void Paste(TMemo* memo, const QString& text) {
    QApplication::clipboard()->setText(text);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
}

inline QString Copy(TMemo* memo) {
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    return QApplication::clipboard()->text();
}

// A test class whose every test function starts with a window of its own, shown and active.
class WindowFixture : public QObject {
protected:
    std::unique_ptr<TForm1> window_;
    TMemo* input_ = nullptr;
    TMemo* output_ = nullptr;

    // For the test class's init().
    void ShowNewWindow() {
        window_ = std::make_unique<TForm1>();
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        input_ = window_->findChild<TMemo*>("Memo1");
        output_ = window_->findChild<TMemo*>("Memo2");
    }
};

}  // namespace

#endif  // CONVERTER_TESTS_DRIVING_H
