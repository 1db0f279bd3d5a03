// What the player sees of DOSBox before the game. DOSBox 0.74-3 shows its
// splash for 0.6 s whatever it is told; then its shell writes its welcome
// banner and echoes the first line of its own start-up batch
// ("Z:\>SET BLASTER=A220 I7 D1 H5 T6"), and no setting hides either. A
// first command line of ours that clears the screen, without being echoed
// itself, leaves a black screen with the cursor until the game draws: the
// banner is gone before DOSBox shows its next frame.
#pragma once

#include <string_view>

namespace play {

// DOSBox's first -c command, before every other.
constexpr std::string_view CLEAR_SCREEN = "@cls";

} // namespace play
