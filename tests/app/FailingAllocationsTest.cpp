// Every entry from Qt into the program, with a run of allocations failing while it does its
// work: the program goes on, each area holds what it held before or what the entry makes of it,
// undo and redo still work, and where the entry's work was lost the user is told.
//
// This program's allocations fail on request (FailingAllocator.h): those the program's own code
// makes, or those of 64 KiB and more that any code makes.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <functional>

#include "Driving.h"
#include "FailingAllocator.h"
#include "Guard.h"
#include "TestMain.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Reports of errors, counted on their way to the box.
int reports = 0;
guard::Reporter boxes = nullptr;
void CountAndShow(const std::exception& error, guard::When when) noexcept {
    ++reports;
    boxes(error, when);
}

// A text that makes allocations of 64 KiB and more wherever it goes: as characters, as UTF-8,
// as codes and in the line index.
QString Words(qsizetype words) { return u"alpha beta gamma\n"_s.repeated(words); }

// An entry from Qt: what is done before it, what it does, each on the window's two areas, and
// the key that takes its change back in the area it changes, if it changes one.
struct Entry {
    const char* name;
    std::function<void(TMemo* input, TMemo* output)> prepare;
    std::function<void(TForm1& window, TMemo* input, TMemo* output)> act;
    Qt::Key takeBack = Qt::Key_unknown;
    bool changesOutput = false;
};

void SendDrop(TMemo* memo, const QString& text) {
    QMimeData data;
    data.setText(text);
    QWidget* viewport = memo->viewport();
    const QPoint at(3, 3);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

const QString kBig = Words(8000);

const Entry kEntries[] = {
    {"typing", {}, [](TForm1&, TMemo* input, TMemo*) { Type(input, {u"x"_s}); }, Qt::Key_Z},
    {"Enter",
     {},
     [](TForm1&, TMemo* input, TMemo*) { QTest::keyClick(input, Qt::Key_Return); },
     Qt::Key_Z},
    {"paste", {}, [](TForm1&, TMemo* input, TMemo*) { Paste(input, kBig); }, Qt::Key_Z},
    {"drop", {}, [](TForm1&, TMemo* input, TMemo*) { SendDrop(input, kBig); }, Qt::Key_Z},
    {"press",
     {},
     [](TForm1& window, TMemo*, TMemo*) { Press(window, u"ASCII >> HEX"_s); },
     Qt::Key_Z,
     true},
    {"press with a big result",
     [](TMemo* input, TMemo*) { input->Replace(0, input->Size(), kBig + kBig); },
     [](TForm1& window, TMemo*, TMemo*) { Press(window, u"ASCII >> BINARY"_s); }, Qt::Key_Z, true},
    {"Clear", [](TMemo*, TMemo* output) { output->Replace(0, 0, u"output"_s); },
     [](TForm1& window, TMemo*, TMemo*) { Press(window, u"Clear"_s); }},
    {"undo", [](TMemo* input, TMemo*) { QTest::keyClicks(input, u" q"_s); },
     [](TForm1&, TMemo* input, TMemo*) { QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier); },
     Qt::Key_Y},
    {"redo",
     [](TMemo* input, TMemo*) {
         QTest::keyClicks(input, u" q"_s);
         QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
     },
     [](TForm1&, TMemo* input, TMemo*) { QTest::keyClick(input, Qt::Key_Y, Qt::ControlModifier); },
     Qt::Key_Z},
    {"copy", {}, [](TForm1&, TMemo* input, TMemo*) { (void)Copy(input); }},
    // What Qt asks when another program asks for the clipboard or the primary selection.
    {"selection request",
     [](TMemo* input, TMemo*) {
         QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
     },
     [](TForm1&, TMemo*, TMemo*) {
         for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
             if (const QMimeData* data = QApplication::clipboard()->mimeData(mode)) {
                 (void)data->formats();
                 (void)data->data(u"text/plain"_s);
                 (void)data->text();
             }
         }
     }},
    {"input method",
     {},
     [](TForm1&, TMemo* input, TMemo*) {
         QInputMethodEvent composing(u"ü"_s, {});
         QApplication::sendEvent(input, &composing);
         QInputMethodEvent committed;
         committed.setCommitString(u"über"_s);
         QApplication::sendEvent(input, &committed);
         QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorRectangle);
         QApplication::sendEvent(input, &query);
     },
     Qt::Key_Z},
    {"accessibility",
     {},
     [](TForm1&, TMemo* input, TMemo*) {
         QAccessibleInterface* area = QAccessible::queryAccessibleInterface(input);
         QAccessibleTextInterface* text = area->textInterface();
         int start = 0, end = 0;
         (void)text->text(0, text->characterCount());
         (void)text->textAtOffset(7, QAccessible::WordBoundary, &start, &end);
         (void)text->textBeforeOffset(40, QAccessible::LineBoundary, &start, &end);
         (void)text->textAfterOffset(2, QAccessible::ParagraphBoundary, &start, &end);
         (void)text->characterRect(3);
         (void)area->text(QAccessible::Value);
         area->editableTextInterface()->insertText(0, u"told "_s);
     },
     Qt::Key_Z},
    {"paint", {}, [](TForm1&, TMemo* input, TMemo*) { input->viewport()->repaint(); }},
    {"resize",
     {},
     [](TForm1&, TMemo* input, TMemo*) {
         const QSize size = input->size();
         input->resize(size.width() / 2, size.height());
         input->resize(size);
     }},
};

