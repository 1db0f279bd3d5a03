/*
 * Checks how General MIDI music gets a synthesizer. The kernel's list of sequencer clients is
 * parsed into clients and ports, plan_music decides from it and from the other facts whether to
 * start FluidSynth and where DOSBox should send its music, and start_companion runs the planned
 * command beside the game. Where the plan says to wait, wait_for_port finds the new synthesizer's
 * port in the list. The process tests use shell scripts in place of FluidSynth, so no sound system
 * is needed.
 */
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "host_files.h"
#include "scoped_variable.h"
#include "synthesizer.h"

namespace {

using namespace play;
namespace fs = std::filesystem;
using Way = MusicPlan::Way;

// As Debian 12's kernel writes the list, with FluidSynth and TiMidity++
// running as servers; then the same clients as kernels from 6.5 on write
// them, and lines no client is made of.
const std::string CLIENTS = R"list(Client info
  cur  clients : 5
  peak clients : 6
  max  clients : 192

Client   0 : "System" [Kernel]
  Port   0 : "Timer" (Rwe-)
    Connecting To: 15:0
  Port   1 : "Announce" (R-e-)
    Connecting To: 15:0
Client  14 : "Midi Through" [Kernel]
  Port   0 : "Midi Through Port-0" (RWe-)
Client 128 : "TiMidity" [User]
  Port   0 : "TiMidity port 0" (-We-)
  Port   1 : "TiMidity port 1" (-We-)
  Output pool :
    Pool size          : 500
    Cells in use       : 0
  Input pool :
    Pool size          : 1000
Client 129 : "FLUID Synth (4321)" [User]
  Port   0 : "Synth input port (4321:0)" (-We-)
Client 130 : "say "hi" [x]" [User]
  Port   0 : "a (b)" (R-e-)
)list";

// The kernel's type has a second word here and the ports end in a direction. Neither may change
// the result: the test below expects the same clients as from the older form.
const std::string NEWER = R"list(Client  14 : "Midi Through" [Kernel Legacy]
  Port   0 : "Midi Through Port-0" (RWe-) [In/Out]
Client 129 : "FLUID Synth (4321)" [User Legacy]
  Port   0 : "Synth input port (4321:0)" (-We-) [In]
)list";

TEST(PlaySequencerClients, TheKernelsList)
{
    // Only a capital R or W makes a port readable or writable: "Rwe-" gives true and false. Lines
    // on connections and pools are passed over.
    std::vector<SequencerClient> clients = sequencer_clients(CLIENTS);
    ASSERT_EQ(clients.size(), 5u);
    EXPECT_EQ(clients[0], (SequencerClient{0, "System", {{0, "Timer", true, false}, {1, "Announce", true, false}}}));
    EXPECT_EQ(clients[1], (SequencerClient{14, "Midi Through", {{0, "Midi Through Port-0", true, true}}}));
    EXPECT_EQ(clients[2].ports, (std::vector<SequencerPort>{{0, "TiMidity port 0", false, true},
                                                             {1, "TiMidity port 1", false, true}}));
    // The name itself holds quotes and a bracket, so it must run to the last quote of the line and
    // not to the next one.
    EXPECT_EQ(clients[4], (SequencerClient{130, "say \"hi\" [x]", {{0, "a (b)", true, false}}}));
    std::vector<SequencerClient> newer = sequencer_clients(NEWER);
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_EQ(newer[0], clients[1]);
    EXPECT_EQ(newer[1], clients[3]);
    // A port before any client belongs to none, and a client without a number is no client; both
    // are dropped and do not spoil the parse.
    EXPECT_TRUE(sequencer_clients("Client info\n  Port   0 : \"orphan\" (RWe-)\nClient x : \"y\" [User]\n").empty());

    // TiMidity and FluidSynth are both in the list; the first one's first port is taken.
    EXPECT_EQ(running_synthesizer(clients), (SequencerAddress{128, 0}));
    EXPECT_EQ(running_synthesizer(sequencer_clients(NEWER)), (SequencerAddress{129, 0}));
    // The system's clients, the through port and an unknown program are no synthesizers.
    EXPECT_EQ(running_synthesizer({clients[0], clients[1], clients[4]}), std::nullopt);
    EXPECT_EQ(fluidsynth_port(clients, 4321), (SequencerAddress{129, 0}));
    // The process number has to match as a whole: 432 is only the beginning of 4321.
    EXPECT_EQ(fluidsynth_port(clients, 432), std::nullopt);
    EXPECT_EQ(midi_through(clients), (SequencerAddress{14, 0}));
    EXPECT_EQ(midi_through({clients[0], clients[3]}), std::nullopt);
    EXPECT_EQ((SequencerAddress{129, 0}).text(), "129:0");
}

