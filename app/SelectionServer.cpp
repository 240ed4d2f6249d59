#include "SelectionServer.h"

#include <xcb/xcb.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "CodePage.h"
#include "CodesMimeData.h"
#include "Guard.h"

namespace xselection {

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Tells the reader of `request` that its answer is in `property`, or with XCB_ATOM_NONE that
// there is none.
void Notify(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
            xcb_atom_t property) noexcept {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    char event[32] = {};
    std::memcpy(event, &notify, sizeof notify);
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_flush(connection);
}

}  // namespace

struct Server::Atoms {
    xcb_atom_t clipboard, utf8, text, plainText, plainUtf8, incremental;
};

// One reader's transfer: what it asked for, the copy's codes, and how far it has come.
struct Server::Transfer {
    xcb_window_t reader;
    xcb_atom_t property;
    xcb_atom_t type;
    codepage::Encoding encoding;
    // The copy's own pieces, which keep its codes alive whatever the clipboard holds next.
    std::vector<Piece> pieces;
    std::vector<std::string_view> stretches;
    codepage::Place at;
    Clock::time_point heard;
};

std::unique_ptr<Server> Server::Start() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto atoms = std::make_unique<Atoms>(
        Atoms{Atom(connection, "CLIPBOARD"), Atom(connection, "UTF8_STRING"),
              Atom(connection, "TEXT"), Atom(connection, "text/plain"),
              Atom(connection, "text/plain;charset=utf-8"), Atom(connection, "INCR")});
    return std::unique_ptr<Server>(new Server(connection, std::move(atoms)));
}

Server::Server(xcb_connection_t* connection, std::unique_ptr<Atoms> atoms)
    : connection_(connection),
      atoms_(std::move(atoms)),
      // A property is written by one request, whose head takes 28 bytes where the request is
      // big, and whose length counts words.
      increment_(std::min<std::size_t>(
          kIncrement, std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 32)),
      block_(new char[increment_]),
      events_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
    QObject::connect(&events_, &QSocketNotifier::activated, &events_,
                     [this] { guard::Guarded([&] { ServeEvents(); }, guard::When::Later); });
    patience_.setInterval(std::chrono::seconds(1));
    QObject::connect(&patience_, &QTimer::timeout, &patience_, [this] {
        guard::Guarded([&] { GiveUpOnSilentReaders(); }, guard::When::Later);
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

Server::~Server() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_disconnect(connection_);
}

bool Server::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
    const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
    const bool primary = request.selection == XCB_ATOM_PRIMARY;
    if (!primary && request.selection != atoms_->clipboard) return false;
    const xcb_atom_t target = request.target;
    if (target != atoms_->utf8 && target != atoms_->plainUtf8 && target != atoms_->plainText &&
        target != XCB_ATOM_STRING && target != atoms_->text) {
        return false;
    }
    // Only the text of an area's copy: what else Qt holds, and the other targets (the list of
    // targets, the time the selection was taken), Qt answers itself.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QClipboard::Mode mode = primary ? QClipboard::Selection : QClipboard::Clipboard;
    if (!(primary ? clipboard->ownsSelection() : clipboard->ownsClipboard())) return false;
    const auto* copy = dynamic_cast<const CodesMimeData*>(clipboard->mimeData(mode));
    if (!copy) return false;
    // A request that cannot be answered is refused, and the box tells the user once it is.
    const bool answered = guard::Guarded(
        [&] {
            Answer(request, copy->Pieces());
            return true;
        },
        false, guard::When::Later);
    if (!answered) Refuse(request);
    guard::Guarded([&] { ServeEvents(); }, guard::When::Later);
    return true;
}

