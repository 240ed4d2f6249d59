// The application object: its title, its icon, the report of an error that an event handler lets
// escape, and the start-up that builds and shows the main window.

#ifndef CONVERTER_APPLICATION_H
#define CONVERTER_APPLICATION_H

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QTranslator>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

#include "Guard.h"
#include "SelectionServer.h"

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Takes no options: Qt is shown the program's name alone, so that none of its own options
    // (-platform, -style, -qwindowtitle ...) changes the window; the environment still chooses
    // the display. When no display can be reached, writes "Application Error" and Qt's reason on
    // standard error and ends the process with status 1.
    TApplication(int argc, char** argv);

    // The title made from a program file's name: the name without its folder, cut before its
    // first ".", every character after the first in lower case.  TitleOf("/opt/TOOL.EXE") == "Tool"
    static QString TitleOf(const QString& programFile);

    // The icon MAINICON at each size of the desktop's theme up to `largest` pixels: the very
    // pictures the theme's folders hold.  Icon(32).availableSizes() == {16, 22, 24, 32}
    static QIcon Icon(int largest = std::numeric_limits<int>::max());

    // An error's message as an error box shows it: with a full stop added when the message is
    // not empty and ends in a character above ".".
    // WithFullStop("Out of memory") == "Out of memory."
    static QString WithFullStop(const QString& message);

    // What an escaping error says; running out of memory reads kOutOfMemory.
    static QString MessageOfError(const std::exception& error);
    static constexpr char kOutOfMemory[] = "Out of memory";

    // Made from the name the program was started by, a link's own name included.
    QString Title() const { return title_; }

    // Builds the main window with `createMainWindow`, shows it and runs the event loop until it
    // is closed: exit status 0. An error while the window is built is shown in an
    // "Application Error" box, and the status is 1.
    int Run(const std::function<QWidget*()>& createMainWindow);

    // Reports an error that an event handler let escape, and lets the program go on. Running out
    // of memory is reported with a text made ready at start, and with the memory reserve given
    // back while the box is up, so that showing the box does not run out in turn. While one box
    // is up, a further error shows none of its own: the user is already told, and a run of
    // failures opens no tower of boxes.
    void ShowException(const std::exception& error);

    // Every event passes the guard here too, for what Qt delivers without the program's own
    // handlers between (posted calls, deferred deletes); and the memory reserve, once given back,
    // is taken again here where memory allows.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Readies Qt's start from the program's command line: gives the argument count Qt is to see,
    // and holds Qt's messages back until the application object exists.
    static int& StartQt(int argc);
    // The guard's report: the box, at once or once the event at hand is done.
    static void Report(const std::exception& error, guard::When when) noexcept;
    // The loop of events until the main window is closed. Qt's own code may run out of memory
    // where no handler of the program stands between, and the error then ends Qt's loop: it is
    // reported, and the loop taken up again while the window is open.
    int RunEventLoop(const QWidget& mainWindow);

    QString title_;
    const QString outOfMemoryText_ = WithFullStop(QString::fromLatin1(kOutOfMemory));
    // Qt's own texts, such as the error box's "OK", in the desktop's language.
    QTranslator qtTexts_;
    bool showingError_ = false;
    // On X11, what answers other programs' requests for the text areas' copies.
    std::unique_ptr<xselection::Server> selectionServer_;
};

#endif  // CONVERTER_APPLICATION_H
