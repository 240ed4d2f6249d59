// Loaded into the program with LD_PRELOAD: building a text area fails, so that a test sees how
// the program reports a failure while its window is being built.

#include <stdexcept>

class QWidget;

// The scroll area's constructors, as the program's text areas call them. The names are the
// library's mangled ones, reserved identifiers on purpose.
extern "C" {  // NOLINTBEGIN(bugprone-reserved-identifier)
[[noreturn]] void _ZN19QAbstractScrollAreaC1EP7QWidget(void*, QWidget*) {
    throw std::runtime_error("Cannot create the text area");
}
[[noreturn]] void _ZN19QAbstractScrollAreaC2EP7QWidget(void*, QWidget*) {
    throw std::runtime_error("Cannot create the text area");
}
}  // NOLINTEND(bugprone-reserved-identifier)
