// The Debian package that dpkg-buildpackage made: unpacked into the root
// that PACKAGE_ROOT names, with the package file in PACKAGE_FILE
// (tests/package/check), or installed, in /, when neither is set (the
// autopkgtest). Its program runs from there, it holds every page, example
// and document that the source tree has, and its fields say what it needs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher_screens.h"
#include "pty_terminal.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

std::string from_environment(const char* name, const char* otherwise)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : otherwise;
}

const fs::path root = from_environment("PACKAGE_ROOT", "/");
const std::string package_file = from_environment("PACKAGE_FILE", "");
const fs::path docs = root / "usr/share/doc/brumvel";
const fs::path source = SOURCE_DIR;

// What a shell command writes to standard output; its wait status in
// *status when asked for.
std::string output_of(const std::string& command, int* status = nullptr)
{
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return text;
    }
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        text.append(buffer, count);
    }
    int ended = pclose(pipe);
    if (status != nullptr) {
        *status = ended;
    }
    return text;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program on the package's demo, as a player starts it there: the menu,
// the demo's README (R), back (Esc), and out (E) with status 0 and the
// terminal as it was found.
TEST(Package, TheProgramShowsTheDemosReadmeAndEndsWithZero)
{
    ScratchDirectory scratch("package");
    const std::string& home = scratch.path();
    PtyTerminal::Options options;
    options.directory = (root / "usr/share/brumvel/demo").string();
    options.environment = {"HOME=" + home, "WINEPREFIX=" + home + "/wine"};
    {
        PtyTerminal terminal(options);
        terminal.start({(root / "usr/bin/brumvel").string()});
        EXPECT_TRUE(terminal.wait_for(menu_shown)) << terminal.screen_text();
        terminal.send("R");
        EXPECT_TRUE(terminal.wait_for([](const PtyTerminal& t) {
            return t.screen_text().find("B R U M V E L   -   README FILE") != std::string::npos;
        })) << terminal.screen_text();
        terminal.send("\x1b");
        EXPECT_TRUE(terminal.wait_for(menu_shown)) << terminal.screen_text();
        terminal.send("E");
        EXPECT_EQ(terminal.wait_exit(), 0);
        EXPECT_FALSE(terminal.alternate_screen());
        EXPECT_TRUE(terminal.cursor().visible);
        EXPECT_TRUE(terminal.modes_as_found());
    }
}

// Every manual page of doc/ compressed in its section, stamped with the
// version; every example, executable as its source is; the README, the
// changelog, and the copyright file, whose licence is LICENSE's.
TEST(Package, HoldsThePagesTheExamplesAndTheDocuments)
{
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "doc")) {
        std::string name = entry.path().filename().string();
        if (!std::regex_match(name, std::regex(R"(.*\.[1-9])"))) {
            continue;
        }
        ++pages;
        fs::path page = root / "usr/share/man" / ("man" + name.substr(name.size() - 1)) / (name + ".gz");
        SCOPED_TRACE(page);
        std::string text = output_of("gzip -dc " + quoted(page));
        EXPECT_NE(text.find(PROJECT_VERSION), std::string::npos);
        EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos);
    }
    EXPECT_GT(pages, 0);

    // Debian's tools give every directory and program 0755, other files 0644.
    using fs::perms;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "examples")) {
        fs::path installed = docs / "examples" / fs::relative(entry.path(), source / "examples");
        bool executable = (fs::status(entry.path()).permissions() & perms::owner_exec) != perms::none;
        EXPECT_EQ(fs::status(installed).permissions(), executable ? perms(0755) : perms(0644)) << installed;
    }

    EXPECT_EQ(output_of("gzip -dc " + quoted(docs / "README.md.gz")), read_file(source / "README.md"));
    std::string changelog = output_of("gzip -dc " + quoted(docs / "changelog.gz"));
    EXPECT_EQ(changelog, read_file(source / "debian/changelog"));
    EXPECT_EQ(changelog.rfind("brumvel (" PROJECT_VERSION ") ", 0), 0u);
    std::string copyright = read_file(docs / "copyright");
    EXPECT_EQ(copyright, read_file(source / "debian/copyright"));
    EXPECT_NE(copyright.find("\nCopyright: 2026 The brumvel launcher authors\n"), std::string::npos) << copyright;
    // The licence's text, as a field's value: each line indented by one
    // blank, empty lines as " .".
    std::string licence = read_file(source / "LICENSE");
    licence = std::regex_replace(licence.substr(licence.find("Permission")), std::regex("\n\n"), "\n.\n");
    licence = std::regex_replace(licence, std::regex("(^|\n)(.)"), "$1 $2");
    EXPECT_NE(copyright.find("\nLicense: Expat\n" + licence), std::string::npos) << copyright;
}