struct Areas {
    QString input, output;
    bool operator==(const Areas&) const = default;
};

}  // namespace

class FailingAllocationsTest : public WindowFixture {
    Q_OBJECT

    // Closes each box as it comes up.
    QTimer boxCloser_;
    int trials_ = 0;
    int lost_ = 0;

    Areas Held() const { return {input_->PlainText(), output_->PlainText()}; }

    // A new window in the state the entry starts from.
    void Prepare(const Entry& entry) {
        ShowNewWindow();
        input_->setFocus();
        input_->Replace(0, 0, u"alpha beta gamma "_s);
        if (entry.prepare) entry.prepare(input_, output_);
    }

    static void SettleEvents() {
        for (int round = 0; round < 5; ++round)
            QTest::qWait(10);
    }

private slots:
    void initTestCase() {
        boxes = guard::SetReporter(CountAndShow);
        connect(&boxCloser_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        boxCloser_.start(5);
    }
    void cleanupTestCase() {
        guard::SetReporter(boxes);
        qInfo("%d trials, every one survived; %d lost their work and were told", trials_, lost_);
    }

    void eachEntryOutlivesARunOfFailedAllocations_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<failing::Source>("source");
        QTest::addColumn<int>("run");
        for (int entry = 0; entry < int(std::size(kEntries)); ++entry) {
            for (const auto& [source, sourceName] :
                 {std::pair{failing::Source::OwnCode, "own code"},
                  std::pair{failing::Source::LargeAnywhere, "64 KiB and more"}}) {
                for (const int run : {1, 2, 10, 1000, 100000}) {
                    QTest::addRow("%s, %s, %d failing", kEntries[entry].name, sourceName, run)
                        << entry << source << run;
                }
            }
        }
    }
    void eachEntryOutlivesARunOfFailedAllocations() {
        QFETCH(int, entry);
        QFETCH(failing::Source, source);
        QFETCH(int, run);
        const Entry& chosen = kEntries[entry];

        // What the entry makes of its state when memory is there.
        Prepare(chosen);
        chosen.act(*window_, input_, output_);
        SettleEvents();
        const Areas done = Held();

        Prepare(chosen);
        const Areas before = Held();
        reports = 0;
        failing::FailNext(std::size_t(run), source);
        chosen.act(*window_, input_, output_);
        failing::StopFailing();
        const std::size_t failed = failing::Failed();
        SettleEvents();
        const Areas held = Held();
        ++trials_;

        QVERIFY2(held == before || held == done, "an area holds neither its text before nor after");
        if (held == before && done != before) {
            ++lost_;
            QVERIFY2(failed > 0, "the entry did nothing, though nothing failed");
            QVERIFY2(reports > 0, "the entry's work was lost without a word");
        }
        // Undo and redo go on: through the entry's own change where it stands, and through a
        // change made after it.
        if (held != before && chosen.takeBack != Qt::Key_unknown) {
            TMemo* changed = chosen.changesOutput ? output_ : input_;
            const QString& was = chosen.changesOutput ? before.output : before.input;
            const QString& is = chosen.changesOutput ? held.output : held.input;
            const Qt::Key bringBack = chosen.takeBack == Qt::Key_Z ? Qt::Key_Y : Qt::Key_Z;
            QTest::keyClick(changed, chosen.takeBack, Qt::ControlModifier);
            QCOMPARE(changed->PlainText(), was);
            QTest::keyClick(changed, bringBack, Qt::ControlModifier);
            QCOMPARE(changed->PlainText(), is);
        }
        QTest::keyClick(input_, Qt::Key_End, Qt::ControlModifier);
        Paste(input_, u" k"_s);
        QCOMPARE(input_->PlainText(), held.input + u" k"_s);
        QTest::keyClick(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), held.input);
        QTest::keyClick(input_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), held.input + u" k"_s);
    }
};

CONVERTER_TEST_MAIN(FailingAllocationsTest)
#include "FailingAllocationsTest.moc"