void Server::Answer(const xcb_selection_request_event_t& request,
                    const std::vector<Piece>& pieces) {
    const bool latin1 = request.target == XCB_ATOM_STRING || request.target == atoms_->text;
    auto transfer = std::make_unique<Transfer>(Transfer{
        .reader = request.requestor,
        // A reader of old asks for no property, and is sent the text in the target's.
        .property = request.property == XCB_ATOM_NONE ? request.target : request.property,
        // TEXT leaves the form to the owner: Latin-1 is sent, and says so.
        .type = request.target == atoms_->text ? xcb_atom_t{XCB_ATOM_STRING} : request.target,
        .encoding = latin1 ? codepage::Encoding::Latin1 : codepage::Encoding::Utf8,
        .pieces = pieces,
        .stretches = {},
        .at = {},
        .heard = Clock::now()});
    transfer->stretches.reserve(pieces.size());
    for (const Piece& piece : transfer->pieces)
        transfer->stretches.push_back(piece.Codes());
    transfers_.reserve(transfers_.size() + 1);

    // No pass sizes the copy before a byte goes: each code takes at most kMostBytesPerCode, so a
    // copy of few enough codes goes at once, and any other in increments, announced by the least
    // it takes, half a byte a code (a CR LF pair is one "\n").
    std::size_t codes = 0;
    for (const std::string_view stretch : transfer->stretches)
        codes += stretch.size();
    if (codes <= increment_ / codepage::kMostBytesPerCode) {
        const std::size_t written = codepage::Encode(transfer->encoding, transfer->stretches,
                                                     transfer->at, {block_.get(), increment_});
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer->reader,
                            transfer->property, transfer->type, 8,
                            static_cast<std::uint32_t>(written), block_.get());
    } else {
        // The reader takes the text in increments: each time it deletes the property, the next
        // one is written there, and an empty one ends the text. It is told a least size first.
        const std::uint32_t events =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, transfer->reader, XCB_CW_EVENT_MASK, &events);
        const auto least = static_cast<std::uint32_t>(std::min<std::size_t>(codes / 2, UINT32_MAX));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer->reader,
                            transfer->property, atoms_->incremental, 32, 1, &least);
        // A reader that asks again into the same property has given up on what it asked before.
        for (std::size_t i = transfers_.size(); i-- > 0;) {
            if (transfers_[i]->reader == transfer->reader &&
                transfers_[i]->property == transfer->property) {
                transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        transfers_.push_back(std::move(transfer));
        patience_.start();
    }
    Notify(connection_, request,
           request.property == XCB_ATOM_NONE ? request.target : request.property);
}

void Server::Refuse(const xcb_selection_request_event_t& request) noexcept {
    Notify(connection_, request, XCB_ATOM_NONE);
}

// Writing an increment may read the events that came meanwhile into xcb's queue, where the
// socket no longer shows them: the queue is emptied to its end each time.
void Server::ServeEvents() {
    // A connection the X server broke stays readable for good, and has nothing more to serve.
    if (xcb_connection_has_error(connection_)) {
        events_.setEnabled(false);
        transfers_.clear();
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto& change = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
            for (std::size_t i = 0; i < transfers_.size(); ++i) {
                Transfer& transfer = *transfers_[i];
                if (change.state != XCB_PROPERTY_DELETE || change.window != transfer.reader ||
                    change.atom != transfer.property) {
                    continue;
                }
                transfer.heard = Clock::now();
                if (!SendNextIncrement(transfer)) End(i);
                break;
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto& gone = *reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            for (std::size_t i = transfers_.size(); i-- > 0;) {
                if (transfers_[i]->reader == gone.window) End(i);
            }
        }
        std::free(event);
    }
}

bool Server::SendNextIncrement(Transfer& transfer) {
    const std::size_t written = codepage::Encode(transfer.encoding, transfer.stretches, transfer.at,
                                                 {block_.get(), increment_});
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, transfer.reader, transfer.property,
                        transfer.type, 8, static_cast<std::uint32_t>(written), block_.get());
    xcb_flush(connection_);
    return written > 0;
}

// Ends a transfer, and stops hearing of its reader's window once no other transfer is to it.
void Server::End(std::size_t transfer) {
    const xcb_window_t reader = transfers_[transfer]->reader;
    transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(transfer));
    if (std::none_of(transfers_.begin(), transfers_.end(),
                     [&](const auto& other) { return other->reader == reader; })) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(connection_, reader, XCB_CW_EVENT_MASK, &none);
        xcb_flush(connection_);
    }
    if (transfers_.empty()) patience_.stop();
}

void Server::GiveUpOnSilentReaders() {
    const Clock::time_point now = Clock::now();
    for (std::size_t i = transfers_.size(); i-- > 0;) {
        if (now - transfers_[i]->heard > kPatience) End(i);
    }
}

}  // namespace xselection
