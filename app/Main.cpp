#include "Main.h"

TForm1* Form1 = nullptr;

namespace {

constexpr QPoint kPlace(166, 143);

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    // Every control takes the window's font: the desktop's sans-serif face, 11 pixels high.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    setupUi(this);
    // The window opens at its own place on the screen rather than centred.
    move(kPlace);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
}

void TForm1::ShowConversion(Conversion convert) {
    converter::ConversionResult result = convert(Memo1->Lines().All());
    if (!result) return;
    Memo2->Clear();
    Memo2->Lines().Add(std::move(*result));
}

void TForm1::Button1Click() { ShowConversion(converter::TextToBinary); }
void TForm1::Button2Click() { ShowConversion(converter::BinaryToText); }
void TForm1::Button3Click() { ShowConversion(converter::HexToText); }
void TForm1::Button4Click() { ShowConversion(converter::TextToHex); }
void TForm1::Button5Click() { ShowConversion(converter::TextToNonsens); }
void TForm1::Button6Click() { ShowConversion(converter::NonsensToText); }

void TForm1::Button7Click() {
    Memo1->Clear();
    Memo2->Clear();
}
