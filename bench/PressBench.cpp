// The window against the work it cannot avoid, each figure a ratio of two times (or sizes)
// measured in the same run, one table each:
//   presses   each button from the click to the output area painted, against the engine's own
//             time for that conversion on the same line list; at 16 MiB the target is a ratio of
//             2, at 1 MiB twice the engine plus one frame
//   10M lines each button on 10 million short lines, from the click to the output area painted,
//             against the engine on the same text joined as one line, the quickest form it
//             takes, so that the ratio is all the window's own; target 2. The writing buttons
//             read 10 million lines of 3 printable codes; the reading buttons read the notation
//             of 10 million printable codes one item a line: binary and hexadecimal with a line
//             break in place of each space between items, the symbol code with one after each
//             group of three
//   frames    until painted, against one frame: one key typed at the end of a 16 MiB line; one
//             page scrolled, Ctrl+End, and a mouse drag of the scroll bar's thumb to its end,
//             in the 151 MB "ASCII >> BINARY" result (the last two each on the result just put
//             in the area, as a press leaves it)
//   keys      one key typed at the top of 16 MiB of 8M lines of one code, and at the end of a
//             16 MiB line: the area's own work, against 50 µs. That work ("send") is the time
//             QApplication::sendEvent takes to deliver the key's press and release to the area,
//             with the events the area and its parts posted on the way delivered too, but no
//             painting: a repaint takes hundreds of microseconds and varies by tens, which would
//             bury a key's few. Lest work move from the key into painting unseen, "paint +" is the
//             first painting of the area's text after the key (QWidget::render off the screen)
//             less the one just before it; it swings by some 20 µs either way with what the key
//             left in the caches, so it is a check beside the figure, not part of it. Then the
//             first key after pasting each text, against the key after it; target 1
//   paste     16 MiB pasted with Ctrl+V until painted, against taking the clipboard's text and
//             mapping it to codes; target 2
//   X paste   16 MiB pasted with Ctrl+V until painted while another process (xclip) owns the
//             clipboard, against "xclip -selection clipboard -o > file" reading it; target 2
//   idle      the process's CPU time while the event loop runs with both areas full
// With --big, the big texts' tables: each press after typing at both ends of the text, at 16 MiB,
// 256 MiB and 1 GiB and on 10 million lines of 2 and of 76 codes, the first press apart from the
// later ones; pastes and copies against xclip; a key at the top of a long line, then idle. A
// second argument, "ASCII >> BINARY/256 MiB line" say, prints that one press's row alone.
// And, each in a fresh process of its own, since a process's peak memory can only grow, the
// memory an action takes over the idle window (VmHWM after it less VmRSS before it):
//   press_bench --peak        the 16 MiB "ASCII >> BINARY" press, against its input and result;
//                             target 1.5
//   press_bench --peak-paste  Ctrl+V of 10 million lines of 3 printable codes, which the process
//                             itself holds on the clipboard, against the pasted codes; target 2
//   press_bench --peak-copy   Ctrl+A and Ctrl+C of the 151 MB "ASCII >> BINARY" result, against
//                             the copied codes; target 1.5
// and `press_bench --transfers`, the pastes from and copies to another program (xclip) alone, as
// `press_bench --big` prints them among its tables.

#include <malloc.h>
#include <sys/mman.h>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "Buttons.h"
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

// The key table's texts: 8M lines of one code each fill 16 MiB, their line breaks included.
constexpr std::size_t kKeyTextLines = std::size_t{8} << 20;
constexpr double kKeyWorkUs = 50;
// A key's own work is a few microseconds set against a repaint of a few hundred: more runs.
constexpr int kKeyRuns = 51;

// The 10M-lines table: lines of 3 codes for the writing buttons, one item a line for the
// reading ones.
constexpr std::size_t kManyLines = 10'000'000;
constexpr std::size_t kShortLineWidth = 3;
constexpr int kManyLinesRuns = 5;

// The conversion buttons in the order of the tables: each writer, then the one that reads its
// notation back.
const std::vector<ButtonRole> kPresses = [] {
    std::vector<ButtonRole> presses;
    for (const ButtonRole& writer : kButtons) {
        if (!writer.convert || writer.ReadsBack()) continue;
        presses.push_back(writer);
        for (const ButtonRole& reader : kButtons) {
            if (reader.notation == writer.convert) presses.push_back(reader);
        }
    }
    return presses;
}();

// A press's caption as printf takes it.
std::string CaptionOf(const ButtonRole& press) { return std::string(press.caption); }

QPushButton* ButtonOf(TForm1& window, const ButtonRole& press) {
    return window.findChild<QPushButton*>(QLatin1StringView(press.name));
}