class PlayClientsFile : public InTempDirectory {};

TEST_F(PlayClientsFile, ReadOrNoSequencer)
{
    // A list that cannot be read gives no value, which is not the same as an empty list:
    // plan_music leaves the music alone when there is no sequencer.
    write_host_file(path("clients"), CLIENTS);
    ASSERT_TRUE(read_sequencer_clients(path("clients")));
    EXPECT_EQ(read_sequencer_clients(path("clients"))->size(), 5u);
    EXPECT_FALSE(read_sequencer_clients(path("none")));
}

TEST(PlayMusic, TheSoundSystem)
{
    // Either flag alone is enough for PulseAudio; ALSA is what remains when neither is set.
    EXPECT_EQ(audio_driver(false, false), "alsa");
    EXPECT_EQ(audio_driver(true, false), "pulseaudio");
    EXPECT_EQ(audio_driver(false, true), "pulseaudio");
}

const DosboxKeys& keys()
{
    // The plan compares the user's and the game's settings with these defaults, so that a value
    // which merely repeats one does not count as a choice.
    static const DosboxKeys known = keys_of_configuration(
        "dosbox-0.74-3.conf", "[midi]\nmpu401=intelligent\nmididevice=default\nmidiconfig=\n");
    return known;
}

TEST(PlayMusic, ThePlan)
{
    // Both lists are cut out of CLIENTS: the first ends after the through port, the second before
    // it. The search text needs its two blanks before 14, as the kernel pads the number; if it
    // were not found, the whole list would be used.
    const std::vector<SequencerClient> with_through = sequencer_clients(CLIENTS.substr(0, CLIENTS.find("Client 128")));
    const std::vector<SequencerClient> system_alone = sequencer_clients(CLIENTS.substr(0, CLIENTS.find("Client  14")));
    // The base on which the cases build: music not turned off, no SDL driver set, a through port,
    // and both FluidSynth and a sound font installed.
    const MusicFacts installed{false, "", with_through, "/usr/bin/fluidsynth", "/usr/share/sounds/sf2/default-GM.sf2",
                               "pulseaudio"};
    // Copies the base and changes the copy, so that a case differs from it only in the fact it
    // names.
    auto with = [&](auto change) {
        MusicFacts facts = installed;
        change(facts);
        return facts;
    };
    const std::vector<std::string> started = {"/usr/bin/fluidsynth", "-q", "-a", "pulseaudio", "-m", "alsa_seq"};
    auto words = [&](const char* option) {
        std::vector<std::string> all = started;
        all.insert(all.end(), {"-o", option, "/usr/share/sounds/sf2/default-GM.sf2"});
        return all;
    };
    // With a through port DOSBox can be pointed at 14:0 beforehand, and FluidSynth connects itself
    // to it. Without one the settings stay empty, because the port is known only once FluidSynth
    // runs. With a synthesizer already at 128:0 nothing is started. A port or device chosen by the
    // user or the game is left as it is, but one spelled "Default" is no choice.
    struct Case {
        const char* what;
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        MusicFacts facts;
        Way way;
        std::vector<DosboxEntry> settings;
        std::vector<std::string> synthesizer;
    } cases[] = {
        {"through the kernel's port", {}, {}, installed, Way::through,
         {{"midi", "mididevice", "alsa"}, {"midi", "midiconfig", "14:0"}}, words("midi.autoconnect=1")},
        {"the user's file at DOSBox's defaults", {{"midi", "midiconfig", ""}, {"midi", "mididevice", "Default"}}, {},
         installed, Way::through, {{"midi", "mididevice", "alsa"}, {"midi", "midiconfig", "14:0"}},
         words("midi.autoconnect=1")},
        {"no through port: wait for FluidSynth's own", {}, {},
         with([&](MusicFacts& f) { f.clients = system_alone; }), Way::wait, {},
         words("synth.dynamic-sample-loading=1")},
        {"a synthesizer already running", {}, {}, with([](MusicFacts& f) { f.clients = sequencer_clients(CLIENTS); }),
         Way::running, {{"midi", "mididevice", "alsa"}, {"midi", "midiconfig", "128:0"}}, {}},
        {"no FluidSynth", {}, {}, with([](MusicFacts& f) { f.fluidsynth = ""; }), Way::missing, {}, {}},
        {"no sound font", {}, {}, with([](MusicFacts& f) { f.sound_font = ""; }), Way::missing, {}, {}},
        {"the user's port", {{"midi", "midiconfig", "65:0"}}, {}, installed, Way::as_it_is, {}, {}},
        {"the game's port", {}, {{"midi", "midiconfig", "17:0", "g:1"}}, installed, Way::as_it_is, {}, {}},
        {"the user's other MIDI device", {{"midi", "mididevice", "oss"}}, {}, installed, Way::as_it_is, {}, {}},
        {"no MPU-401", {}, {{"midi", "mpu401", "none", "g:1"}}, installed, Way::as_it_is, {}, {}},
        {"music = none", {}, {}, with([](MusicFacts& f) { f.off = true; }), Way::as_it_is, {}, {}},
        {"SDL's sound off", {}, {}, with([](MusicFacts& f) { f.sdl_audio_driver = "dummy"; }), Way::as_it_is, {}, {}},
        {"no sequencer", {}, {}, with([](MusicFacts& f) { f.clients.reset(); }), Way::as_it_is, {}, {}},
    };
    for (const Case& c : cases) {
        MusicPlan plan = plan_music({keys(), c.user, c.game}, c.facts);
        EXPECT_EQ(plan.way, c.way) << c.what;
        EXPECT_EQ(plan.settings, c.settings) << c.what;
        EXPECT_EQ(plan.synthesizer, c.synthesizer) << c.what;
        // The player is told something exactly when a program or font is missing, and in no other
        // case.
        EXPECT_EQ(plan.notice.empty(), c.way != Way::missing) << c.what;
    }
    EXPECT_EQ(plan_music({keys(), {}, {}}, with([](MusicFacts& f) { f.fluidsynth = ""; })).notice.text(),
              "the game's General MIDI music needs a synthesizer: install the Debian packages fluidsynth and "
              "fluid-soundfont-gm, and choose General MIDI in its set-up");
    // The settings for a port learned only after the start, as the plan that waits needs them.
    EXPECT_EQ(midi_settings({130, 2}), (std::vector<DosboxEntry>{{"midi", "mididevice", "alsa"},
                                                                 {"midi", "midiconfig", "130:2"}}));
}

