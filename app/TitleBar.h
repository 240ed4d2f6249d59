// The window's own title bar, for Wayland.
//
// On Wayland the program draws its window's title bar, and the one Qt draws always offers a
// maximise button, whatever the window's flags and fixed size say. Pressed, it asks the
// compositor to maximise a window that cannot grow: Weston then ends the program for a window
// that does not fill the maximised size, GNOME moves it to the corner. There the window goes
// without Qt's bar and shows this one instead: its title, minimise and close, drawn as the style
// draws any title bar.

#ifndef CONVERTER_TITLEBAR_H
#define CONVERTER_TITLEBAR_H

#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

class TitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The part of the bar at `point`: the minimise or the close button, or the label between
    // them and the icon, by which the window is moved.
    QStyle::SubControl ControlAt(QPoint point) const;

    // Where the bar shows `control`.
    QRect RectOf(QStyle::SubControl control) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStyleOptionTitleBar Option() const;

    // The button under the left mouse button, which acts once released over it.
    QStyle::SubControl pressed_ = QStyle::SC_None;
};

// The window that shows `form`: on Wayland a window without Qt's title bar that holds `form`
// under a TitleBar, with its title and a fixed size; elsewhere, where the window manager draws
// the title bar as the form's flags ask, `form` itself.
QWidget* Framed(QWidget* form);

#endif  // CONVERTER_TITLEBAR_H