// One line of `size` codes: printable text, or that text's notation cut to `size` codes.
Text InputCodes(const ButtonRole& press, std::size_t size) {
    Text text = bench::PrintableText(size);
    if (press.notation) text = press.notation({text})->substr(0, size);
    return text;
}

// `codes` cut into lines of `width` codes, with one CR between neighbours.
Text InLines(std::string_view codes, std::size_t width) {
    Text text;
    text.reserve(codes.size() + codes.size() / width);
    for (std::size_t at = 0; at < codes.size(); at += width) {
        if (at > 0) text += converter::CR;
        text += codes.substr(at, width);
    }
    return text;
}

// The input of the 10M-lines table: `lines` lines of a few printable codes for a writing button;
// for a reading one, the notation of `lines` printable codes, one item a line.
Text ManyLinesInput(const ButtonRole& press, std::size_t lines) {
    if (!press.notation) {
        return InLines(bench::PrintableText(lines * kShortLineWidth), kShortLineWidth);
    }
    const Text codes = bench::PrintableText(lines);
    Text notation = *press.notation({codes});
    if (press.notation == converter::TextToNonsens) return InLines(notation, 3);
    std::replace(notation.begin(), notation.end(), ' ', converter::CR);
    return notation;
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

// Touches `bytes` of fresh memory on every CPU and gives it back. This machine hands memory that
// has lain free for some seconds back to its host, and the next touch of it costs many times a
// fresh page's usual faulting and zeroing (2 GiB: 6.6 s on one thread, 0.15 s once warm), so a
// first run pays that or not as the runs before it left memory. A first press and the engine's
// first run in a fresh process each run right after this, on memory in the same state.
void WarmFreeMemory(std::size_t bytes) {
    void* const mapped =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    madvise(mapped, bytes, MADV_HUGEPAGE);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t each = (bytes + threads - 1) / threads;
    {
        std::vector<std::jthread> touching;
        for (unsigned part = 0; part < threads; ++part) {
            touching.emplace_back([=] {
                char* const begin = static_cast<char*>(mapped);
                for (std::size_t at = part * each; at < std::min(bytes, (part + 1) * each);
                     at += 4096)
                    begin[at] = 1;
            });
        }
    }
    munmap(mapped, bytes);
}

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

// The time from `act` until `area` is painted and the events it posted are handled. The area
// is painted as the event loop paints it, with all else the act changed (a scroll bar) in one
// flush to the display, where a repaint() of its own would flush it alone first.
template <typename Act>
double TimeUntilPainted(TMemo& area, Act act) {
    QElapsedTimer timer;
    timer.start();
    act();
    area.viewport()->update();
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

// Paints `area` as it stands now, with the events it has pending handled.
void Repaint(TMemo& area) {
    area.viewport()->repaint();
    QApplication::processEvents();
}

// Fills an area with one line of codes the way a press fills the output area: no characters
// and no copy on the way.
void Fill(TMemo& area, Text codes) {
    area.Clear();
    area.Lines().Add(std::move(codes));
    Repaint(area);
}

struct KeyWork {
    double sendUs;        // the key's dispatch, with the events the area posted for itself
    double paintExtraUs;  // what the key adds to the area's next painting
};

// The time `area` takes to paint its text into `canvas`, off the screen: its own painting code,
// without the X server's share.
double PaintNs(TMemo& area, QImage& canvas) {
    QElapsedTimer timer;
    timer.start();
    area.viewport()->render(&canvas);
    return static_cast<double>(timer.nsecsElapsed());
}

// Types "a" at the caret of `area`; the top comment says how its work is told from painting's.
KeyWork TypeKey(TMemo& area, QImage& canvas) {
    const double unchangedNs = PaintNs(area, canvas);
    QElapsedTimer timer;
    timer.start();
    SendKey(area, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendPostedEvents(&area);
    for (QObject* part : area.findChildren<QObject*>())
        QCoreApplication::sendPostedEvents(part);
    const double sendNs = static_cast<double>(timer.nsecsElapsed());
    const double paintNs = PaintNs(area, canvas);
    Repaint(area);
    return {sendNs / 1e3, (paintNs - unchangedNs) / 1e3};
}

// Drags the thumb of a vertical scroll bar to the bar's end with the mouse: pressed at the
// thumb's middle, moved to the bar's bottom pixel, released there, through the bar's own
// handling of a drag.
void DragThumbToEnd(QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    const QPoint from =
        bar.style()
            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar)
            .center();
    const QPoint to(from.x(), bar.height() - 1);
    auto send = [&bar](QEvent::Type type, QPoint at, Qt::MouseButton button,
                       Qt::MouseButtons held) {
        QMouseEvent event(type, at, bar.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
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

struct PressAndEngine {
    double pressMs;
    double engineMs;
};

// The median of `runs` presses of `press`'s button, from the click to the output area painted,
// and of as many runs of its conversion on `lines`, each into fresh memory.
PressAndEngine PressAgainstEngine(TForm1& window, TMemo& output, const ButtonRole& press,
                                  const LineList& lines, int runs) {
    // The input settles its rows while idle, in slices that would otherwise fall between a
    // press and its paint; the engine alone does no such work.
    for (auto* input = window.findChild<TMemo*>("Memo1"); input->RowsOfText().Unsettled();)
        RunEventLoop(10);
    const double engineMs = MedianMs(runs, [&] {
        GiveBackFreedMemory();
        QElapsedTimer timer;
        timer.start();
        const ConversionResult result = press.convert(lines);
        return MsSince(timer);
    });
    auto* button = ButtonOf(window, press);
    const double pressMs = MedianMs(runs, [&] {
        output.Clear();
        QApplication::processEvents();
        GiveBackFreedMemory();
        return TimeUntilPainted(output, [&] { button->click(); });
    });
    return {pressMs, engineMs};
}

void PrintPresses(TForm1& window, TMemo& input, TMemo& output) {
    std::printf("%-18s %9s %10s %10s %13s %14s\n", "press", "input", "press ms", "engine ms",
                "press/engine", "press/allowed");
    for (std::size_t size : {kLarge, kSmall}) {
        for (const ButtonRole& press : kPresses) {
            const Text codes = InputCodes(press, size);
            Fill(input, codes);
            const auto [pressMs, engineMs] =
                PressAgainstEngine(window, output, press, LineList{codes}, kRuns);
            const double allowedMs = size == kLarge ? 2 * engineMs : 2 * engineMs + kFrameMs;
            std::printf("%-18s %6zu MiB %10.2f %10.2f %13.2f %14.2f\n", CaptionOf(press).c_str(),
                        size >> 20, pressMs, engineMs, pressMs / engineMs, pressMs / allowedMs);
        }
    }
    std::printf("allowed: 2 x engine at 16 MiB, 2 x engine + one frame (16.7 ms) at 1 MiB\n");
}

// The longest time the event loop went without handling a timer of 1 ms while `act` ran: how long
// the window could not answer the user.
template <typename Act>
double LongestBlockMs(Act act) {
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ping;
    ping.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        longest = std::max(longest, MsSince(sinceTick));
        sinceTick.restart();
    });
    sinceTick.start();
    ping.start(1);
    act();
    RunEventLoop(5);
    return std::max(longest, MsSince(sinceTick) - 5);
}

// ---- Presses and transfers from 16 MiB to 1 GiB and on 10 million lines ----

// A text of one line of `width` codes, or of `lines` lines of `width` codes each.
struct Shape {
    const char* name;
    std::size_t lines;
    std::size_t width;
    std::size_t Codes() const { return lines * width + (lines - 1); }
};

constexpr std::size_t kHuge = std::size_t{1} << 30;
const Shape kShapes[] = {
    {"16 MiB line", 1, kLarge},
    {"256 MiB line", 1, std::size_t{256} << 20},
    {"1 GiB line", 1, kHuge},
    {"10M lines of 2", kManyLines, 2},
    {"10M lines of 76", kManyLines, 76},
};
// What Qt, the X server's replies and the window take besides the texts themselves.
constexpr std::size_t kMemoryMargin = std::size_t{1} << 30;

// The memory Linux reports as available, in bytes.
std::size_t AvailableMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            return line.mid(13).trimmed().split(' ').first().toULongLong() << 10;
        }
    }
    return 0;
}

