// The Debian package unpacked into a scratch root (tests/package/unpack):
// its program runs from there, it holds every page, example and document
// that the source tree has, and its fields say what it needs.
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

const fs::path folder = PACKAGE_FOLDER;
const fs::path root = folder / "root";
const fs::path docs = root / "usr/share/doc/brumvel";

fs::path package_file()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".deb") {
            return entry.path();
        }
    }
    return {};
}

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

TEST(Package, TheUnpackedProgramShowsTheMenuAndEndsWithZero)
{
    ScratchDirectory scratch("package");
    const std::string& home = scratch.path();
    PtyTerminal::Options options;
    options.directory = home;
    options.environment = {"HOME=" + home, "WINEPREFIX=" + home + "/wine"};
    {
        PtyTerminal terminal(options);
        terminal.start({(root / "usr/bin/brumvel").string()});
        EXPECT_TRUE(terminal.wait_for(menu_shown)) << terminal.screen_text();
        terminal.send("E");
        EXPECT_EQ(terminal.wait_exit(), 0);
        EXPECT_FALSE(terminal.alternate_screen());
        EXPECT_TRUE(terminal.cursor().visible);
        EXPECT_TRUE(terminal.modes_as_found());
    }
}

// Every manual page of doc/ compressed in its section, stamped with the
// version; every example; the licence, the release notes and the README.
TEST(Package, HoldsThePagesTheExamplesAndTheDocuments)
{
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "doc")) {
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

    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / "examples")) {
        fs::path installed = docs / "examples" / fs::relative(entry.path(), fs::path(SOURCE_DIR) / "examples");
        EXPECT_TRUE(fs::exists(installed)) << installed;
        EXPECT_EQ(fs::status(installed).permissions(), fs::status(entry.path()).permissions()) << installed;
    }

    EXPECT_EQ(output_of("gzip -dc " + quoted(docs / "README.md.gz")), read_file(fs::path(SOURCE_DIR) / "README.md"));
    std::string copyright = read_file(docs / "copyright");
    EXPECT_NE(copyright.find("License: Expat\n"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("\nCopyright: 2026 The brumvel launcher authors\n"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("\n THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos) << copyright;
    std::string changelog = output_of("gzip -dc " + quoted(docs / "changelog.gz"));
    EXPECT_EQ(changelog.rfind("brumvel (" PROJECT_VERSION ") ", 0), 0u);
    EXPECT_NE(changelog.find("brumvel-play"), std::string::npos) << changelog;
}

// The demo's distribution directory, whole, for brumvel-play to play.
TEST(Package, HoldsTheDemo)
{
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(DEMO_DIRECTORY)) {
        fs::path installed = root / "usr/share/brumvel/demo" / entry.path().filename();
        SCOPED_TRACE(installed);
        EXPECT_EQ(read_file(installed), read_file(entry.path()));
        ++files;
    }
    EXPECT_EQ(files, 5);  // the two texts, the settings, the installer and the game
}

TEST(Package, FieldsSayWhatItIsAndNeeds)
{
    fs::path package = package_file();
    ASSERT_FALSE(package.empty());
    struct Field {
        const char* name;
        std::string pattern;
    } fields[] = {
        {"Package", "brumvel"},
        {"Version", PROJECT_VERSION},
        {"Section", "misc"},
        {"Multi-Arch", "foreign"},
        {"Recommends", "dosbox"},
        {"Suggests", "wine"},
        // Computed from the programs' shared libraries: the C library and
        // the terminfo library at least.
        {"Depends", R"((.*, )?libc6 \(>= [0-9.]+\)(, .*)?)"},
        {"Depends", R"((.*, )?libtinfo6 \(>= [0-9.+~]+\)(, .*)?)"},
        {"Maintainer", R"(.+ <[^ >]+@[^ >]+>)"},
        // A summary, then paragraphs that name both commands and DOSBox.
        {"Description", R"(.+\n( .+\n)+)"},
        {"Description", R"((.|\n)*\bbrumvel\b(.|\n)*)"},
        {"Description", R"((.|\n)*\bbrumvel-play\b(.|\n)*)"},
        {"Description", R"((.|\n)*\bDOSBox\b(.|\n)*)"},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.pattern);
        std::string value = output_of("dpkg-deb -f " + quoted(package) + " " + field.name);
        if (field.name != std::string("Description") && !value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        EXPECT_TRUE(std::regex_match(value, std::regex(field.pattern))) << field.name << ": " << value;
    }
}

// Whether a program's calls of the C library take their checked forms.
// clang has none for the only call of brumvel-play that GCC checks
// (fprintf's needs a builtin that clang lacks); Debian builds with GCC.
bool fortified(const std::string& program)
{
#ifdef __clang__
    return program != "brumvel-play";
#else
    (void)program;
    return true;
#endif
}

// Both programs built with Debian's hardening and stripped as Debian strips
// them, read back with readelf: calls to the stack protector and to the C
// library's checked functions, relocations made read-only and bound at
// start, and no symbols, debug information or compiler notes.
TEST(Package, TheProgramsAreHardenedAndStripped)
{
    for (const char* program : {"brumvel", "brumvel-play"}) {
        SCOPED_TRACE(program);
        const std::string file = quoted(root / "usr/bin" / program);
        std::string symbols = output_of("readelf -W --dyn-syms " + file);
        EXPECT_NE(symbols.find(" __stack_chk_fail"), std::string::npos) << symbols;
        if (fortified(program)) {
            EXPECT_TRUE(std::regex_search(symbols, std::regex(R"( __\w+_chk\b)"))) << symbols;
        }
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

// Every tag that lintian has, overrides shown: no error, no warning, no
// override and no tag of hardening (but the checked calls that clang cannot
// make). The rest is judged by hand; the whole verdict is in the output.
TEST(Package, LintianFindsNothingToFix)
{
    fs::path package = package_file();
    ASSERT_FALSE(package.empty());
    int status = -1;
    std::string verdict = output_of(LINTIAN " -EvIL +pedantic --show-overrides " + quoted(package) + " 2>&1", &status);
    std::printf("%s", verdict.c_str());
    EXPECT_EQ(status, 0) << "lintian's wait status";
    std::istringstream lines(verdict);
    for (std::string line; std::getline(lines, line);) {
        bool excused = (line.starts_with("I: brumvel: hardening-no-fortify-functions [usr/bin/brumvel-play]") &&
                        !fortified("brumvel-play"));
        EXPECT_FALSE(std::regex_search(line, std::regex("^[EWO]: |hardening")) && !excused) << line;
    }
}
} // namespace
