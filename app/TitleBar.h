// The window's own title bar, for Wayland compositors that draw none.
//
// Where the compositor draws its clients' title bars (KWin, sway: the xdg-decoration protocol),
// Qt asks it to, and the window takes that frame, without maximise, as the form's fixed size
// tells the compositor. Where it draws none (Weston, GNOME's), Qt would draw its own bar, which
// always offers a maximise button, whatever the window's flags and fixed size say. Pressed, it
// asks the compositor to maximise a window that cannot grow: Weston then ends the program for a
// window that does not fill the maximised size, GNOME moves it to the corner. There the window
// goes without Qt's bar and shows this one instead: its icon, its title, minimise and close, in
// the palette's colours and the window's font, and a window menu on a right-click.

#ifndef CONVERTER_TITLEBAR_H
#define CONVERTER_TITLEBAR_H

#include <QMenu>
#include <QWidget>

class TitleBar : public QWidget {
    Q_OBJECT

public:
    // The parts of the bar: the label (icon and title) moves the window, the buttons act once
    // released over them.
    enum class Part { None, Label, Minimise, Close };
    Q_ENUM(Part)

    explicit TitleBar(QWidget* parent = nullptr);
    ~TitleBar() override;

    QSize sizeHint() const override;

    Part PartAt(QPoint point) const;
    QRect RectOf(Part part) const;

    // The menu a right-click opens: Minimise, Move and Close, what a client may ask of any
    // Wayland compositor.
    QMenu* WindowMenu() const { return menu_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // "Move" from the menu: a compositor moves a window only while a button is held on it, so
    // the next left press anywhere on the window starts the move; any other press, or Escape,
    // gives it up. Wayland grants a client no grab of the pointer but for its pop-ups: the
    // application's events are watched instead, with the cursor a move shows.
    void AwaitMovingPress();
    void StopAwaitingMovingPress();

    int LineHeight() const;
    void Paint();
    void Press(const QMouseEvent* event);
    void Release(const QMouseEvent* event);
    bool Filter(const QObject* watched, QEvent* event);

    QMenu* menu_;
    Part pressed_ = Part::None;
    Part hovered_ = Part::None;
    bool awaitingMovingPress_ = false;
};

// Whether the Wayland compositor that the application is connected to draws the title bars of
// the clients that ask for them: whether it offers the xdg-decoration protocol, through which
// Qt asks it to for every window with a title bar. False off Wayland.
bool CompositorDrawsTitleBars();

// The window that shows `form`: on a Wayland compositor that draws no title bars, a window
// without Qt's bar that holds `form` under a TitleBar, with its title and a fixed size;
// elsewhere, where the compositor or the window manager draws the title bar as the form's flags
// and fixed size ask, `form` itself.
QWidget* Framed(QWidget* form);

#endif  // CONVERTER_TITLEBAR_H