// Whether `bytes` fit into the memory available now; where they do not, a note says so.
bool FitsOrSays(std::size_t bytes, const char* what, const char* shape) {
    const std::size_t available = AvailableMemory();
    if (bytes + kMemoryMargin <= available) return true;
    std::printf("%-18s %-16s skipped: needs %zu MiB, %zu MiB available\n", what, shape,
                (bytes + kMemoryMargin) >> 20, available >> 20);
    return false;
}

// `shape` filled with `block` over and over, a line break (`lineBreak`) between lines: a text
// of any size made at the speed of copying, the same wherever it is asked for.
Text Tiled(const Text& block, const Shape& shape, char lineBreak) {
    Text text(shape.Codes(), '\0');
    std::size_t from = 0;
    char* out = text.data();
    for (std::size_t line = 0; line < shape.lines; ++line) {
        if (line > 0) *out++ = lineBreak;
        for (std::size_t left = shape.width; left > 0;) {
            const std::size_t taken = std::min(left, block.size() - from);
            out = std::copy_n(block.data() + from, taken, out);
            from = (from + taken) % block.size();
            left -= taken;
        }
    }
    return text;
}

// From now on VmHWM counts from the resident size of this moment.
void ResetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) {
        std::fprintf(stderr, "could not reset the peak memory\n");
    }
}

