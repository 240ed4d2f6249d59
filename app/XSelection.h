// Another program's text on X11, read from the owner of the clipboard or the primary selection
// over a connection of the program's own, as `xclip -o` reads it.
//
// Qt's transfer turns a text into characters and back into bytes on the way, three copies of a
// big text at once, and where one of those copies fails it leaves the others behind for good.
// Read here, the owner's bytes come into one buffer, sized from the first size the owner
// announces, and the room for them is asked before they are taken. The buffer grows in place (a
// big block is a mapping of its own, which the system moves rather than copies), so a text
// takes little more than its own bytes at any moment.

#ifndef CONVERTER_XSELECTION_H
#define CONVERTER_XSELECTION_H

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <optional>

namespace xselection {

enum class Selection { Clipboard, Primary };

// The UTF-8 text that the owner of `selection` offers, or nothing where the program does not run
// on X11, nobody owns the selection or its owner offers no UTF-8 text; the caller then asks Qt.
// `ensureRoom` is called with the bytes the text needs before they are taken, and again as it
// grows past them; what it throws ends the transfer and goes on to the caller. A transfer that
// stops half way (the owner gone, or silent for seconds) throws std::bad_alloc, as a text too big
// for memory does, since the text cannot be taken whole. A NUL that ends the bytes, as some owners
// send it, is not part of the text.
//   ReadUtf8(Selection::Clipboard, ...) == "Hi" after `printf Hi | xclip -selection clipboard`
std::optional<QByteArray> ReadUtf8(Selection selection,
                                   const std::function<void(std::size_t bytes)>& ensureRoom);

}  // namespace xselection

#endif  // CONVERTER_XSELECTION_H
