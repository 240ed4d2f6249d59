#include "Main.h"

#include <QFontMetrics>
#include <QScreen>

TForm1* Form1 = nullptr;

namespace {

constexpr QPoint kPlace(166, 143);

// The form's units: pixels at 96 pixels per inch, for the window's font at 11 pixels, in which
// the text "0" is 13 pixels high. That height is the font's line height (ascent and descent),
// which every text in the font takes, "0" included: 13 for the 11-pixel sans-serif face.
constexpr qreal kFormDpi = 96;
constexpr int kFormFontPixels = 11;
constexpr qreal kFormZeroHeight = 13;

QRect Scaled(const QRect& rect, qreal factor) {
    return {qRound(rect.x() * factor), qRound(rect.y() * factor), qRound(rect.width() * factor),
            qRound(rect.height() * factor)};
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    // The display's density is what Qt reports as logical, times the pixel ratio by which Qt
    // itself draws every pixel of the window larger; only the logical part is left to scale.
    const qreal pixelRatio = screen()->devicePixelRatio();
    const qreal displayDpi = screen()->logicalDotsPerInch() * pixelRatio;

    // Every control takes the window's font: the desktop's sans-serif face, 11 pixels high at
    // 96 pixels per inch, and as much larger as the display is denser.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(kFormFontPixels * displayDpi / kFormDpi / pixelRatio));
    setFont(font);

    setupUi(this);
    // The form then grows with the font, the client area and every control alike.
    const qreal factor = QFontMetrics(font).height() / kFormZeroHeight;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setGeometry(Scaled(control->geometry(), factor));
    setFixedSize(Scaled(rect(), factor).size());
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

void TForm1::ShowConversion(converter::Conversion convert, Result result) {
    converter::ConversionResult shown = convert(Memo1->Lines().All());
    if (!shown) return;
    Memo2->Clear();
    if (result == Result::Notation) {
        Memo2->Lines().AddWithoutLineBreaks(std::move(*shown));
    } else {
        Memo2->Lines().Add(std::move(*shown));
    }
}

void TForm1::Button1Click() { ShowConversion(converter::TextToBinary, Result::Notation); }
void TForm1::Button2Click() { ShowConversion(converter::BinaryToText, Result::Text); }
void TForm1::Button3Click() { ShowConversion(converter::HexToText, Result::Text); }
void TForm1::Button4Click() { ShowConversion(converter::TextToHex, Result::Notation); }
void TForm1::Button5Click() { ShowConversion(converter::TextToNonsens, Result::Notation); }
void TForm1::Button6Click() { ShowConversion(converter::NonsensToText, Result::Text); }

void TForm1::Button7Click() {
    Memo1->Clear();
    Memo2->Clear();
}