bool WriteFile(const QString& path, const std::vector<std::string_view>& stretches) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const std::string_view stretch : stretches) {
        if (file.write(stretch.data(), static_cast<qint64>(stretch.size())) !=
            static_cast<qint64>(stretch.size())) {
            return false;
        }
    }
    return true;
}

// The time `program` takes from its start to its end, its standard output going to `output`,
// while this process's event loop runs, so that it can answer the program's requests.
double RunServingMs(const QString& program, const QStringList& arguments, const QString& output) {
    QProcess process;
    process.setStandardOutputFile(output);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    loop.exec();
    return MsSince(timer);
}

const QStringList kXclipRead = {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                QStringLiteral("-o")};

// Another program owning the clipboard for as long as the object lives: xclip serving a file's
// bytes, in the foreground (-quiet) so that it stays this process's child until it is ended.
class XclipOwner {
public:
    explicit XclipOwner(const QString& file) {
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                        QStringLiteral("clipboard"), QStringLiteral("-i"), file});
        if (!process_.waitForStarted()) return;
        // xclip reads all of its file before it takes the clipboard.
        for (int wait = 0; wait < 2000 && !Owns(); ++wait)
            RunEventLoop(10);
    }
    ~XclipOwner() {
        process_.terminate();
        process_.waitForFinished();
    }
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

    static bool Owns() {
        QClipboard* clipboard = QApplication::clipboard();
        return !clipboard->ownsClipboard() && clipboard->mimeData() &&
               clipboard->mimeData()->hasText();
    }

private:
    QProcess process_;
};

// The engine's own time for `press` on the text of `file`, handed over as one view, in a fresh
// process: its first run, in memory nothing there has used yet.
double FreshEngineMs(const ButtonRole& press, const QString& file) {
    QProcess process;
    process.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--engine-once"),
         QString::fromLatin1(press.caption.data(), qsizetype(press.caption.size())), file});
    process.waitForFinished(-1);
    bool read = false;
    const double ms = process.readAllStandardOutput().trimmed().toDouble(&read);
    if (!read) std::fprintf(stderr, "the fresh engine gave no time\n");
    return ms;
}

// The mode of that fresh process: maps the file as a whole, then times one conversion of it.
int RunEngineOnce(const char* caption, const char* path) {
    for (const ButtonRole& press : kPresses) {
        if (press.caption != caption) continue;
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const auto size = static_cast<std::size_t>(file.size());
        const void* mapped = size == 0 ? nullptr
                                       : mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                                              file.handle(), 0);
        if (mapped == MAP_FAILED) return 1;
        QElapsedTimer timer;
        timer.start();
        const ConversionResult result =
            press.convert({std::string_view(static_cast<const char*>(mapped), size)});
        std::printf("%.3f\n", MsSince(timer));
        return 0;
    }
    return 2;
}

