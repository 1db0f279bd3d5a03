/*
 * Checks how DOSBox's picture is sized and configured, first as tables over window_for and
 * picture_settings, then against a running X server. The tests with a server point DISPLAY at an
 * Xvfb of their own, and two of them spawn dosbox as a child that inherits the changed
 * environment. The helpers look at the same display from the test's side: they find the window by
 * its name, then take its size or count its lit pixels. The order counts there: server,
 * environment, child, X connection, and last the wait for the child. Where Xvfb or dosbox is
 * missing, those tests skip.
 */
#include <chrono>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
// After GoogleTest, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "clean_start.h"
#include "host_files.h"
#include "picture.h"
#include "process.h"
#include "scoped_variable.h"
#include "x_display.h"
#include "xvfb.h"

// Handed to posix_spawn, so that a child sees DISPLAY, HOME and SDL_AUDIODRIVER as they are set at
// that moment.
extern char** environ;

namespace {

using namespace play;

// Every window expected is 320x240 times a whole number, 640x480 at the least. Merely fitting is
// not enough: 1366x768 could hold 960x720 and still gets 640x480, while 1280x800, 32 lines taller,
// gets 960x720. On 1920x1200 the window is 1280x960, as 1600x1200 would fill the full height.
TEST(PlayPicture, TheWindowForAScreen)
{
    struct Case {
        int width, height;
        WindowSize window;
    } cases[] = {
        {1920, 1080, {1280, 960}}, {1920, 1200, {1280, 960}}, {2560, 1440, {1600, 1200}}, {3840, 2160, {2560, 1920}},
        {1366, 768, {640, 480}},   {1280, 1024, {960, 720}},  {1280, 800, {960, 720}},    {800, 600, {640, 480}},
        {640, 480, {640, 480}},    {320, 200, {640, 480}} /* never less */, {1080, 1920, {960, 720}} /* upright */,
        {2133, 1200, {1280, 960}} /* 1066 is not a multiple's */,
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_for({c.width, c.height, true}), c.window) << c.width << "x" << c.height;
    }
}

// The defaults that picture_settings compares the user's lines with, parsed at the first call and
// shared by reference afterwards.
const DosboxKeys& keys()
{
    static const DosboxKeys known = keys_of_configuration("dosbox-0.74-3.conf", "[sdl]\noutput=surface\n"
                                                                                 "windowresolution=original\n"
                                                                                 "[render]\naspect=false\n"
                                                                                 "scaler=normal2x\n");
    return known;
}

// A row's last member is the whole list expected, in its order, so a setting too many or a changed
// order fails as well. A key that the user changed or the game sets has to be missing from it.
TEST(PlayPicture, OurSettingsYieldToTheUsersAndTheGames)
{
    // The two smaller cases differ in room for the scaler: normal3x makes a 320x200 picture
    // 960x720, which full HD holds, while for 1366x768 the scaler is left at DOSBox's own.
    const HostScreen full_hd_opengl{1920, 1080, true}, full_hd{1920, 1080, false}, small{1366, 768, false};
    struct Case {
        const char* what;
        std::vector<DosboxEntry> user;
        std::vector<DosboxSetting> game;
        std::optional<HostScreen> screen;
        std::vector<DosboxEntry> settings;
    } cases[] = {
        {"OpenGL", {}, {}, full_hd_opengl,
         {{"render", "aspect", "true"}, {"sdl", "output", "openglnb"}, {"sdl", "windowresolution", "1280x960"}}},
        {"no OpenGL: the largest scaler that fits", {}, {}, full_hd,
         {{"render", "aspect", "true"}, {"render", "scaler", "normal3x"}}},
        {"no OpenGL on a small screen: DOSBox's own scaler", {}, {}, small, {{"render", "aspect", "true"}}},
        {"no screen known", {}, {}, std::nullopt, {{"render", "aspect", "true"}}},
        {"the user's file at DOSBox's defaults", {{"sdl", "output", "Surface"}, {"render", "aspect", "false"}}, {},
         full_hd_opengl,
         {{"render", "aspect", "true"}, {"sdl", "output", "openglnb"}, {"sdl", "windowresolution", "1280x960"}}},
        {"the user's output scales: the window is still ours", {{"sdl", "output", "OpenGL"}}, {}, full_hd,
         {{"render", "aspect", "true"}, {"sdl", "windowresolution", "1280x960"}}},
        {"the user's window", {{"sdl", "windowresolution", "800x600"}}, {}, full_hd_opengl,
         {{"render", "aspect", "true"}, {"sdl", "output", "openglnb"}}},
        {"the user's overlay output and surface scaler", {{"sdl", "output", "overlay"}, {"render", "scaler", "hq2x"}},
         {}, full_hd, {{"render", "aspect", "true"}, {"sdl", "windowresolution", "1280x960"}}},
        {"the game's aspect and output", {}, {{"render", "aspect", "false", "g:1"}, {"sdl", "output", "surface", "g:2"}},
         full_hd_opengl, {{"render", "scaler", "normal3x"}}},
        {"the game's scaler", {}, {{"render", "scaler", "normal2x", "g:1"}}, full_hd, {{"render", "aspect", "true"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_settings({keys(), c.user, c.game}, c.screen), c.settings) << c.what;
    }
}

TEST(PlayDisplay, WhatTheXServerSays)
{
    {
        ScopedVariable none("DISPLAY", nullptr);
        EXPECT_FALSE(read_display());
        ScopedVariable nowhere("DISPLAY", ":987654");
        // A display that cannot be opened gives the same empty result as no DISPLAY at all.
        EXPECT_FALSE(read_display());
    }
    for (bool glx : {true, false}) {
        // "-extension GLX" makes Xvfb start without that extension, so the two rounds differ in
        // nothing but what the glx flag has to report.
        Xvfb server("1600x1000x24", glx ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "GLX"});
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        }
        ScopedVariable display("DISPLAY", server.display().c_str());
        std::optional<DisplayFacts> facts = read_display();
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->width, 1600);
        EXPECT_EQ(facts->height, 1000);
        EXPECT_EQ(facts->glx, glx);
        // Xvfb's keyboard, as its XKB rules set it.
        EXPECT_NE(facts->xkb_rules_names.find(std::string("\0us\0", 4)), std::string::npos)
            << facts->xkb_rules_names;
    }
}

