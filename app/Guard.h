// The one guard between Qt and the program.
//
// Qt is built without exceptions: an error that passes through its code skips its clean-up, and
// one that reaches a function of Qt's that may not throw, or Qt's event loop, ends the program.
// So every place where Qt, or another program through Qt, calls into this program (event
// handlers and event(), the virtual functions Qt calls, slots, timers, the clipboard's and the
// primary selection's requests, a drag, the accessibility interfaces) runs its work through
// Guarded, and nowhere else is an error caught on its way out. An error that escapes the work is
// reported and the call gives its fallback answer: whatever the work changed stands, and
// whatever it had not yet done stays undone.
//
// The application installs the report, which shows the error box; until it does, and when the
// report itself fails, the error is written on standard error.

#ifndef CONVERTER_GUARD_H
#define CONVERTER_GUARD_H

#include <exception>
#include <type_traits>
#include <utility>

namespace guard {

// When the error box is shown: at once for what the user did in the window, or once the event
// at hand is done, for a request from another program, which is refused meanwhile rather than
// kept waiting behind the box.
enum class When { Now, Later };

using Reporter = void (*)(const std::exception& error, When when) noexcept;

// Makes `reporter` the report of every error the guard catches, and gives the one before.
Reporter SetReporter(Reporter reporter) noexcept;

// Reports `error` through the installed report.
void Report(const std::exception& error, When when = When::Now) noexcept;

// Calls `work` and gives what it gives; where an error escapes it, reports the error and gives
// `fallback`.
//   Guarded([&] { return area.Text(0, 3); }, QString()) == "abc"
template <typename Work, typename Result = std::invoke_result_t<Work>>
Result Guarded(Work&& work, std::type_identity_t<Result> fallback, When when = When::Now) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception& error) {
        Report(error, when);
    } catch (...) {
        Report(std::bad_exception(), when);
    }
    return fallback;
}

// The same for work that gives nothing.
template <typename Work>
void Guarded(Work&& work, When when = When::Now) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& error) {
        Report(error, when);
    } catch (...) {
        Report(std::bad_exception(), when);
    }
}

}  // namespace guard

#endif  // CONVERTER_GUARD_H
