#include "Main.h"

#include <QFontMetrics>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "BusyPointer.h"
#include "Guard.h"
#include "Memory.h"

TForm1* Form1 = nullptr;

namespace {

// A press on this many codes, read or written, takes long enough (a first one above all, whose
// memory the system has yet to make ready) to show the busy pointer.
constexpr std::size_t kBusyPressCodes = std::size_t{32} << 20;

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
    for (const ButtonRole& role : kButtons) {
        findChild<QPushButton*>(QLatin1StringView(role.name))
            ->setText(QLatin1StringView(role.caption));
    }
    // The form then grows with the font, the client area and every control alike.
    const qreal factor = QFontMetrics(font).height() / kFormZeroHeight;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setGeometry(Scaled(control->geometry(), factor));
    setFixedSize(Scaled(rect(), factor).size());
    // The window opens at its own place on the screen rather than centred.
    move(kPlace);

    const auto handle = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { guard::Guarded([&] { (this->*handler)(); }); });
    };
    handle(Button1, &TForm1::Button1Click);
    handle(Button2, &TForm1::Button2Click);
    handle(Button3, &TForm1::Button3Click);
    handle(Button4, &TForm1::Button4Click);
    handle(Button5, &TForm1::Button5Click);
    handle(Button6, &TForm1::Button6Click);
    handle(Button7, &TForm1::Button7Click);
}

// The window is not on the screen yet when it is told it shows.
void TForm1::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) guard::Guarded([&] { BusyPointer::Prepare(*this); });
    QWidget::showEvent(event);
}

// Each step asks for its memory before it takes it, so that a press that cannot fit fails at
// once, rather than being ended by the kernel half way, with both areas lost.
void TForm1::ShowConversion(const ButtonRole& button) {
    const converter::Conversion convert = button.convert;
    const converter::Stretches input = Memo1->Lines().Text();
    const std::size_t resultCodes = converter::ResultSize(convert, input);
    const BusyPointer busy(std::max(Memo1->Size(), resultCodes) >= kBusyPressCodes);
    // An output too big to be kept for undo goes before the result is made, so that the press
    // holds one result, not two. Only an empty input gives no result, and it has the size 0.
    const std::size_t released = resultCodes > 0 && Memo2->Size() > kUndoMemory ? Memo2->Size() : 0;
    memory::Budget budget(resultCodes - std::min(resultCodes, released));
    if (released > 0) Memo2->Clear();

    // A text read back may hold line breaks, each a line for the output area to keep.
    std::optional<converter::FoldedResult> result =
        converter::ConvertFoldingLineBreaks(convert, input);
    if (!result) return;
    if (result->parts.LineBreaks() > 0)
        budget.TakeForLineIndex(result->parts.Codes(), result->parts.LineBreaks());
    if (released == 0) Memo2->Clear();
    Memo2->Lines().Add(std::move(*result));
}

void TForm1::Button1Click() { ShowConversion(ButtonNamed("Button1")); }
void TForm1::Button2Click() { ShowConversion(ButtonNamed("Button2")); }
void TForm1::Button3Click() { ShowConversion(ButtonNamed("Button3")); }
void TForm1::Button4Click() { ShowConversion(ButtonNamed("Button4")); }
void TForm1::Button5Click() { ShowConversion(ButtonNamed("Button5")); }
void TForm1::Button6Click() { ShowConversion(ButtonNamed("Button6")); }

void TForm1::Button7Click() {
    Memo1->Clear();
    Memo2->Clear();
}