// DOSBox's window comes and goes as it starts and ends: an X request on
// one that is gone is no failure of the test, only nothing to see yet.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The top-level window whose name starts with "DOSBox"; 0 while there is
// none.
::Window dosbox_window(Display* display)
{
    // Xlib's default handler ends the process on an error such as BadWindow. The handler is global
    // to the process, so setting it here also covers the requests that size_of and lit_pixels make
    // afterwards on the window found.
    XSetErrorHandler(ignore_x_errors);
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    // Only the root's direct children are listed; a window reparented into another one would not
    // be found.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int index = 0; index < count; ++index) {
        char* name = nullptr;
        // A window without a name gives a null pointer, from which no std::string may be made, so
        // the pointer is tested first.
        if (XFetchName(display, children[index], &name) != 0 && name != nullptr &&
            std::string(name).starts_with("DOSBox")) {
            // The loop goes on after a match, since each name fetched has to be freed; with
            // several matches the last one counts.
            found = children[index];
        }
        XFree(name);
    }
    XFree(children);
    return found;
}

std::optional<WindowSize> size_of(Display* display, ::Window window)
{
    XWindowAttributes attributes;
    // Window 0 is dosbox_window's answer for none. The second test catches a window that went away
    // between being found and being asked about.
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes)) {
        return std::nullopt;
    }
    return WindowSize{attributes.width, attributes.height};
}

std::optional<WindowSize> dosbox_window_size(Display* display) { return size_of(display, dosbox_window(display)); }

