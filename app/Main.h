// The "Converter" window: an input area, an output area, six conversion buttons and "Clear".

#ifndef CONVERTER_MAIN_H
#define CONVERTER_MAIN_H

#include <QWidget>

#include "Engine.h"
#include "ui_Main.h"

class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

private slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button7Click();
    void Button5Click();
    void Button6Click();

private:
    using Conversion = converter::ConversionResult (*)(const converter::LineList&);

    // Runs `convert` on the input area's lines and shows its result, if it gives one, in place
    // of whatever the output area holds.
    void ShowConversion(Conversion convert);
};

// The one window of the program, from the moment it is built.
extern TForm1* Form1;

#endif  // CONVERTER_MAIN_H