// Each button on each shape after two codes typed at each end of the text, which cut the area's
// text into pieces: the first press against the engine's first run in a fresh process on the
// same codes, later presses against the engine here on the same stretches the window hands it;
// and the longest the event loop was blocked over those presses.
void PrintPressesAfterTyping(TForm1& window, TMemo& input, TMemo& output,
                             const std::string& onlyRow) {
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("input"));
    std::printf("\n%-18s %-16s %9s %9s %7s %9s %9s %7s %9s\n", "press, typed ends", "text",
                "first ms", "fresh ms", "ratio", "later ms", "engine ms", "ratio", "blocked");
    for (const Shape& shape : kShapes) {
        for (const ButtonRole& press : kPresses) {
            if (!onlyRow.empty() && onlyRow != CaptionOf(press) + "/" + shape.name) continue;
            const Text block = InputCodes(press, kLarge);
            const std::size_t codes = shape.Codes() + 4;
            const double resultPerCode =
                static_cast<double>(converter::ResultSize(press.convert, LineList{block})) /
                static_cast<double>(block.size());
            const auto result =
                static_cast<std::size_t>(resultPerCode * static_cast<double>(codes));
            if (!FitsOrSays(2 * codes + result, CaptionOf(press).c_str(), shape.name)) continue;
            Fill(input, Tiled(block, shape, converter::CR));
            const Text typed = block.substr(0, 2);
            SendKey(input, Qt::Key_Home, Qt::ControlModifier);
            for (char code : typed)
                SendKey(input, code, Qt::NoModifier, QString(QChar::fromLatin1(code)));
            SendKey(input, Qt::Key_End, Qt::ControlModifier);
            for (char code : typed)
                SendKey(input, code, Qt::NoModifier, QString(QChar::fromLatin1(code)));
            const converter::Stretches stretches = input.Lines().Text();
            if (!WriteFile(file, stretches.views)) std::fprintf(stderr, "could not write\n");
            // As in PressAgainstEngine, the presses wait for the input to settle its rows.
            while (input.RowsOfText().Unsettled())
                RunEventLoop(10);

            auto* button = ButtonOf(window, press);
            const auto pressMs = [&] {
                output.Clear();
                QApplication::processEvents();
                GiveBackFreedMemory();
                return TimeUntilPainted(output, [&] { button->click(); });
            };
            const std::size_t touched = 2 * codes + result;
            double firstMs = 0;
            output.Clear();
            GiveBackFreedMemory();
            WarmFreeMemory(touched);
            double blockedMs = LongestBlockMs([&] { firstMs = pressMs(); });
            output.Clear();
            GiveBackFreedMemory();
            WarmFreeMemory(touched);
            const double freshMs = FreshEngineMs(press, file);
            // A press of a few milliseconds moves by a third from one to the next here, so those
            // rows take the median of more.
            const int runs = codes > kLarge * 4 ? 2 : codes > kLarge * 2 ? 3 : 9;
            double laterMs = 0;
            blockedMs =
                std::max(blockedMs, LongestBlockMs([&] { laterMs = MedianMs(runs, pressMs); }));
            output.Clear();
            const double engineMs = MedianMs(runs, [&] {
                GiveBackFreedMemory();
                QElapsedTimer timer;
                timer.start();
                const ConversionResult converted = converter::Convert(press.convert, stretches);
                return MsSince(timer);
            });
            std::printf("%-18s %-16s %9.1f %9.1f %7.2f %9.1f %9.1f %7.2f %9.1f\n",
                        CaptionOf(press).c_str(), shape.name, firstMs, freshMs, firstMs / freshMs,
                        laterMs, engineMs, laterMs / engineMs, blockedMs);
            input.Clear();
            QFile::remove(file);
            GiveBackFreedMemory();
        }
    }
    std::printf(
        "first: the first press on the text, against the engine's first run in a fresh process "
        "on the same codes as one view, each right after as much fresh memory as the press "
        "needs was touched and given back\nlater: the median of later presses, against the "
        "engine here on the same stretches; blocked: the longest the event loop waited, ms\n");
}

// The longest the event loop waits after a key typed at the top of a long line, over a second
// of settling its rows after it; target one frame.
void PrintSettlingAfterKey(TMemo& input) {
    std::printf("\n%-40s %10s %12s\n", "key at the top of a line, then idle", "blocked ms",
                "ms/frame");
    for (const Shape& shape : {kShapes[0], kShapes[1], kShapes[2]}) {
        if (!FitsOrSays(2 * shape.Codes(), "key at the top", shape.name)) continue;
        Fill(input, Tiled(bench::PrintableText(kLarge), shape, converter::CR));
        input.Select(0, 0);
        RunEventLoop(300);
        const double blockedMs = LongestBlockMs([&] {
            SendKey(input, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            RunEventLoop(1000);
        });
        std::printf("%-40s %10.1f %12.2f\n", shape.name, blockedMs, blockedMs / kFrameMs);
        input.Clear();
    }
}

void PrintPressesOnManyLines(TForm1& window, TMemo& input, TMemo& output) {
    std::printf("\n%-18s %9s %10s %10s %13s %8s\n", "press, 10M lines", "input MB", "press ms",
                "engine ms", "press/engine", "target");
    for (const ButtonRole& press : kPresses) {
        const Text text = ManyLinesInput(press, kManyLines);
        Fill(input, text);
        if (input.Lines().Count() + 1 < kManyLines) {
            std::fprintf(stderr, "the input area holds %zu lines\n", input.Lines().Count());
        }
        const auto [pressMs, engineMs] =
            PressAgainstEngine(window, output, press, LineList{text}, kManyLinesRuns);
        std::printf("%-18s %9.1f %10.2f %10.2f %13.2f %8s\n", CaptionOf(press).c_str(),
                    static_cast<double>(text.size()) / 1e6, pressMs, engineMs, pressMs / engineMs,
                    "<= 2");
    }
    std::printf("engine: the same text joined as one line\n");
    output.Clear();
    input.Clear();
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

    const Text result = *converter::TextToBinary({bench::PrintableText(kLarge)});
    Fill(output, result);
    QScrollBar* bar = output.verticalScrollBar();
    auto pageDown = [&] {
        return TimeUntilPainted(output,
                                [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); });
    };
    row("page down at the top of 151 MB", MedianMs(kRuns, pageDown));
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    row("page down in the middle of 151 MB", MedianMs(kRuns, pageDown));

    row("Ctrl+End in 151 MB", MedianMs(kRuns, [&] {
            Fill(output, result);
            return TimeUntilPainted(output,
                                    [&] { SendKey(output, Qt::Key_End, Qt::ControlModifier); });
        }));
    if (output.CaretPosition() != output.Size()) std::fprintf(stderr, "Ctrl+End missed the end\n");
    row("thumb dragged to the end of 151 MB", MedianMs(kRuns, [&] {
            Fill(output, result);
            return TimeUntilPainted(output, [&] { DragThumbToEnd(*bar); });
        }));
    // The area keeps its last page full, so its top stops a page short of the bar's end.
    if (bar->value() + bar->pageStep() < bar->maximum()) {
        std::fprintf(stderr, "the drag left the end out of sight\n");
    }
}

