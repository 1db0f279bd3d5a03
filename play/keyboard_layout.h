// The DOS keyboard layout that matches the player's: DOSBox 0.74's
// keyboardlayout=auto works on Windows alone, so on Linux a German or
// French player would type on a US keyboard in DOS.
//
// The player's layout is the X server's (its _XKB_RULES_NAMES, which the
// desktop sets), else the system's console settings, /etc/default/keyboard
// (XKBLAYOUT and XKBVARIANT, which Debian's installer writes). Of several
// layouts ("de,us") the first is the one in use at start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dosbox_settings.h"


namespace play {

inline constexpr const char* SYSTEM_KEYBOARD_SETTINGS = "/etc/default/keyboard";

// An XKB layout and its variant, as one of each.
struct XkbLayout {
    std::string layout;
    std::string variant;

    bool operator==(const XkbLayout&) const = default;
};

// The first of the comma-separated layouts, with its variant.
XkbLayout first_layout(std::string_view layouts, std::string_view variants);

// The layout of an _XKB_RULES_NAMES value: rules, model, layouts, variants
// and options, each ended by a NUL.
XkbLayout layout_of_rules_names(std::string_view value);

// The layout of /etc/default/keyboard's text: its XKBLAYOUT and XKBVARIANT
// lines as the shell reads such plain assignments (a value bare, or in
// double or single quotes; '#' starts a comment), the last of each winning.
XkbLayout layout_of_keyboard_settings(std::string_view text);

// DOSBox's keyboardlayout for an XKB layout: a DOS layout of DOSBox 0.74
// that writes the same letters; empty for a US one and for every layout
// DOSBox has none for, or only one in another script (those also change
// DOS's code page and font under the game).
std::string dos_keyboard_layout(const XkbLayout& layout);

// The system's console settings at path; an empty layout when the file
// cannot be read.
XkbLayout system_keyboard_layout(const std::string& path = SYSTEM_KEYBOARD_SETTINGS);

// The player's layout: the X server's (rules_names, as x_display.h reads
// them) when it names one, else the system's at path.
XkbLayout player_keyboard_layout(const std::string& rules_names, const std::string& path = SYSTEM_KEYBOARD_SETTINGS);

// Our setting of dos.keyboardlayout for the player's layout: none when the
// user or the game set it, or the layout stays US.
std::vector<DosboxEntry> keyboard_settings(const DosboxLayers& layers, const XkbLayout& layout);

} // namespace play
