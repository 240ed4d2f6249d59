// The window against the work it cannot avoid, each figure a ratio of two times (or sizes)
// measured in the same run, one table each:
//   presses   each button from the click to the output area painted, against the engine's own
//             time for that conversion on the same line list; at 16 MiB the target is a ratio of
//             2, at 1 MiB twice the engine plus one frame
//   frames    one key typed at the end of a 16 MiB line, and one page scrolled in the
//             151 MB "ASCII >> BINARY" result, against one frame
//   paste     16 MiB pasted with Ctrl+V until painted, against taking the clipboard's text and
//             mapping it to codes; target 2
//   idle      the process's CPU time while the event loop runs with both areas full
//   press_bench --peak   in a fresh process: the memory the 16 MiB "ASCII >> BINARY" press
//                        takes over the idle window, against its input and result; target 1.5

#include <malloc.h>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "Application.h"
#include "CodePage.h"
#include "Inputs.h"
#include "Main.h"
#include "Memo.h"

namespace {

using converter::ConversionResult;
using converter::LineList;
using converter::Text;

constexpr std::size_t kLarge = std::size_t{16} << 20;
constexpr std::size_t kSmall = std::size_t{1} << 20;
constexpr double kFrameMs = 1000.0 / 60;
constexpr int kRuns = 9;

struct Press {
    const char* caption;
    const char* button;
    converter::Conversion convert;
    converter::Conversion writeInput;  // the notation a reading button reads
};

const Press kPresses[] = {
    {"ASCII >> BINARY", "Button1", converter::TextToBinary, nullptr},
    {"BINARY >> ASCII", "Button2", converter::BinaryToText, converter::TextToBinary},
    {"ASCII >> HEX", "Button4", converter::TextToHex, nullptr},
    {"HEX >> ASCII", "Button3", converter::HexToText, converter::TextToHex},
    {"ASCII >> NONSENS", "Button5", converter::TextToNonsens, nullptr},
    {"NONSENS >> ASCII", "Button6", converter::NonsensToText, converter::TextToNonsens},
};

// One line of `size` codes: printable text, or that text's notation cut to `size` codes.
Text InputCodes(const Press& press, std::size_t size) {
    Text text = bench::PrintableText(size);
    if (press.writeInput) text = press.writeInput({text})->substr(0, size);
    return text;
}

double MsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The window keeps the text that a press or a paste replaces, for undo, so their new text lands
// in memory the process has not used yet. So that the window and the work it is set against pay
// alike for fresh pages, instead of one reusing the other's warm ones, every text of 256 KiB or
// more is mapped on its own, which gives its pages back the moment it is freed (the allocator
// would otherwise keep some of them in its heap, warm, for whichever run comes next), and each
// timed run starts with the heap's freed memory given back too.
void MapLargeTextsOnTheirOwn() { mallopt(M_MMAP_THRESHOLD, 256 << 10); }
void GiveBackFreedMemory() { malloc_trim(0); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Act>
double MedianMs(int runs, Act act) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int run = 0; run < runs; ++run)
        times.push_back(act());
    return Median(times);
}

// The time from `act` until `area` is painted and the events it posted are handled.
template <typename Act>
double TimeUntilPainted(TMemo& area, Act act) {
    QElapsedTimer timer;
    timer.start();
    act();
    area.viewport()->repaint();
    QApplication::processEvents();
    return MsSince(timer);
}

void SendKey(QWidget& to, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&to, &release);
}

// Runs the event loop for `ms` milliseconds, waiting for events rather than polling.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Activate(TForm1& window, TMemo& input) {
    window.activateWindow();
    input.setFocus();
    for (int wait = 0; wait < 100 && !input.hasFocus(); ++wait)
        RunEventLoop(20);
    if (!input.hasFocus()) std::fprintf(stderr, "the input area did not get the focus\n");
}

// Fills an area with one line of codes the way a press fills the output area: no characters
// and no copy on the way.
void Fill(TMemo& area, Text codes) {
    area.Clear();
    area.Lines().Add(std::move(codes));
    area.viewport()->repaint();
    QApplication::processEvents();
}

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long StatusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

void PrintPresses(TForm1& window, TMemo& input, TMemo& output) {
    std::printf("%-18s %9s %10s %10s %13s %14s\n", "press", "input", "press ms", "engine ms",
                "press/engine", "press/allowed");
    for (std::size_t size : {kLarge, kSmall}) {
        for (const Press& press : kPresses) {
            Fill(input, InputCodes(press, size));
            const LineList lines = input.Lines().All();
            const double engineMs = MedianMs(kRuns, [&] {
                GiveBackFreedMemory();
                QElapsedTimer timer;
                timer.start();
                const ConversionResult result = press.convert(lines);
                return MsSince(timer);
            });
            auto* button = window.findChild<QPushButton*>(press.button);
            const double pressMs = MedianMs(kRuns, [&] {
                output.Clear();
                QApplication::processEvents();
                GiveBackFreedMemory();
                return TimeUntilPainted(output, [&] { button->click(); });
            });
            const double allowedMs = size == kLarge ? 2 * engineMs : 2 * engineMs + kFrameMs;
            std::printf("%-18s %6zu MiB %10.2f %10.2f %13.2f %14.2f\n", press.caption, size >> 20,
                        pressMs, engineMs, pressMs / engineMs, pressMs / allowedMs);
        }
    }
    std::printf("allowed: 2 x engine at 16 MiB, 2 x engine + one frame (16.7 ms) at 1 MiB\n");
}

