// The application object: its title, its icon, the report of an error that an event handler lets
// escape, and the start-up that builds and shows the main window.

#ifndef CONVERTER_APPLICATION_H
#define CONVERTER_APPLICATION_H

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>
#include <functional>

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
    // back while the box is up, so that showing the box does not run out in turn.
    void ShowException(const std::exception& error);

    // Shows the box for an error that escaped an event handler; where even that runs out of
    // memory, says so on standard error, which needs none.
    void Report(const std::exception& error) noexcept;

    // Calls `handler`, and reports an error that escapes it right there. Qt's widgets are built
    // without exceptions: an error passing through their code on its way to notify would skip
    // their clean-up.
    template <typename Handler>
    static void CallReporting(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            static_cast<TApplication*>(QCoreApplication::instance())->Report(error);
        }
    }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Readies Qt's start from the program's command line: gives the argument count Qt is to see,
    // and holds Qt's messages back until the application object exists.
    static int& StartQt(int argc);

    QString title_;
    const QString outOfMemoryText_ = WithFullStop(QString::fromLatin1(kOutOfMemory));
    // Qt's own texts, such as the error box's "OK", in the desktop's language.
    QTranslator qtTexts_;
};

#endif  // CONVERTER_APPLICATION_H
