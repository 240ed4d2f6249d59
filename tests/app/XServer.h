// Finds the program's windows on the X server and closes them as a window manager's close box
// does, so that a test can drive the program as a separate process.

#ifndef CONVERTER_TESTS_XSERVER_H
#define CONVERTER_TESTS_XSERVER_H

#include <xcb/xcb.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <chrono>
#include <optional>

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // A top-level window whose title is `title`, once one appears within `timeout`.
    std::optional<xcb_window_t> WaitForWindow(const QByteArray& title,
                                              std::chrono::milliseconds timeout);

    // Sends the window the close request (WM_DELETE_WINDOW).
    void Close(xcb_window_t window);

    // The window's client area in screen pixels.
    QRect Geometry(xcb_window_t window);

    // The name the window gives for its minimised form and task-bar entry (_NET_WM_ICON_NAME).
    QByteArray IconNameOf(xcb_window_t window);

    // The window's class, as WM_CLASS gives it: its instance name and its class name, each
    // followed by a code 0.
    QByteArray ClassOf(xcb_window_t window);

    // The window's icons, at each size it gives (_NET_WM_ICON), in the order it gives them.
    QList<QImage> IconsOf(xcb_window_t window);

    // Replaces the resources of the display (RESOURCE_MANAGER, as `xrdb -load` sets them) with
    // `resources`, "Xft.dpi:\t144\n" for instance; none when empty. Programs that connect from
    // now on see them.
    void SetResources(const QByteArray& resources);

private:
    xcb_atom_t Atom(const char* name);
    QByteArray TitleOf(xcb_window_t window);
    QByteArray TextProperty(xcb_window_t window, const char* name);
    QByteArray Property(xcb_window_t window, const char* name, uint32_t words);

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

#endif  // CONVERTER_TESTS_XSERVER_H
