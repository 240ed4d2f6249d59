#include "Application.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "MemoAccessible.h"
#include "Memory.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kApplicationId = u"org.converterdevs.Converter"_s;

// What Qt, the window and its threads take at start-up, above the program's libraries.
constexpr std::size_t kStartUpMemory = std::size_t{64} << 20;

// Qt gives up when it cannot reach a display (none set, a wrong one, an unknown platform): it
// prints its reasons as warnings, then a hint about reinstalling the program, and aborts. While
// Qt starts, its messages wait here, so that a failure is reported as the program reports any
// failure at start-up, and otherwise reach Qt's usual output in their order.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<HeldMessage> heldMessages;
QtMessageHandler qtOutput = nullptr;

void HoldBack(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.append({type, context.category, text});
        return;
    }
    // Qt's last words are advice for whoever installed the program; the reasons came before,
    // trimmed of the blank Qt leaves after an empty display name. Its line that the plugin "could
    // not be loaded even though it was found" says no more than the reason before it.
    QStringList reasons, all;
    for (const HeldMessage& message : heldMessages) {
        all.append(message.text.trimmed());
        if (!all.back().startsWith(u"Could not load the Qt platform plugin"_s))
            reasons.append(all.back());
    }
    if (reasons.isEmpty()) reasons = all;
    if (reasons.isEmpty()) reasons.append(text);
    std::fprintf(stderr, "Application Error: %s\n", qUtf8Printable(reasons.join(u'\n')));
    std::_Exit(1);
}

void PassOnHeldMessages() {
    qInstallMessageHandler(qtOutput);
    for (const HeldMessage& message : std::as_const(heldMessages)) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qtOutput(message.type, context, message.text);
    }
    heldMessages.clear();
}

}  // namespace

int& TApplication::StartQt(int argc) {
    // Under a tight limit Qt would fail half way, where it cannot report it: waiting for a thread
    // it could not start, or aborting in an allocation it does not check.
    memory::EnsureMemoryFor(kStartUpMemory);
    // Qt keeps a reference to the count for the whole run.
    static int programNameOnly;
    programNameOnly = std::min(argc, 1);
    qtOutput = qInstallMessageHandler(HoldBack);
    return programNameOnly;
}

TApplication::TApplication(int argc, char** argv) : QApplication(StartQt(argc), argv) {
    PassOnHeldMessages();
    title_ = TitleOf(arguments().value(0));
    // The desktop entry's name, by which the desktop matches the window to the entry and so to
    // its icon and name: Qt hands it to Wayland as the app id, and on X11 makes the window's
    // class (WM_CLASS) from the application name.
    setDesktopFileName(kApplicationId);
    setApplicationName(kApplicationId);
    if (qtTexts_.load(QLocale(), u"qtbase"_s, u"_"_s,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTexts_);
    }
    // The application's passing windows, its menus and boxes, take the sizes a title bar shows;
    // the main window takes every size (Run). On X11 each window carries its icons in one block,
    // which Qt allocates unchecked as it makes the window: with every size, a third of a megabyte.
    setWindowIcon(Icon(32));
    MemoAccessible::Install();
    guard::SetReporter(Report);
    selectionServer_ = xselection::Server::Start();
}

QIcon TApplication::Icon(int largest) {
    QIcon icon;
    for (const QFileInfo& picture : QDir(u":/MAINICON"_s).entryInfoList(QDir::Files)) {
        if (picture.baseName().toInt() <= largest) icon.addFile(picture.filePath());
    }
    return icon;
}

QString TApplication::TitleOf(const QString& programFile) {
    const QString name = QFileInfo(programFile).fileName().section(u'.', 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString TApplication::WithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

QString TApplication::MessageOfError(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return QString::fromLatin1(kOutOfMemory);
    return QString::fromLocal8Bit(error.what());
}

int TApplication::Run(const std::function<QWidget*()>& createMainWindow) {
    memory::TakeReserve();
    std::unique_ptr<QWidget> mainWindow;
    try {
        mainWindow.reset(createMainWindow());
    } catch (const std::bad_alloc&) {
        memory::ReleaseReserve();
        std::fprintf(stderr, "Application Error: %s\n", kOutOfMemory);
        QMessageBox::critical(nullptr, u"Application Error"_s, outOfMemoryText_);
        return 1;
    } catch (const std::exception& error) {
        const QString message = MessageOfError(error);
        std::fprintf(stderr, "Application Error: %s\n", qUtf8Printable(message));
        QMessageBox::critical(nullptr, u"Application Error"_s, WithFullStop(message));
        return 1;
    }
    // The task-bar entry, and the minimised window, show the application title; the title bar
    // keeps the window's own caption.
    mainWindow->setWindowIconText(title_);
    // Docks and task switchers show the main window's icon drawn for their size rather than
    // scaled up; its menus and boxes keep the application's (the constructor's).
    mainWindow->winId();
    mainWindow->windowHandle()->setIcon(Icon());
    mainWindow->show();
    // Without a window manager nobody else would give the new window the keyboard.
    mainWindow->activateWindow();
    return RunEventLoop(*mainWindow);
}

void TApplication::ShowException(const std::exception& error) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (showingError_) return;
    showingError_ = true;
    const auto shown = qScopeGuard([this] { showingError_ = false; });
    if (dynamic_cast<const std::bad_alloc*>(&error)) {
        memory::ReleaseReserve();
        // What the failed work had taken goes back to the system, so that later work finds the
        // room it found before.
        memory::GiveBackFreeMemory();
        QMessageBox::critical(activeWindow(), title_, outOfMemoryText_);
    } else {
        QMessageBox::critical(activeWindow(), title_, WithFullStop(MessageOfError(error)));
    }
}

void TApplication::Report(const std::exception& error, guard::When when) noexcept {
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    auto* application = qobject_cast<TApplication*>(QCoreApplication::instance());
    try {
        if (!application) throw std::bad_exception();
        if (when == guard::When::Now) return application->ShowException(error);
        // The request's work has failed and been refused; the box waits for the event loop.
        const std::string message = error.what();
        QMetaObject::invokeMethod(
            application,
            [application, outOfMemory, message] {
                if (outOfMemory) return application->ShowException(std::bad_alloc());
                application->ShowException(std::runtime_error(message));
            },
            Qt::QueuedConnection);
    } catch (...) {
        // Where even the report runs out, standard error needs nothing.
        std::fprintf(stderr, "%s.\n", outOfMemory ? kOutOfMemory : error.what());
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Not while the box is up: the memory given back for it is the box's until it is closed.
    if (!showingError_) memory::TakeReserve();
    return guard::Guarded([&] { return QApplication::notify(receiver, event); }, true);
}

int TApplication::RunEventLoop(const QWidget& mainWindow) {
    for (;;) {
        try {
            return exec();
        } catch (const std::exception& error) {
            Report(error, guard::When::Now);
            if (!mainWindow.isVisible()) return 0;
        }
    }
}
