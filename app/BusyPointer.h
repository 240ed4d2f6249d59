// The busy pointer over the whole application while a long piece of work holds the event loop,
// as desktop programs show it: set for as long as the object lives where the work is big, and
// restored however the work ends, so that an error's box shows the ordinary pointer.

#ifndef CONVERTER_BUSYPOINTER_H
#define CONVERTER_BUSYPOINTER_H

#include <QCursor>
#include <QGuiApplication>

class BusyPointer {
public:
    explicit BusyPointer(bool busy) : busy_(busy) {
        if (busy_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyPointer() {
        if (busy_) QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool busy_;
};

#endif  // CONVERTER_BUSYPOINTER_H
