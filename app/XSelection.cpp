#include "XSelection.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace xselection {

namespace {

using Clock = std::chrono::steady_clock;

// How long the owner may stay silent before the transfer counts as broken.
constexpr auto kPatience = std::chrono::seconds(5);

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> Own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = Own(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The next event for which `wanted` holds, or none once the owner has been silent too long or
// the connection broke.
template <typename Wanted>
Owned<xcb_generic_event_t> WaitFor(xcb_connection_t* connection, const Wanted& wanted) {
    const Clock::time_point end = Clock::now() + kPatience;
    for (;;) {
        while (auto event = Own(xcb_poll_for_event(connection))) {
            if (wanted(*event)) return event;
        }
        if (xcb_connection_has_error(connection)) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left.count()));
    }
    return Own<xcb_generic_event_t>(nullptr);
}

// A reader's own connection and its window, whose property the owner writes the text into.
class Reader {
public:
    Reader() : connection_(xcb_connect(nullptr, &screenNumber_)) {}
    ~Reader() { xcb_disconnect(connection_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool Connected() const { return !xcb_connection_has_error(connection_); }

    std::optional<QByteArray> Read(Selection selection,
                                   const std::function<void(std::size_t)>& ensureRoom);

private:
    // The property as it stands, deleted where `take`; none where it is gone.
    Owned<xcb_get_property_reply_t> Property(bool take, std::uint32_t words) {
        return Own(xcb_get_property_reply(connection_,
                                          xcb_get_property(connection_, take, window_, property_,
                                                           XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                                          nullptr));
    }
    std::string_view ValueOf(xcb_get_property_reply_t* reply) {
        return {static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply))};
    }
    QByteArray Incrementally(std::size_t announced,
                             const std::function<void(std::size_t)>& ensureRoom);

    int screenNumber_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t property_ = XCB_ATOM_NONE;
};

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem > 0; xcb_screen_next(&screens), --number) {
        if (number == 0) return screens.data;
    }
    return nullptr;
}

std::optional<QByteArray> Reader::Read(Selection selection,
                                       const std::function<void(std::size_t)>& ensureRoom) {
    const xcb_screen_t* screen = ScreenOf(connection_, screenNumber_);
    if (!screen) return std::nullopt;
    const xcb_atom_t name = selection == Selection::Primary ? xcb_atom_t{XCB_ATOM_PRIMARY}
                                                            : Atom(connection_, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(connection_, "UTF8_STRING");
    const xcb_atom_t incremental = Atom(connection_, "INCR");
    property_ = Atom(connection_, "CONVERTER_TRANSFER");

    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_convert_selection(connection_, window_, name, utf8, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);

    const auto notified = WaitFor(connection_, [](const xcb_generic_event_t& event) {
        return (event.response_type & 0x7f) == XCB_SELECTION_NOTIFY;
    });
    // Nobody owns the selection, or its owner offers no UTF-8: Qt asks for what it offers.
    if (!notified) return std::nullopt;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property ==
        XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto head = Property(false, 0);
    if (!head) throw std::bad_alloc();
    if (head->type == incremental) {
        // The owner may announce a least size for the whole text; some announce none.
        std::uint32_t announced = 0;
        const auto announcement = Property(false, 1);
        if (announcement && ValueOf(announcement.get()).size() == sizeof announced)
            std::memcpy(&announced, ValueOf(announcement.get()).data(), sizeof announced);
        return Incrementally(announced, ensureRoom);
    }
    ensureRoom(head->bytes_after);
    const auto whole = Property(true, (head->bytes_after + 3) / 4);
    if (!whole) throw std::bad_alloc();
    const std::string_view bytes = ValueOf(whole.get());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The owner sends a big text in pieces: each time the property is deleted, it writes the next
// one, and an empty one ends the text.
QByteArray Reader::Incrementally(std::size_t announced,
                                 const std::function<void(std::size_t)>& ensureRoom) {
    ensureRoom(announced);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(std::min<std::size_t>(announced, INT32_MAX)));
    xcb_delete_property(connection_, window_, property_);
    xcb_flush(connection_);
    for (;;) {
        const auto written = WaitFor(connection_, [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            return change.window == window_ && change.atom == property_ &&
                   change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!written) throw std::bad_alloc();
        const auto piece = Property(true, UINT32_MAX / 4);
        if (!piece) throw std::bad_alloc();
        const std::string_view bytes = ValueOf(piece.get());
        if (bytes.empty()) return text;
        const auto had = static_cast<std::size_t>(text.size());
        if (had + bytes.size() > static_cast<std::size_t>(text.capacity())) {
            ensureRoom(had + bytes.size());
        }
        // Growing by resize reallocates in place, where an append would copy into a new block.
        text.resize(static_cast<qsizetype>(had + bytes.size()));
        std::memcpy(text.data() + had, bytes.data(), bytes.size());
    }
}

}  // namespace

std::optional<QByteArray> ReadUtf8(Selection selection,
                                   const std::function<void(std::size_t)>& ensureRoom) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    Reader reader;
    if (!reader.Connected()) return std::nullopt;
    std::optional<QByteArray> text = reader.Read(selection, ensureRoom);
    // Some owners end the bytes with a NUL, as a C string ends, which is not part of the text.
    if (text && text->endsWith('\0')) text->chop(1);
    return text;
}

}  // namespace xselection
