// The busy pointer over the whole application while a long piece of work holds the event loop,
// as desktop programs show it: set for as long as the object lives where the work is big, and
// restored however the work ends, so that an error's box shows the ordinary pointer.

#ifndef CONVERTER_BUSYPOINTER_H
#define CONVERTER_BUSYPOINTER_H

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

class BusyPointer {
public:
    explicit BusyPointer(bool busy) : busy_(busy) {
        if (busy_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyPointer() {
        if (busy_) QGuiApplication::restoreOverrideCursor();
    }
    // Has the toolkit load the busy pointer ahead of its first show, which read an animated
    // cursor from the desktop's theme files in 2-3 ms: set on `window` while the window is not
    // yet on the screen and taken off again, it is kept for later.
    static void Prepare(QWidget& window) {
        window.setCursor(Qt::WaitCursor);
        window.unsetCursor();
    }

    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool busy_;
};

#endif  // CONVERTER_BUSYPOINTER_H
