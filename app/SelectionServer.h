// Other programs' requests for a text area's copy on X11, answered by the program itself.
//
// Qt stays the owner of the clipboard and the primary selection: it takes them on a copy, hands
// the window's own pastes the copied pieces (CodesMimeData) and lets go when another program
// takes over. But Qt's sender makes the whole copy into one block of UTF-8 before it sends a
// byte, and sends it in increments as big as the X server takes, each one a fresh block that
// the X server and the reader must make room for. So a request for the copy's text is taken from
// Qt's connection before Qt sees it, and answered over a connection of the program's own: the
// text is made an increment at a time, into one block of kIncrement bytes used again for each,
// while the event loop goes on between increments. Several programs may read at once, each at
// its own pace; one silent for kPatience is given up.

#ifndef CONVERTER_SELECTIONSERVER_H
#define CONVERTER_SELECTIONSERVER_H

#include <QAbstractNativeEventFilter>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "Piece.h"

struct xcb_connection_t;
struct xcb_selection_request_event_t;

namespace xselection {

class Server : public QAbstractNativeEventFilter {
public:
    // The bytes of each increment, the least of this and what the X server takes at once. Each
    // increment costs a trip through both programs' event loops, and the X server and the reader
    // make room for it afresh, which costs more the bigger it is: read by `xclip -o`, a copy of
    // 16 MiB took 86-94 ms in increments of 2 MiB, 112-116 ms in increments of 4 MiB and 174-220
    // in increments of 16 MiB, and 256 MiB and 1 GiB took no longer than in 4 MiB.
    static constexpr std::size_t kIncrement = std::size_t{2} << 20;
    static constexpr std::chrono::seconds kPatience{5};

    // The server, answering from now on; none where the program does not run on X11 or cannot
    // reach the X server, and Qt then answers as it would.
    static std::unique_ptr<Server> Start();
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Qt's events before Qt sees them: takes the requests for text that it answers itself.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Atoms;
    struct Transfer;

    Server(xcb_connection_t* connection, std::unique_ptr<Atoms> atoms);

    // Answers a request for the text of the copy held in `pieces`; throws where it cannot, and
    // has then sent nothing.
    void Answer(const xcb_selection_request_event_t& request, const std::vector<Piece>& pieces);
    void Refuse(const xcb_selection_request_event_t& request) noexcept;
    // Each event that came on the server's own connection: the next increment for each reader
    // that took the last one, and the end of a transfer whose reader went away.
    void ServeEvents();
    // Writes the next increment, an empty one at the end; whether more were to come.
    bool SendNextIncrement(Transfer& transfer);
    void End(std::size_t transfer);
    void GiveUpOnSilentReaders();

    xcb_connection_t* connection_;
    std::unique_ptr<Atoms> atoms_;
    std::size_t increment_;
    std::unique_ptr<char[]> block_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    QSocketNotifier events_;
    QTimer patience_;
};

}  // namespace xselection

#endif  // CONVERTER_SELECTIONSERVER_H
