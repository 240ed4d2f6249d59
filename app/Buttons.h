// The window's seven buttons, in the order of their numbers: each one's object name in the form
// (Main.ui, which places them), its caption and the conversion it runs. The window takes its
// captions and conversions from here, and its tests and the press benchmark their buttons.

#ifndef CONVERTER_BUTTONS_H
#define CONVERTER_BUTTONS_H

#include <string_view>

#include "Engine.h"

struct ButtonRole {
    std::string_view name;
    std::string_view caption;
    converter::Conversion convert;  // nullptr for "Clear"
    // For a button that reads a notation back, the conversion that writes it; nullptr for the
    // others.
    converter::Conversion notation = nullptr;

    // Whether what it gives may hold line breaks: a notation never does, a text read back may.
    constexpr bool ReadsBack() const { return notation != nullptr; }
};

inline constexpr ButtonRole kButtons[] = {
    {"Button1", "ASCII >> BINARY", converter::TextToBinary},
    {"Button2", "BINARY >> ASCII", converter::BinaryToText, converter::TextToBinary},
    {"Button3", "HEX >> ASCII", converter::HexToText, converter::TextToHex},
    {"Button4", "ASCII >> HEX", converter::TextToHex},
    {"Button5", "ASCII >> NONSENS", converter::TextToNonsens},
    {"Button6", "NONSENS >> ASCII", converter::NonsensToText, converter::TextToNonsens},
    {"Button7", "Clear", nullptr},
};

// The row of the button named `name`, found while compiling: a name that is not in the table
// does not build.  ButtonNamed("Button4").caption == "ASCII >> HEX"
consteval const ButtonRole& ButtonNamed(std::string_view name) {
    for (const ButtonRole& button : kButtons) {
        if (button.name == name) return button;
    }
    throw "no button of that name";
}

#endif  // CONVERTER_BUTTONS_H