void PrintFrames(TMemo& input, TMemo& output) {
    std::printf("\n%-40s %10s %12s\n", "one frame (16.7 ms) of work", "ms", "ms/frame");
    auto row = [](const char* what, double ms) {
        std::printf("%-40s %10.2f %12.2f\n", what, ms, ms / kFrameMs);
    };

    Fill(input, bench::PrintableText(kLarge));
    input.Select(input.Size() - 1, input.Size() - 1);
    QApplication::processEvents();
    row("key typed at the end of a 16 MiB line", MedianMs(kRuns, [&] {
            return TimeUntilPainted(input, [&] { SendKey(input, Qt::Key_A, Qt::NoModifier, "a"); });
        }));

    Fill(output, *converter::TextToBinary({bench::PrintableText(kLarge)}));
    QScrollBar* bar = output.verticalScrollBar();
    auto pageDown = [&] {
        return TimeUntilPainted(output,
                                [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    };
    row("page down at the top of 151 MB", MedianMs(kRuns, pageDown));
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    row("page down in the middle of 151 MB", MedianMs(kRuns, pageDown));
}

void PrintPaste(TMemo& input) {
    const Text codes = bench::PrintableText(kLarge);
    QApplication::clipboard()->setText(codepage::FromCodes(codes));
    QApplication::processEvents();

    const double transferMs = MedianMs(kRuns, [] {
        GiveBackFreedMemory();
        QElapsedTimer timer;
        timer.start();
        const Text pasted = codepage::ToCodes(QApplication::clipboard()->mimeData()->text());
        return MsSince(timer);
    });
    const double pasteMs = MedianMs(kRuns, [&] {
        input.Clear();
        QApplication::processEvents();
        GiveBackFreedMemory();
        return TimeUntilPainted(input, [&] { SendKey(input, Qt::Key_V, Qt::ControlModifier); });
    });
    if (input.Size() != kLarge) std::fprintf(stderr, "the paste gave %zu codes\n", input.Size());
    std::printf("\n%-24s %10s %18s %8s %12s\n", "paste", "paste ms", "clipboard+map ms", "ratio",
                "target");
    std::printf("%-24s %10.2f %18.2f %8.2f %12s\n", "16 MiB, Ctrl+V", pasteMs, transferMs,
                pasteMs / transferMs, "<= 2");
}

// CPU time over a few seconds of the event loop, with the caret blinking in a full input area
// over a full output area: what the program costs while the user only looks.
void PrintIdle(TForm1& window, TMemo& input, TMemo& output) {
    Fill(input, bench::PrintableText(kLarge));
    output.Clear();
    window.findChild<QPushButton*>("Button1")->click();
    Activate(window, input);
    RunEventLoop(500);

    constexpr int kIdleMs = 3000;
    const double before = CpuMs();
    RunEventLoop(kIdleMs);
    const double cpuMs = CpuMs() - before;
    std::printf("\n%-40s %14s %8s\n", "idle, 16 MiB in, 151 MB out, caret", "CPU ms per s",
                "CPU %");
    std::printf("%-40s %14.2f %8.2f\n", "3 s of the event loop", cpuMs * 1000 / kIdleMs,
                cpuMs * 100 / kIdleMs);
}

// The memory the 16 MiB "ASCII >> BINARY" press takes over the idle window. The input area is
// filled with its codes directly, so that no characters, clipboard or undo copy of them stand in
// memory, and idle is the resident size just before the click. The peak resident size can only
// grow, so the set-up must not reach as high as the press: it holds only the input itself.
// Everything the press allocates on top of idle (the line list, the engine's working texts, its
// result, the output area's buffer and indexes, and the painting) is set against the bytes the
// two areas hold after it.
void PrintPeak(TForm1& window, TMemo& input, TMemo& output) {
    const Press& press = kPresses[0];
    Fill(input, InputCodes(press, kLarge));
    RunEventLoop(200);
    const long idleKib = StatusKib("VmRSS:");
    TimeUntilPainted(output, [&] { window.findChild<QPushButton*>(press.button)->click(); });
    const long peakKib = StatusKib("VmHWM:");
    const double heldBytes = static_cast<double>(input.Size() + output.Size());
    std::printf("%-28s %12s %12s %14s %8s %8s\n", "peak memory", "idle KiB", "peak KiB",
                "in+out KiB", "ratio", "target");
    std::printf("%-28s %12ld %12ld %14.0f %8.2f %8s\n", "16 MiB ASCII >> BINARY press", idleKib,
                peakKib, heldBytes / 1024,
                static_cast<double>(peakKib - idleKib) * 1024 / heldBytes, "<= 1.5");
}

}  // namespace

int main(int argc, char* argv[]) {
    MapLargeTextsOnTheirOwn();
    TApplication application(argc, argv);
    TForm1 window;
    window.show();
    auto* input = window.findChild<TMemo*>("Memo1");
    auto* output = window.findChild<TMemo*>("Memo2");
    Activate(window, *input);

    if (argc == 2 && QByteArray(argv[1]) == "--peak") {
        PrintPeak(window, *input, *output);
        return 0;
    }
    PrintPresses(window, *input, *output);
    PrintFrames(*input, *output);
    PrintPaste(*input);
    PrintIdle(window, *input, *output);
    return 0;
}
