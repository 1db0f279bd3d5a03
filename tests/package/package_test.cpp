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

// What a shell command writes to standard output.
std::string output_of(const std::string& command)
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
    pclose(pipe);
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
// version; every example; the licence and the release notes.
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

    std::string copyright = read_file(docs / "copyright");
    EXPECT_NE(copyright.find("License: Expat\n"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("\nCopyright: 2026 The brumvel launcher authors\n"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("\n THE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos) << copyright;
    EXPECT_EQ(output_of("gzip -dc " + quoted(docs / "changelog.gz")).rfind(
                  "brumvel (" PROJECT_VERSION ") ", 0), 0u);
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
        {"Section", "games"},
        {"Recommends", "dosbox"},
        // Computed from the program's shared libraries: the C library at least.
        {"Depends", R"((.*, )?libc6 \(>= [0-9.]+\)(, .*)?)"},
        {"Maintainer", R"(.+ <[^ >]+@[^ >]+>)"},
        {"Description", R"(.+\n( .+\n)+)"},
    };
    for (const Field& field : fields) {
        std::string value = output_of("dpkg-deb -f " + quoted(package) + " " + field.name);
        if (field.name != std::string("Description") && !value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        EXPECT_TRUE(std::regex_match(value, std::regex(field.pattern))) << field.name << ": " << value;
    }
}

} // namespace
