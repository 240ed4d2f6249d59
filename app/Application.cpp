#include "Application.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <new>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(TitleOf(applicationFilePath())) {
    // The resources live in a static library, which the linker leaves out unless asked for.
    Q_INIT_RESOURCE(converter);
    setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
}

QString TApplication::TitleOf(const QString& programFile) {
    const QString name = QFileInfo(programFile).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::MessageText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

QString TApplication::MessageOf(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("Out of memory");
    return QString::fromLocal8Bit(error.what());
}

int TApplication::Run(const std::function<QWidget*()>& createMainWindow) {
    std::unique_ptr<QWidget> mainWindow;
    try {
        mainWindow.reset(createMainWindow());
    } catch (const std::exception& error) {
        const QString message = MessageOf(error);
        std::fprintf(stderr, "Application Error: %s\n", qUtf8Printable(message));
        QMessageBox::critical(nullptr, QStringLiteral("Application Error"), MessageText(message));
        return 1;
    }
    mainWindow->show();
    // Without a window manager nobody else would give the new window the keyboard.
    mainWindow->activateWindow();
    return exec();
}

void TApplication::ShowException(const std::exception& error) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QMessageBox::critical(activeWindow(), title_, MessageText(MessageOf(error)));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return true;
    }
}
