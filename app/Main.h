// The "Converter" window: an input area, an output area, six conversion buttons and "Clear".

#ifndef CONVERTER_MAIN_H
#define CONVERTER_MAIN_H

#include <QWidget>

#include "Buttons.h"
#include "ui_Main.h"

// Memo1, Memo2 and Button1 to Button7 come from the Designer form Main.ui: uic makes it the class
// Ui::TForm1 in ui_Main.h, whose setupUi builds them; it is inherited privately, so that only the
// window reaches its controls.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button7Click();
    void Button5Click();
    void Button6Click();

private:
    // Runs the conversion of `button` on the input area's lines and shows its result, if it
    // gives one, in place of whatever the output area holds. Refuses with std::bad_alloc, before
    // it changes anything, a press whose memory the system cannot give.
    void ShowConversion(const ButtonRole& button);
};

// The one window of the program, from the moment it is built.
extern TForm1* Form1;

#endif  // CONVERTER_MAIN_H