// The lit pixels of the DOSBox window, or nothing while there is none.
std::optional<long> lit_pixels(Display* display)
{
    ::Window window = dosbox_window(display);
    std::optional<WindowSize> size = size_of(display, window);
    if (!size) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(size->width),
                              static_cast<unsigned>(size->height), AllPlanes, ZPixmap);
    // Null when the window is gone or not yet viewable: the server's error is swallowed by the
    // handler, and the caller sees the same "nothing yet" as without a window.
    if (image == nullptr) {
        return std::nullopt;
    }
    long lit = 0;
    for (int y = 0; y < size->height; ++y) {
        for (int x = 0; x < size->width; ++x) {
            // The mask keeps the 24 bits of colour; the comparison adds 1 for a pixel that is not
            // black and 0 otherwise.
            lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

// Starts the words with their output discarded; the child's pid.
pid_t start_quietly(std::vector<std::string> words)
{
    // The pointers lead into the by-value parameter, which gives writable characters and outlives
    // the spawn. The first word has to be a path, since posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Comes after the open, because it copies the descriptor that by then leads to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno; -1 fails the callers' check for a
    // pid above 0.
    return error == 0 ? pid : -1;
}

// What shows once DOSBox's splash is gone and before a quiet program draws
// anything (the notice program with no file to show, waiting a second):
// DOSBox's banner, unless our first command clears the screen, which then
// holds the cursor alone.
TEST(PlayPicture, ACleanStartShowsNoBanner)
{
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    // The second round is the control: it shows that the pixel count would notice a banner if
    // there were one.
    for (bool clean : {true, false}) {
        SCOPED_TRACE(clean ? "cleared first" : "as DOSBox starts");
        Xvfb server("1024x768x24");
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        }
        ScopedVariable display_variable("DISPLAY", server.display().c_str());
        ScratchDirectory scratch("clean");
        std::filesystem::create_directories(scratch.path("home"));
        std::filesystem::copy_file(NOTICE_ONE_SECOND, scratch.path("NOTICE.COM"));
        std::vector<std::string> words = {dosbox, "-noautoexec"};
        if (clean) {
            // DOSBox runs its -c commands in the order given, so the screen is cleared before
            // anything else happens.
            words.insert(words.end(), {"-c", std::string(CLEAR_SCREEN)});
        }
        // The @ and the NUL keep the command's echo and mount's message off the screen, where they
        // would count as lit pixels in the cleared round.
        words.insert(words.end(), {"-c", "@mount c " + scratch.path("") + " > NUL", "-c", "@c:\\NOTICE.COM NONE.TXT",
                                   "-c", "exit"});
        // An empty home keeps the user's own DOSBox configuration out of the test, and the dummy
        // driver needs no sound device.
        ScopedVariable home("HOME", scratch.path("home").c_str()), audio("SDL_AUDIODRIVER", "dummy");
        pid_t pid = start_quietly(words);
        ASSERT_GT(pid, 0);
        // The splash lasts 0.6 s from the window's first frame; the notice
        // program waits a second after it.
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        // The test is whether there is a count, not whether it is above zero: an all-black window
        // ends the wait too. The pauses add up to 2 s at most.
        for (int tries = 0; tries < 200 && !lit_pixels(x); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One second after the window appears lies between the splash's end at 0.6 s and the
        // notice program's end at about 1.6 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        std::optional<long> lit = lit_pixels(x);
        XCloseDisplay(x);
        int status = 0;
        // The child is waited for before the assertion on the count, which may leave the test
        // early; the scratch directory must also outlast the DOSBox that has it mounted.
        waitpid(pid, &status, 0);
        ASSERT_TRUE(lit);
        if (clean) {
            // At most 32 pixels here against more than 10000 in the control round, so the two
            // outcomes cannot be confused.
            EXPECT_LE(*lit, 8 * 2 * 2) << "more than the cursor";
        } else {
            EXPECT_GT(*lit, 10000) << "no banner: the test would not see one";
        }
    }
}

// DOSBox under Xvfb, given our settings for that screen, shows a game's
// 320x200 picture in a window of the size chosen: through OpenGL (Mesa's,
// in software), and on its own surface.
TEST(PlayPicture, DosboxsWindowHasTheSizeChosen)
{
    const std::string dosbox = find_program("dosbox");
    if (dosbox.empty()) {
        GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    }
    for (bool opengl : {true, false}) {
        SCOPED_TRACE(opengl ? "OpenGL" : "surface");
        Xvfb server("1920x1080x24");
        if (server.display().empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        }
        ScopedVariable display_variable("DISPLAY", server.display().c_str());
        std::optional<DisplayFacts> facts = read_display();
        ASSERT_TRUE(facts);
        ASSERT_TRUE(facts->glx);
        // The flag comes from the loop and not from facts->glx, so the surface round runs on a
        // server that does have GLX.
        HostScreen screen{facts->width, facts->height, opengl};
        std::string configuration;
        for (const DosboxEntry& entry : picture_settings({keys(), {}, {}}, screen)) {
            // Each entry brings its own section header: render, aspect, true becomes "[render]"
            // and "aspect=true" on two lines.
            configuration += "[" + entry.section + "]\n" + entry.key + "=" + entry.value + "\n";
        }
        ScratchDirectory scratch("picture");
        std::filesystem::create_directories(scratch.path("home"));
        write_host_file(scratch.path("picture.conf"), configuration);
        std::filesystem::copy_file(MODE13_PROGRAM, scratch.path("MODE13.COM"));
        std::vector<std::string> words = {dosbox, "-conf", scratch.path("picture.conf"), "-noautoexec", "-c",
                                          "mount c " + scratch.path(""), "-c", "c:\\MODE13.COM", "-c", "exit"};
        ScopedVariable home("HOME", scratch.path("home").c_str()), audio("SDL_AUDIODRIVER", "dummy");
        pid_t pid = start_quietly(words);
        ASSERT_GT(pid, 0);

        // On the surface normal3x decides the size: 320x200, corrected to 320x240, times three is
        // 960x720. With OpenGL it is window_for's 1280x960.
        const WindowSize wanted = opengl ? window_for(screen) : WindowSize{960, 720};
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        std::optional<WindowSize> seen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The window may first show at another size, so the wait is for the size wanted and not
        // for just any window. An empty result compares unequal and keeps the loop going; at the
        // deadline the last poll's result is what gets judged.
        while (std::chrono::steady_clock::now() < deadline && seen != wanted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            seen = dosbox_window_size(x);
        }
        XCloseDisplay(x);
        ASSERT_TRUE(seen) << "no DOSBox window";
        EXPECT_EQ(seen->width, wanted.width);
        EXPECT_EQ(seen->height, wanted.height);
        int status = 0;
        waitpid(pid, &status, 0);
        // DOSBox has to accept the configuration, run the program and leave by its own "exit" with
        // status 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace
