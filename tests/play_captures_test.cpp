#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captures.h"

namespace {

using namespace play;

// Where DOSBox alone would put the player's captures, given as an absolute
// path; the game's own choice, and no home, leave it to DOSBox.
TEST(PlayCaptures, WhereDosboxAloneWouldPutThem)
{
    DosboxKeys keys{"dosbox-0.74-3.conf", {"dosbox.captures", "dosbox.memsize"}, {"capture", "16"}};
    struct Case {
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        std::string home_directory;
        std::string captures;  // empty: none given
    } cases[] = {
        {{}, {}, "/home/u/.dosbox", "/home/u/.dosbox/capture"},
        {{{"dosbox", "captures", "capture"}}, {}, "/home/u/.dosbox", "/home/u/.dosbox/capture"},
        {{{"dosbox", "captures", "shots"}}, {}, "/home/u/.dosbox", "/home/u/.dosbox/shots"},
        {{{"dosbox", "captures", "/media/shots"}}, {}, "/home/u/.dosbox", "/media/shots"},
        {{{"dosbox", "captures", "shots"}}, {{"dosbox", "captures", "/game/shots", "g:1"}}, "/home/u/.dosbox", ""},
        {{}, {}, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<DosboxEntry> given = capture_settings({keys, c.user, c.game}, c.home_directory);
        std::string captures = given.empty() ? "" : given.front().value;
        EXPECT_EQ(captures, c.captures) << c.home_directory << " " << (c.user.empty() ? "" : c.user.front().value);
        EXPECT_TRUE(given.empty() || (given.front().section == "dosbox" && given.front().key == "captures"));
    }
}

} // namespace