// The demo's distribution directory and its CD image, whole, for
// brumvel-play to play: the image small (made at build time), and the same
// bytes as every build of the sources makes.
TEST(Package, HoldsTheDemo)
{
    struct Demo {
        const char* built;
        const char* installed;
        int files;
        std::uintmax_t most_bytes;
    } demos[] = {
        {DEMO_DIRECTORY, "usr/share/brumvel/demo", 5, 64 * 1024},  // the two texts, the settings, the installer, the game
        {DEMO_CD_DIRECTORY, "usr/share/brumvel/demo-cd", 5, 256 * 1024},  // the cue sheet, its three files, the settings
    };
    for (const Demo& demo : demos) {
        int files = 0;
        std::uintmax_t bytes = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(demo.built)) {
            fs::path installed = root / demo.installed / entry.path().filename();
            SCOPED_TRACE(installed);
            EXPECT_EQ(read_file(installed), read_file(entry.path()));
            bytes += fs::file_size(installed);
            ++files;
        }
        EXPECT_EQ(files, demo.files) << demo.installed;
        EXPECT_LT(bytes, demo.most_bytes) << demo.installed;
    }
}

// A field of the package file's control, or of the installed package's.
std::string control_field(const std::string& name)
{
    std::string value = package_file.empty()
                            ? output_of("dpkg-query -W -f='${" + name + "}' brumvel")
                            : output_of("dpkg-deb -f " + quoted(fs::path(package_file)) + " " + name);
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

TEST(Package, FieldsSayWhatItIsAndNeeds)
{
    struct Field {
        const char* name;
        std::string pattern;
    } fields[] = {
        {"Package", "brumvel"},
        {"Version", PROJECT_VERSION},
        {"Section", "misc"},
        {"Multi-Arch", "foreign"},
        {"Recommends", "dosbox"},
        {"Suggests", "fluid-soundfont-gm, fluidsynth, wine"},
        // Computed from the programs' shared libraries: the C library and
        // the terminfo library at least.
        {"Depends", R"((.*, )?libc6 \(>= [0-9.]+\)(, .*)?)"},
        {"Depends", R"((.*, )?libtinfo6 \(>= [0-9.+~]+\)(, .*)?)"},
        {"Maintainer", R"(.+ <[^ >]+@[^ >]+>)"},
        // A summary, then paragraphs that name both commands and DOSBox.
        {"Description", R"(.+(\n .+)+)"},
        {"Description", R"((.|\n)*\bbrumvel\b(.|\n)*)"},
        {"Description", R"((.|\n)*\bbrumvel-play\b(.|\n)*)"},
        {"Description", R"((.|\n)*\bDOSBox\b(.|\n)*)"},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.pattern);
        std::string value = control_field(field.name);
        EXPECT_TRUE(std::regex_match(value, std::regex(field.pattern))) << field.name << ": " << value;
    }
}

// Both programs built with Debian's hardening and stripped by dh_strip, read
// back with readelf: calls to the stack protector and to the C library's
// checked functions, relocations made read-only and bound at start, and no
// symbols, debug information (it is in the -dbgsym package) or compiler
// notes.
TEST(Package, TheProgramsAreHardenedAndStripped)
{
    for (const char* program : {"brumvel", "brumvel-play"}) {
        SCOPED_TRACE(program);
        const std::string file = quoted(root / "usr/bin" / program);
        std::string symbols = output_of("readelf -W --dyn-syms " + file);
        EXPECT_NE(symbols.find(" __stack_chk_fail"), std::string::npos) << symbols;
        EXPECT_TRUE(std::regex_search(symbols, std::regex(R"( __\w+_chk\b)"))) << symbols;
        std::string dynamic = output_of("readelf -W -d " + file);
        EXPECT_TRUE(std::regex_search(dynamic, std::regex(R"(\(FLAGS\).*\bBIND_NOW\b)"))) << dynamic;
        std::string segments = output_of("readelf -W -l " + file);
        EXPECT_NE(segments.find("GNU_RELRO"), std::string::npos) << segments;
        std::string sections = output_of("readelf -W -S " + file);
        ASSERT_NE(sections.find(".text"), std::string::npos) << sections;
        for (const char* section : {".comment", ".symtab", ".debug_", ".note "}) {
            EXPECT_EQ(sections.find(std::string(" ") + section), std::string::npos) << section << "\n" << sections;
        }
    }
}

} // namespace
