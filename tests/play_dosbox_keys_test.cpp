/*
 * Tests how the settings that DOSBox knows are learnt: parsed from a configuration it writes out,
 * kept in a cache, and asked for again when the cache cannot serve. The parser is tested on text
 * alone. The other tests mostly run learn_dosbox_keys on a shell script that leaves one line in a
 * file for each run, which tells a cached answer from a fresh one. HOME, the cache directory and
 * TMPDIR all point into the test's temporary directory, and the last test asks the real DOSBox
 * where there is one.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_keys.h"
#include "host_files.h"
#include "process.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

TEST(PlayDosboxKeys, ReadsTheKeysOfAWrittenConfiguration)
{
    // The text mixes what the parser has to cope with: a comment that names a key, a CR LF line
    // end, a section in capitals, blanks around '=', and an [autoexec] command that holds '=' but
    // sets nothing.
    const std::string text = "# This is the configuration file for DOSBox 0.74-3.\n"
                             "[sdl]\n"
                             "#       fullscreen: Start dosbox directly in fullscreen.\n"
                             "fullscreen=false\n"
                             "output=surface\r\n"
                             "\n"
                             "[CPU]\n"
                             "cycles=auto\n"
                             "cycleup = 10\n"
                             "[autoexec]\n"
                             "# Lines in this section will be run at startup.\n"
                             "mount c=d /tmp\n";
    DosboxKeys keys = keys_of_configuration("dosbox-0.74-3.conf", text);
    // Keys come out sorted by section and name in lower case, not in the file's order. The two
    // lists run in parallel: the third entry of each gives sdl.fullscreen the value false.
    EXPECT_EQ(keys.keys, (std::vector<std::string>{"cpu.cycles", "cpu.cycleup", "sdl.fullscreen", "sdl.output"}));
    EXPECT_EQ(keys.defaults, (std::vector<std::string>{"auto", "10", "false", "surface"}));
    EXPECT_EQ(*keys.default_value("CPU", "CycleUp"), "10");
    EXPECT_EQ(keys.default_value("cpu", "cyclez"), nullptr);
    EXPECT_TRUE(keys.knows("cpu", "cycles"));
    EXPECT_TRUE(keys.knows("Cpu", "CycleUp"));
    EXPECT_FALSE(keys.knows("cpu", "cyclez"));
    EXPECT_FALSE(keys.knows("autoexec", "mount c"));
    EXPECT_TRUE(known_to_dosbox({{"sdl", "output", "opengl", "a.conf:1"}}, keys));
    // The first setting is known, so the message has to name the second, starting with the place
    // that the setting carries, b.conf:4.
    Result<> unknown =
        known_to_dosbox({{"sdl", "output", "opengl", "a.conf:1"}, {"cpu", "cyclez", "max", "b.conf:4"}}, keys);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.failure().message.text(), "b.conf:4: DOSBox has no setting \"cyclez\" in section [cpu]");
}

DosboxKeys learnt(const std::string& dosbox)
{
    // The message is built only when the expectation fails, so failure() is not asked of a good
    // result. After a failure the test goes on with empty keys, since there is no value to
    // dereference.
    Result<DosboxKeys> keys = learn_dosbox_keys(dosbox);
    EXPECT_TRUE(keys) << keys.failure().message.text();
    return keys ? *keys : DosboxKeys{};
}

// A stand-in for DOSBox that writes out a configuration as DOSBox does,
// into $HOME/.dosbox, and counts its runs.
class PlayDosboxKeysLearnt : public InTempDirectory {
protected:
    // The home directory has to exist and be empty, because the tests later take an empty one as
    // proof that DOSBox left nothing there. The cache directory is only named here, not made.
    void SetUp() override
    {
        fs::create_directories(path("home"));
        home.set(path("home"));
        cache.set(path("cache"));
        tmpdir.set(path(""));
        runs_file.set(path("runs"));
        write_program("[sdl]\nfullscreen=false\n[cpu]\ncycles=auto\n");
    }

    void write_program(const std::string& configuration)
    {
        // Each run appends its arguments as one line to $RUNS, writes the configuration and prints
        // its path. The configuration passes through single quotes and printf's format, so it must
        // hold no single quote, and a percent sign or backslash in it would be interpreted.
        write_host_file(path("dosbox"), "#!/bin/sh\n"
                                        "echo \"$*\" >> \"$RUNS\"\n"
                                        "mkdir \"$HOME/.dosbox\"\n"
                                        "printf '" + configuration + "' > \"$HOME/.dosbox/dosbox-9.9.conf\"\n"
                                        "echo \"$HOME/.dosbox/dosbox-9.9.conf\"\n");
        fs::permissions(path("dosbox"), fs::perms::owner_all);
    }

    // RUNS reaches the script through the environment, so the count works only as long as
    // learn_dosbox_keys passes that variable on.
    ScopedVariable home{"HOME"}, cache{"XDG_CACHE_HOME"}, tmpdir{"TMPDIR"}, runs_file{"RUNS"};

    // Counts line ends, one for each run. The file appears with the first run, so this is asked
    // only after one.
    int runs() const { return static_cast<int>(std::ranges::count(read_host_file(path("runs")), '\n')); }
};

TEST_F(PlayDosboxKeysLearnt, AskedOnceAndAgainWhenTheExecutableChanges)
{
    DosboxKeys keys = learnt(path("dosbox"));
    EXPECT_EQ(read_host_file(path("runs")), "-printconf\n");
    EXPECT_EQ(keys.configuration_name, "dosbox-9.9.conf");
    EXPECT_EQ(keys.keys, (std::vector<std::string>{"cpu.cycles", "sdl.fullscreen"}));
    EXPECT_EQ(keys.defaults, (std::vector<std::string>{"auto", "false"}));
    // The script writes below whatever HOME it is given, so an empty directory here shows that
    // nothing it wrote was left in the user's.
    EXPECT_TRUE(fs::is_empty(path("home"))) << "DOSBox wrote into HOME";

    DosboxKeys cached = learnt(path("dosbox"));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(cached.configuration_name, keys.configuration_name);
    EXPECT_EQ(cached.keys, keys.keys);
    EXPECT_EQ(cached.defaults, keys.defaults);

    // The path stays the same while the file behind it changes, so a cache that went by the path
    // alone would fail here.
    write_program("[sdl]\nfullscreen=false\n[cpu]\ncycles=auto\ncore=auto\n");  // a new DOSBox
    cached = learnt(path("dosbox"));
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(cached.knows("cpu", "core"));

    // Without a cache it is asked every time.
    cache.set(path("runs/not a directory"));
    // The file that counts the runs is a regular file, so no cache directory can be made below it.
    // Two runs came before, which makes these the third and fourth.
    for (int run = 3; run <= 4; ++run) {
        learnt(path("dosbox"));
        EXPECT_EQ(runs(), run);
    }
    EXPECT_TRUE(fs::is_empty(path("home")));
}

// Each way of saying nothing told apart, with the program's path as the
// message shows it: a directory on PATH may hold any byte.
TEST_F(PlayDosboxKeysLearnt, ADosboxThatSaysNothingIsAFailureWithItsCause)
{
    // The escape byte in the directory's name must be shown as the four characters of its
    // hexadecimal form; written raw, it would begin a control sequence on a terminal.
    const std::string program = path("bin\x1b[2J/dosbox");
    const std::string shown = path("bin\\x1b[2J/dosbox");
    fs::create_directories(path("bin\x1b[2J"));
    // The first script exists and is executable, but running it fails with "No such file or
    // directory" because its interpreter is missing. The last one ends with status 0, so only the
    // lack of a configuration gives it away.
    struct Case {
        std::string script;
        int status;
        std::string message;  // after "cannot learn DOSBox's settings: "
    } cases[] = {
        {"#!/nonexistent/interpreter\n", NOT_FOUND, "cannot run " + shown + ": No such file or directory"},
        {"#!/bin/sh\nexit 3\n", FAILED, shown + " -printconf ended with status 3"},
        {"#!/bin/sh\nkill -KILL $$\n", FAILED, shown + " -printconf was ended by signal 9 (Killed)"},
        {"#!/bin/sh\necho $0: not really DOSBox >&2\nexit 0\n", FAILED, shown + " -printconf wrote no configuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write_host_file(program, c.script);
        fs::permissions(program, fs::perms::owner_all);
        Result<DosboxKeys> keys = learn_dosbox_keys(program);
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.failure().status, c.status);
        EXPECT_EQ(keys.failure().message.text(), "cannot learn DOSBox's settings: " + c.message);
    }
}

// A cache cut short anywhere, even within its last value or before its
// end mark, is never taken: DOSBox is asked again.
TEST_F(PlayDosboxKeysLearnt, ACacheCutShortIsAskedAgain)
{
    write_program("[sblaster]\nirq=7\ndma=1\n");
    DosboxKeys keys = learnt(path("dosbox"));
    const std::string whole = read_host_file(path("cache/brumvel/dosbox-keys"));
    // Pins the tail that the cuts below go through: the two sorted entries and the end mark, whose
    // line end is the last byte.
    ASSERT_TRUE(whole.ends_with("\n2\nsblaster.dma=1\nsblaster.irq=7\nend\n")) << whole;
    // Tries each proper prefix, the empty one included. The first learning was run 1, so the cut
    // at length 0 is run 2, and a cut at length n is run n + 2.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        write_host_file(path("cache/brumvel/dosbox-keys"), whole.substr(0, length));
        DosboxKeys again = learnt(path("dosbox"));
        EXPECT_EQ(runs(), static_cast<int>(length) + 2) << "taken cut at " << length;
        EXPECT_EQ(again.defaults, keys.defaults);
    }
    // The last cut, at one byte less than the whole, made the count the whole size plus 1. That
    // run wrote the cache anew, so this learning must add no run.
    learnt(path("dosbox"));
    EXPECT_EQ(runs(), static_cast<int>(whole.size()) + 1) << "the whole cache was not taken";
}

// The real DOSBox, where it is installed, says what it knows without
// writing into HOME.
TEST_F(PlayDosboxKeysLearnt, TheRealDosbox)
{
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    // HOME and the cache are still the fixture's, so no earlier answer is at hand and the program
    // itself is asked.
    DosboxKeys keys = learnt(dosbox);
    EXPECT_TRUE(keys.configuration_name.starts_with("dosbox-")) << keys.configuration_name;
    EXPECT_TRUE(keys.knows("cpu", "cycles"));
    EXPECT_TRUE(keys.knows("sdl", "fullscreen"));
    EXPECT_TRUE(keys.knows("dosbox", "memsize"));
    EXPECT_FALSE(keys.knows("autoexec", "mount"));
    // The defaults that the set-up's answers and the defaults of our own
    // start from.
    for (auto [section, key, value] : {std::tuple{"sblaster", "sbtype", "sb16"}, {"sblaster", "sbbase", "220"},
                                       {"sblaster", "irq", "7"}, {"sblaster", "dma", "1"}, {"sblaster", "hdma", "5"},
                                       {"gus", "gus", "false"}, {"midi", "midiconfig", ""},
                                       {"render", "aspect", "false"}, {"sdl", "output", "surface"},
                                       {"dos", "keyboardlayout", "auto"}}) {
        // Stops the test before a null pointer would be dereferenced. A known key with an empty
        // default, such as midiconfig, gives a pointer to an empty string, not null.
        ASSERT_NE(keys.default_value(section, key), nullptr) << section << "." << key;
        EXPECT_EQ(*keys.default_value(section, key), value) << section << "." << key;
    }
    EXPECT_TRUE(fs::is_empty(path("home")));
}

} // namespace
