/*
 * Talks to the X server over its own xcb connection, so that windows are seen as the server holds
 * them: their properties, icons and place. A query sends its request and blocks for the reply; X
 * errors are dropped, and a failed query gives an empty value. The readers of titles, classes and
 * icons all go through Property, which looks the property's name up by Atom on each call.
 * WaitForWindow polls those titles to find the window id that the other methods take.
 */
#include "XServer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb hands over replies allocated with malloc, which the caller must free. A null reply is fine
// here: unique_ptr runs no deleter on null.
template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

XServer::XServer() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XServer::~XServer() { xcb_disconnect(connection_); }

xcb_atom_t XServer::Atom(const char* name) {
    auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The limit counts 32-bit words, so 1024 words read at most 4096 bytes and a longer value is cut
// there. The bytes are copied before the reply is freed.
QByteArray XServer::Property(xcb_window_t window, const char* name, uint32_t words) {
    auto reply = Own(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, words),
        nullptr));
    if (!reply) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QByteArray XServer::TextProperty(xcb_window_t window, const char* name) {
    return Property(window, name, 1024);
}

QList<QImage> XServer::IconsOf(xcb_window_t window) {
    // Each icon is its width and height, then its pixels row by row, one 32-bit ARGB word each.
    const QByteArray value = Property(window, "_NET_WM_ICON", 1u << 24);
    QList<uint32_t> words(value.size() / 4);
    std::memcpy(words.data(), value.constData(), words.size() * 4);
    QList<QImage> icons;
    for (qsizetype at = 0; at + 2 <= words.size();) {
        const int width = int(words[at]), height = int(words[at + 1]);
        at += 2;
        // The product is taken in qsizetype, so big sides cannot overflow int. A 16 by 16 icon
        // takes 2 + 256 words, and the next starts at word 258; a size that runs past the end
        // stops the walk and keeps the icons already read.
        if (width <= 0 || height <= 0 || qsizetype(width) * height > words.size() - at) break;
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, words[at++]);
        }
        icons.append(icon);
    }
    return icons;
}

QByteArray XServer::TitleOf(xcb_window_t window) { return TextProperty(window, "_NET_WM_NAME"); }

QByteArray XServer::IconNameOf(xcb_window_t window) {
    return TextProperty(window, "_NET_WM_ICON_NAME");
}

QByteArray XServer::ClassOf(xcb_window_t window) { return TextProperty(window, "WM_CLASS"); }

QRect XServer::Geometry(xcb_window_t window) {
    auto geometry =
        Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The geometry reply places a window relative to its parent, which may be a window manager's
    // frame, so its origin is translated to the root's coordinates.
    auto place = Own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !place) return {};
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

void XServer::SetResources(const QByteArray& resources) {
    if (resources.isEmpty()) {
        xcb_delete_property(connection_, root_, XCB_ATOM_RESOURCE_MANAGER);
    } else {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, resources.size(), resources.constData());
    }
    // A round trip: the server has taken the change before anyone connects.
    Own(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::optional<xcb_window_t> XServer::WaitForWindow(const QByteArray& title,
                                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looks at least once, even with a zero timeout, and only at direct children of the root. A
    // window that vanishes meanwhile reads as an empty title.
    do {
        auto tree =
            Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                if (TitleOf(children[i]) == title) return children[i];
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void XServer::Close(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the event goes to the client that created the window, which decides
    // whether to close.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited that would push the request out, so it is flushed here; the window may
    // still be open on return.
    xcb_flush(connection_);
}