// A stand-in fluidsynth on PATH, started as the plan says, with its output
// in a log: what it was given, and how it ends.
class PlayCompanion : public InTempDirectory {
protected:
    // The script writes its process number and words to a second file and renames it, so that a
    // test which sees the file finds it complete. It then reads until its input ends and notes
    // that too, which would show an input closed too early.
    void SetUp() override
    {
        fs::create_directories(path("bin"));
        write_host_file(path("font.sf2"), "RIFF");
        program("fluidsynth", "#!/bin/sh\n"
                              "echo \"$$ $*\" > \"$WORDS.tmp\" && mv \"$WORDS.tmp\" \"$WORDS\"\n"
                              "while read line; do echo \"read $line\"; done\n"
                              "echo \"input ended\" >> \"$WORDS\"\n");
        search_path.set((path("bin") + ":/usr/bin:/bin").c_str());
        words.set(path("words").c_str());
        log = open(path("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    void TearDown() override { close(log); }

    void program(const std::string& name, const std::string& script)
    {
        write_host_file(path("bin/" + name), script);
        // Without the right to execute, the script could not be started.
        fs::permissions(path("bin/" + name), fs::perms::owner_all);
    }

    // Waits for the stand-in to have written its words.
    std::string words_said()
    {
        // Gives up after 400 tries of 5 milliseconds, about 2 seconds.
        for (int tries = 0; tries < 400 && !fs::exists(path("words")); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return read_host_file(path("words"));
    }

    MusicPlan plan()
    {
        return plan_music({keys(), {}, {}}, {false, "", sequencer_clients(CLIENTS.substr(0, CLIENTS.find("Client 128"))),
                                             find_program("fluidsynth"), path("font.sf2"), "alsa"});
    }

    ScopedVariable search_path{"PATH"}, words{"WORDS"};
    int log = -1;
};

TEST_F(PlayCompanion, StartedWithTheRightWordsAndEndedWithTheRun)
{
    MusicPlan music = plan();
    ASSERT_EQ(music.way, Way::through);
    Result<Companion> started = start_companion(music.synthesizer, log);
    ASSERT_TRUE(started) << started.failure().message.text();
    Companion synthesizer = std::move(*started);
    const std::string said = words_said();
    // The script's own process number equals the companion's, so the program runs directly, with
    // no shell or other process between that would take the signals in its place.
    EXPECT_EQ(said, std::to_string(synthesizer.pid()) + " -q -a alsa -m alsa_seq -o midi.autoconnect=1 " +
                        path("font.sf2") + "\n");
    // A process group of its own keeps Ctrl-C in the terminal, meant for the game, from reaching
    // the synthesizer.
    EXPECT_EQ(getpgid(synthesizer.pid()), synthesizer.pid()) << "the terminal's keys would reach it";
    // Time for the script to notice an input that is already at its end; it would then have left
    // its loop and exited.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(synthesizer.running()) << "its input ended while the run lasts";

    // Noted before end(), since the number is needed afterwards to ask the system about the
    // process.
    pid_t pid = synthesizer.pid();
    auto start = std::chrono::steady_clock::now();
    synthesizer.end();
    EXPECT_LT(std::chrono::steady_clock::now() - start, COMPANION_GRACE + std::chrono::milliseconds(100));
    EXPECT_FALSE(synthesizer.running());
    // Signal 0 only asks whether the process exists. A dead one not yet waited for still does, so
    // -1 shows that end() collected it too.
    EXPECT_EQ(kill(pid, 0), -1) << "not reaped";
}

// A synthesizer that ignores SIGTERM and its input's end is killed at once
// when the play command dies by SIGKILL, which no code of ours outlives.
TEST_F(PlayCompanion, GoneAtOnceWhenThePlayCommandIsKilled)
{
    // An ignored signal stays ignored across exec, so sleep does not heed SIGTERM either, and it
    // never reads its input. The exec also keeps the process number the same.
    program("stubborn", "#!/bin/sh\ntrap '' TERM\necho $$ > \"$WORDS\"\nexec sleep 1000\n");
    // The child process plays the part of the play command. It reports the synthesizer's number
    // and then kills itself, so that no destructor gets to end the companion.
    ChildResult result = run_in_child([&] {
        Result<Companion> started = start_companion({path("bin/stubborn")}, log);
        if (!started) {
            child_report("not started");
            return;
        }
        words_said();
        // The file appears just before the script's exec; the pause lets it get that far.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        child_report(started->running() ? std::to_string(started->pid()) : "not running");
        raise(SIGKILL);
    });
    EXPECT_EQ(result.status, 128 + SIGKILL);
    ASSERT_TRUE(result.report != "not started" && result.report != "not running") << result.report;
    const std::string stat = "/proc/" + result.report + "/stat";
    bool gone = false;
    for (int tries = 0; tries < 100 && !gone; ++tries) {
        // The third field of the stat file is the process's state. No file means that the process
        // is gone, and Z that it is dead and only waits to be collected by whichever process
        // inherited it, which is not this test's concern.
        std::ifstream in(stat);
        std::string pid, name, state;
        gone = !(in >> pid >> name >> state) || state == "Z";
        // The first look is followed by no pause, the later ones by 10 milliseconds each: about a
        // second in all, far less than the 1000 seconds the script would sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(tries == 0 ? 0 : 10));
    }
    EXPECT_TRUE(gone) << "the synthesizer outlived the play command";
}

TEST_F(PlayCompanion, ItsPortWaitedFor)
{
    // A stand-in that registers in the client list only after a while.
    ScopedVariable list("CLIENTS", path("clients").c_str());
    // The list starts with the system's client alone, so the port can only come from the script.
    write_host_file(path("clients"), CLIENTS.substr(0, CLIENTS.find("Client  14")));
    // The script appends itself under its own process number, by which its port is found, and the
    // exec keeps that number valid. As this happens 0.2 seconds after the start, the list has to
    // be read again until the port is there.
    program("late", "#!/bin/sh\nsleep 0.2\nprintf 'Client 133 : \"FLUID Synth (%s)\" [User]\\n"
                    "  Port   0 : \"Synth input port (%s:0)\" (-We-)\\n' $$ $$ >> \"$CLIENTS\"\nexec sleep 1000\n");
    Result<Companion> late = start_companion({path("bin/late")}, log);
    ASSERT_TRUE(late);
    EXPECT_EQ(wait_for_port(*late, path("clients")), (SequencerAddress{133, 0}));

    // One that ends first is not waited for.
    program("brief", "#!/bin/sh\nexit 0\n");
    Result<Companion> brief = start_companion({path("bin/brief")}, log);
    ASSERT_TRUE(brief);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_port(*brief, path("clients")), std::nullopt);
    // Well under PORT_WAIT, so the wait ended because the program did, not because the time ran
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, PORT_WAIT / 2);
}

TEST_F(PlayCompanion, OneThatCannotBeRunIsAFailure)
{
    // A program that cannot be run is told by start_companion itself, not found out later from a
    // companion that has ended. The status tells a file that is not there from one that is there
    // but cannot be executed.
    Result<Companion> missing = start_companion({path("bin/none")}, log);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().status, NOT_FOUND);
    EXPECT_EQ(missing.failure().message.text(), "cannot run " + path("bin/none") + ": No such file or directory");
    write_host_file(path("bin/plain"), "not a program");
    Result<Companion> plain = start_companion({path("bin/plain")}, log);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.failure().status, CANNOT_EXECUTE);
}

} // namespace
