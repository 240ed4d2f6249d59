// The application object: its title, its icon, the report of an error that an event handler lets
// escape, and the start-up that builds and shows the main window.

#ifndef CONVERTER_APPLICATION_H
#define CONVERTER_APPLICATION_H

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    // The title made from a program file's name: the name without its folder, cut before its
    // first ".", every character after the first in lower case.  TitleOf("/opt/TOOL.EXE") == "Tool"
    static QString TitleOf(const QString& programFile);

    // An error's message as the error box shows it: with a full stop added when the message is
    // not empty and ends in a character above ".".  MessageText("Out of memory") == "Out of
    // memory."
    static QString MessageText(const QString& message);

    // The message of an escaping error; running out of memory reads "Out of memory".
    static QString MessageOf(const std::exception& error);

    QString Title() const { return title_; }

    // Builds the main window with `createMainWindow`, shows it and runs the event loop until it
    // is closed: exit status 0. An error while the window is built is shown in an
    // "Application Error" box, and the status is 1.
    int Run(const std::function<QWidget*()>& createMainWindow);

    // Reports an error that an event handler let escape, and lets the program go on.
    void ShowException(const std::exception& error);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
};

#endif  // CONVERTER_APPLICATION_H