// One key typed in 16 MiB of short lines and in a 16 MiB line: first a few keys after the text
// is filled in, then as many as kKeyRuns, each timed; then the first key after pasting the text,
// and the one after it.
void PrintKeys(TMemo& input) {
    struct Case {
        const char* where;
        Text text;
        bool atTop;
    };
    const Case cases[] = {
        {"at the top of 8M short lines", InLines(bench::PrintableText(kKeyTextLines), 1), true},
        {"at the end of a 16 MiB line", bench::PrintableText(kLarge), false},
    };
    QImage canvas(input.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::printf("\n%-40s %9s %10s %10s %8s\n", "one key typed in 16 MiB, own work", "send us",
                "paint +us", "send/50 us", "target");
    for (const Case& typed : cases) {
        Fill(input, typed.text);
        const std::size_t caret = typed.atTop ? 0 : input.Size() - 1;
        input.Select(caret, caret);
        for (int warmUp = 0; warmUp < 3; ++warmUp)
            TypeKey(input, canvas);
        std::vector<double> sendUs;
        std::vector<double> paintExtraUs;
        for (int run = 0; run < kKeyRuns; ++run) {
            const KeyWork work = TypeKey(input, canvas);
            sendUs.push_back(work.sendUs);
            paintExtraUs.push_back(work.paintExtraUs);
        }
        std::printf("%-40s %9.1f %10.1f %10.2f %8s\n", typed.where, Median(sendUs),
                    Median(paintExtraUs), Median(sendUs) / kKeyWorkUs, "<= 1");
    }

    std::printf("%-40s %9s %10s %10s %8s %10s\n", "first key after a paste, own work", "first us",
                "next us", "first/next", "target", "paint +us");
    for (const Case& typed : cases) {
        QApplication::clipboard()->setText(codepage::FromCodes(typed.text));
        QApplication::processEvents();
        std::vector<double> firstUs;
        std::vector<double> nextUs;
        std::vector<double> firstPaintExtraUs;
        for (int run = 0; run < kRuns; ++run) {
            input.Clear();
            SendKey(input, Qt::Key_V, Qt::ControlModifier);
            Repaint(input);
            if (input.Size() != typed.text.size()) {
                std::fprintf(stderr, "the paste gave %zu codes\n", input.Size());
            }
            if (typed.atTop) input.Select(0, 0);
            Repaint(input);
            const KeyWork first = TypeKey(input, canvas);
            firstUs.push_back(first.sendUs);
            firstPaintExtraUs.push_back(first.paintExtraUs);
            nextUs.push_back(TypeKey(input, canvas).sendUs);
        }
        std::printf("%-40s %9.1f %10.1f %10.2f %8s %10.1f\n", typed.where, Median(firstUs),
                    Median(nextUs), Median(firstUs) / Median(nextUs), "<= 1",
                    Median(firstPaintExtraUs));
    }
    input.Clear();
}

// The median time of a 16 MiB Ctrl+V into the emptied area, until painted.
double MedianCtrlVMs(TMemo& input) {
    const double pasteMs = MedianMs(kRuns, [&] {
        input.Clear();
        QApplication::processEvents();
        GiveBackFreedMemory();
        return TimeUntilPainted(input, [&] { SendKey(input, Qt::Key_V, Qt::ControlModifier); });
    });
    if (input.Size() != kLarge) std::fprintf(stderr, "the paste gave %zu codes\n", input.Size());
    return pasteMs;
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
    const double pasteMs = MedianCtrlVMs(input);
    std::printf("\n%-24s %10s %18s %8s %12s\n", "paste", "paste ms", "clipboard+map ms", "ratio",
                "target");
    std::printf("%-24s %10.2f %18.2f %8.2f %12s\n", "16 MiB, Ctrl+V", pasteMs, transferMs,
                pasteMs / transferMs, "<= 2");
}

// Transfers with another program (xclip) at each shape of printable text with a line feed
// between lines: a Ctrl+V of what xclip owns, until painted, against "xclip -o" of the same bytes
// into a file; then the same bytes in the input area copied with Ctrl+C and read by "xclip -o",
// against "xclip -o" of them from xclip. Beside each, the memory the window took over its idle
// size (VmHWM after, less VmRSS before), against the bytes, and the longest the event loop was
// blocked.
void PrintTransfers(TMemo& input) {
    const QTemporaryDir folder;
    const QString textFile = folder.filePath(QStringLiteral("text"));
    const QString readFile = folder.filePath(QStringLiteral("read"));
    const QString xclip = QStringLiteral("xclip");
    const auto median = [](std::size_t bytes, auto act) {
        return MedianMs(bytes > kLarge * 4 ? 1 : 3, act);
    };
    std::printf("\n%-18s %-16s %9s %9s %7s %9s %9s\n", "transfer", "text", "window ms", "xclip ms",
                "ratio", "peak/size", "blocked");
    for (const Shape& shape : kShapes) {
        const std::size_t bytes = shape.Codes();
        if (!FitsOrSays(4 * bytes, "paste and copy", shape.name)) continue;
        {
            const Text text = Tiled(bench::PrintableText(kLarge), shape, '\n');
            if (!WriteFile(textFile, {text})) std::fprintf(stderr, "could not write\n");
        }
        double xclipMs = 0;
        double pasteMs = 0;
        double blockedMs = 0;
        long idleKib = 0;
        long peakKib = 0;
        {
            const XclipOwner owner(textFile);
            if (!XclipOwner::Owns()) std::fprintf(stderr, "xclip does not own the clipboard\n");
            xclipMs = median(bytes, [&] { return RunServingMs(xclip, kXclipRead, readFile); });
            input.Clear();
            QApplication::processEvents();
            GiveBackFreedMemory();
            ResetPeakMemory();
            idleKib = StatusKib("VmRSS:");
            blockedMs = LongestBlockMs([&] {
                pasteMs = TimeUntilPainted(input,
                                           [&] { SendKey(input, Qt::Key_V, Qt::ControlModifier); });
            });
            peakKib = StatusKib("VmHWM:");
        }
        if (input.Size() != bytes) std::fprintf(stderr, "the paste gave %zu codes\n", input.Size());
        const auto print = [&](const char* what, double windowMs, double anchorMs) {
            std::printf("%-18s %-16s %9.1f %9.1f %7.2f %9.2f %9.1f\n", what, shape.name, windowMs,
                        anchorMs, windowMs / anchorMs,
                        static_cast<double>(peakKib - idleKib) * 1024 / static_cast<double>(bytes),
                        blockedMs);
        };
        print("paste from xclip", pasteMs, xclipMs);

        SendKey(input, Qt::Key_A, Qt::ControlModifier);
        SendKey(input, Qt::Key_C, Qt::ControlModifier);
        RunEventLoop(20);
        GiveBackFreedMemory();
        ResetPeakMemory();
        idleKib = StatusKib("VmRSS:");
        double copyMs = 0;
        blockedMs = LongestBlockMs([&] {
            copyMs = median(bytes, [&] { return RunServingMs(xclip, kXclipRead, readFile); });
        });
        peakKib = StatusKib("VmHWM:");
        if (QFileInfo(readFile).size() != static_cast<qint64>(bytes)) {
            std::fprintf(stderr, "xclip read %lld bytes of the copy\n", QFileInfo(readFile).size());
        }
        print("copy to xclip -o", copyMs, xclipMs);
        input.Clear();
        QFile::remove(readFile);
        QFile::remove(textFile);
        GiveBackFreedMemory();
    }
    std::printf(
        "xclip ms: \"xclip -o\" of the same bytes from xclip, into a file; peak/size: the window's "
        "memory over idle, against the bytes; blocked: the longest the event loop waited, ms\n");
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

void PrintPeakTable(const char* title, const char* what, long idleKib, long peakKib,
                    const char* bytesHeading, double bytes, const char* target) {
    std::printf("%-28s %12s %12s %14s %8s %8s\n", title, "idle KiB", "peak KiB", bytesHeading,
                "ratio", "target");
    std::printf("%-28s %12ld %12ld %14.0f %8.2f %8s\n", what, idleKib, peakKib, bytes / 1024,
                static_cast<double>(peakKib - idleKib) * 1024 / bytes, target);
}

// The memory the 16 MiB "ASCII >> BINARY" press takes over the idle window. The input area is
// filled with its codes directly, so that no characters, clipboard or undo copy of them stand in
// memory, and idle is the resident size just before the click. The peak resident size can only
// grow, so the set-up must not reach as high as the press: it holds only the input itself.
// Everything the press allocates on top of idle (the line list, the engine's working texts, its
// result, the output area's buffer and indexes, and the painting) is set against the bytes the
// two areas hold after it.
void PrintPeak(TForm1& window, TMemo& input, TMemo& output) {
    const ButtonRole& press = kPresses[0];
    Fill(input, InputCodes(press, kLarge));
    RunEventLoop(200);
    const long idleKib = StatusKib("VmRSS:");
    TimeUntilPainted(output, [&] { ButtonOf(window, press)->click(); });
    const long peakKib = StatusKib("VmHWM:");
    PrintPeakTable("peak memory", "16 MiB ASCII >> BINARY press", idleKib, peakKib, "in+out KiB",
                   static_cast<double>(input.Size() + output.Size()), "<= 1.5");
}

// `lines` lines of `width` printable characters, made straight as characters, so that making
// them takes no more memory than holding them.
QString ShortLinesAsCharacters(std::size_t lines, std::size_t width) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> printable(32, 126);
    QString characters(static_cast<qsizetype>(lines * (width + 1) - 1), Qt::Uninitialized);
    QChar* out = characters.data();
    for (qsizetype at = 0; at < characters.size(); ++at) {
        const bool lineBreak = (at + 1) % static_cast<qsizetype>(width + 1) == 0;
        out[at] = lineBreak ? QChar(u'\n') : QChar(static_cast<char16_t>(printable(random)));
    }
    return characters;
}

// The memory a Ctrl+V of 10 million short lines takes over the idle window. The process itself
// holds the clipboard's text, as after a copy in the window, so idle includes those characters;
// the paste's own copies of them (its codes, the area's buffer and line index, and the undo
// record) are set against the codes pasted.
void PrintPeakOfPaste(TMemo& input) {
    QApplication::clipboard()->setText(ShortLinesAsCharacters(kManyLines, kShortLineWidth));
    RunEventLoop(200);
    const long idleKib = StatusKib("VmRSS:");
    TimeUntilPainted(input, [&] { SendKey(input, Qt::Key_V, Qt::ControlModifier); });
    RunEventLoop(200);
    const long peakKib = StatusKib("VmHWM:");
    PrintPeakTable("paste peak", "10M short lines, Ctrl+V", idleKib, peakKib, "pasted KiB",
                   static_cast<double>(input.Size()), "<= 1.5");
}

// The memory Ctrl+A and Ctrl+C of the 151 MB "ASCII >> BINARY" result take over the idle window,
// set against the codes copied. The set-up peaks at the 16 MiB input and the result together,
// well below the copy, which must at least make the characters of the result.
void PrintPeakOfCopy(TMemo& output) {
    Fill(output, *converter::TextToBinary({bench::PrintableText(kLarge)}));
    RunEventLoop(200);
    const long idleKib = StatusKib("VmRSS:");
    TimeUntilPainted(output, [&] {
        SendKey(output, Qt::Key_A, Qt::ControlModifier);
        SendKey(output, Qt::Key_C, Qt::ControlModifier);
    });
    RunEventLoop(200);
    const long peakKib = StatusKib("VmHWM:");
    if (!QApplication::clipboard()->ownsClipboard()) std::fprintf(stderr, "nothing was copied\n");
    PrintPeakTable("copy peak", "151 MB result, Ctrl+A Ctrl+C", idleKib, peakKib, "copied KiB",
                   static_cast<double>(output.Size()), "<= 1.5");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--engine-once") == 0)
        return RunEngineOnce(argv[2], argv[3]);
    MapLargeTextsOnTheirOwn();
    TApplication application(argc, argv);
    TForm1 window;
    window.show();
    auto* input = window.findChild<TMemo*>("Memo1");
    auto* output = window.findChild<TMemo*>("Memo2");
    Activate(window, *input);

    const QByteArray mode = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--big") {
        if (argc == 3) {
            PrintPressesAfterTyping(window, *input, *output, argv[2]);
            return 0;
        }
        // The transfers come first, while the input area is as fresh as the user's: after the
        // presses, its line index would keep the room of 10 million lines for the pastes.
        PrintTransfers(*input);
        PrintPressesAfterTyping(window, *input, *output, "");
        PrintSettlingAfterKey(*input);
        return 0;
    }
    if (mode == "--transfers") {
        PrintTransfers(*input);
        return 0;
    }
    if (mode == "--peak") {
        PrintPeak(window, *input, *output);
        return 0;
    }
    if (mode == "--peak-paste") {
        PrintPeakOfPaste(*input);
        return 0;
    }
    if (mode == "--peak-copy") {
        PrintPeakOfCopy(*output);
        return 0;
    }
    PrintPresses(window, *input, *output);
    PrintPressesOnManyLines(window, *input, *output);
    PrintFrames(*input, *output);
    PrintKeys(*input);
    PrintPaste(*input);
    PrintIdle(window, *input, *output);
    return 0;
}
