// What a game's set-up program must be told for its sound and music to
// work in DOSBox: the Sound Blaster's type, port, IRQ and DMA channels,
// the music devices that will sound, and whether a Gravis Ultrasound is
// there. Worked out from DOSBox's settings in effect, never assumed, and
// shown before the installer both on the terminal and on DOSBox's screen
// (which may cover the terminal), there by a DOS program of the command's
// own (notice.asm) that shows a text file and waits for a key or
// NOTICE_SECONDS.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dosbox_settings.h"
#include "message.h"

namespace play {

constexpr int NOTICE_SECONDS = BRUMVEL_NOTICE_SECONDS;  // play/CMakeLists.txt

// The block's lines, plain ASCII. A value that DOSBox would refuse (not one
// of those it offers) counts as its default, which DOSBox then takes; a
// Sound Blaster 16 on a machine without a second DMA controller (not EGA or
// VGA) is the Pro 2 that DOSBox makes of it. General MIDI is offered when a
// synthesizer will be connected and DOSBox has its MPU-401; else the music
// is the Sound Blaster's (or AdLib's) FM, when DOSBox has one.
std::vector<std::string> setup_answers(const DosboxLayers& layers, bool synthesizer);

// The lines as the play command tells them on the terminal (message.h):
// the first after its name, the others indented below it.
Message terminal_message(const std::vector<std::string>& lines);

// The lines for the DOS screen, and after them how to go on: code page
// 437, each ended by CR LF; what is not ASCII is shown as '?', so that no
// byte can be taken for a control.
std::string dos_text(const std::vector<std::string>& lines);

// The DOS program that shows a text file (the tail of its command line
// names it) and waits, assembled from notice.asm.
std::string_view notice_program();

} // namespace play
