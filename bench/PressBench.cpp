// A press in the window, from the click to the output area painted, against the editor's own
// floor: the same output area given the same result text and painted.
//   press_bench                 the table of presses and floors
//   press_bench --peak press    one 1 MiB "ASCII >> BINARY" press, then the peak memory
//   press_bench --peak floor    that press's floor, then the peak memory

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Application.h"
#include "CodePage.h"
#include "Inputs.h"
#include "Main.h"
#include "Memo.h"

namespace {

struct Press {
    const char* caption;
    const char* button;
    converter::ConversionResult (*convert)(const converter::LineList&);
    bool readsHex;
};

const Press kPresses[] = {
    {"ASCII >> BINARY", "Button1", converter::TextToBinary, false},
    {"ASCII >> HEX", "Button4", converter::TextToHex, false},
    {"HEX >> ASCII", "Button3", converter::HexToText, true},
};

// The input area's text: printable text of `size` codes, or its hexadecimal notation cut to
// `size` codes, in lines of 76.
QString InputText(const Press& press, std::size_t size) {
    converter::Text text = bench::PrintableText(size);
    if (press.readsHex) text = converter::TextToHex({text})->substr(0, size);
    QStringList lines;
    for (const converter::Text& line : bench::AsLines(text, 76)) {
        lines << codepage::FromCodes(line);
    }
    return lines.join(u'\n');
}

// The time from `act` to the output area painted, starting from an empty output area.
template <typename Act>
double TimeUntilPainted(TForm1& window, Act act) {
    auto* output = window.findChild<TMemo*>("Memo2");
    output->Clear();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    act(*output);
    output->repaint();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double TimePress(TForm1& window, const Press& press) {
    return TimeUntilPainted(window,
                            [&](TMemo&) { window.findChild<QPushButton*>(press.button)->click(); });
}

// The editor's own work: the output area given the text the press shows.
double TimeFloor(TForm1& window, const QString& shown) {
    return TimeUntilPainted(window, [&](TMemo& output) {
        QTextCursor end(output.document());
        end.insertText(shown);
    });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long PeakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    TForm1 window;
    window.show();
    QApplication::processEvents();
    auto* input = window.findChild<TMemo*>("Memo1");

    if (argc == 3 && QByteArray(argv[1]) == "--peak") {
        const Press& press = kPresses[0];
        const QString text = InputText(press, 1 << 20);
        input->setPlainText(text);
        QApplication::processEvents();
        const long before = PeakKib();
        if (QByteArray(argv[2]) == "press") {
            TimePress(window, press);
        } else {
            const converter::LineList lines = input->Lines().All();
            TimeFloor(window, codepage::FromCodes(*press.convert(lines)) + u'\n');
        }
        std::printf("%s %ld %ld\n", argv[2], before, PeakKib());
        return 0;
    }

    std::printf("%-18s %9s %11s %11s %8s\n", "press", "input", "press ms", "floor ms", "ratio");
    for (const Press& press : kPresses) {
        for (std::size_t size : {10u << 10, 100u << 10, 1u << 20}) {
            input->setPlainText(InputText(press, size));
            const QString shown = codepage::FromCodes(*press.convert(input->Lines().All())) + u'\n';
            std::vector<double> presses, floors;
            for (int run = 0; run < 5; ++run) {
                presses.push_back(TimePress(window, press));
                floors.push_back(TimeFloor(window, shown));
            }
            const double pressMs = Median(presses), floorMs = Median(floors);
            std::printf("%-18s %6zu KiB %11.2f %11.2f %8.2f\n", press.caption, size >> 10, pressMs,
                        floorMs, pressMs / floorMs);
        }
    }
    return 0;
}
