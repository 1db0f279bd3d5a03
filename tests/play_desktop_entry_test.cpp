/*
 * Tests the menu entry made for a game: its text and file name are first composed from facts about
 * the game, then written into an applications directory. The tests on composing check quoting, the
 * choice of a name and the paths that are refused, without writing anything. Those on writing run
 * desktop-file-validate where it is installed, and check that an entry is replaced only while it
 * is still as it was written.
 */
#include <fcntl.h>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "desktop_entry.h"
#include "child_output.h"
#include "host_files.h"
#include "process.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

// The identity is the same for every entry made here, so they all share one file name, which the
// tests on rewriting rely on.
EntryFacts facts(const std::string& directory, const std::string& name = "", const std::string& label = "")
{
    return {"a game's identity", "brumvel-play", directory, name, label};
}

// The Exec line of an entry.
std::string exec_of(const std::string& text)
{
    // The 6 is the length of "\nExec="; the line end in it keeps a key that merely ends in Exec,
    // such as TryExec, from matching. The text must have an Exec line that is not its first.
    std::size_t start = text.find("\nExec=") + 6;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(PlayDesktopEntry, TheDirectoryQuotedForExecThenEscapedForTheKeyFile)
{
    // Two escapes are applied in turn. A quote becomes \" for Exec, and the key file then doubles
    // the backslash: \\". A single backslash so ends up as four. A percent sign is doubled
    // instead, because % begins a field code in Exec. The last case needs the delimiter x, as its
    // text contains )" itself.
    struct Case {
        std::string directory;
        std::string exec;
    } cases[] = {
        {"/media/cdrom", R"("brumvel-play" "/media/cdrom")"},
        {"/home/me/My Games/DOOM II", R"("brumvel-play" "/home/me/My Games/DOOM II")"},
        {"/g/it's \"c\"", R"("brumvel-play" "/g/it's \\"c\\"")"},
        {"/g/100% $HOME `x`", R"("brumvel-play" "/g/100%% \\$HOME \\`x\\`")"},
        {"/g/back\\slash", R"("brumvel-play" "/g/back\\\\slash")"},
        {"/g/dr\xC3\xAEve \xC3\xA9", "\"brumvel-play\" \"/g/dr\xC3\xAEve \xC3\xA9\""},
        {"/g/;|&<>*?#~()", R"x("brumvel-play" "/g/;|&<>*?#~()")x"},
    };
    for (const Case& c : cases) {
        Result<DesktopEntry> entry = desktop_entry(facts(c.directory));
        ASSERT_TRUE(entry) << entry.failure().message.text();
        EXPECT_EQ(exec_of(entry->text), c.exec) << c.directory;
    }
}

TEST(PlayDesktopEntry, ItsNameFileNameAndWhatItRefuses)
{
    // The name given comes first, then the label, then the last part of the directory. One of
    // blanks only, or one that is not UTF-8, is passed over, and a slash at the directory's end
    // does not count.
    struct Case {
        EntryFacts facts;
        std::string name;
    } cases[] = {
        {facts("/media/cdrom", "The Game", "GAME_CD"), "The Game"},
        {facts("/media/cdrom", "", "GAME_CD"), "GAME_CD"},
        {facts("/media/cdrom/", "  ", ""), "cdrom"},
        {facts("/media/cdrom", "", "LABEL\xFF"), "cdrom"},
        {facts("/media/cd\\rom", "", ""), "cd\\rom"},
    };
    for (const Case& c : cases) {
        Result<DesktopEntry> entry = desktop_entry(c.facts);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, c.name);
    }
    Result<DesktopEntry> one = desktop_entry(facts("/a")), other = desktop_entry({"another", "brumvel-play", "/a", "", ""});
    ASSERT_TRUE(one && other);
    EXPECT_TRUE(one->file_name.starts_with("brumvel-play-") && one->file_name.ends_with(".desktop")) << one->file_name;
    EXPECT_NE(one->file_name, other->file_name);
    // A game that is moved or renamed keeps its file name, so its old entry is replaced and no
    // second one appears.
    EXPECT_EQ(one->file_name, desktop_entry(facts("/b", "B"))->file_name) << "not by the identity alone";
    // The name itself holds one backslash, but the Name line two, since the key file escapes it.
    EXPECT_NE(desktop_entry(facts("/media/cd\\rom"))->text.find("\nName=cd\\\\rom\n"), std::string::npos);

    for (const char* path : {"/media/cd\xFFrom", "/media/cd\nrom", "/media/\x1b[2J"}) {
        Result<DesktopEntry> refused = desktop_entry(facts(path));
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.failure().status, FAILED);
        EXPECT_NE(refused.failure().message.text().find("is not such text"), std::string::npos);
        // The path refused is quoted in the message, so its line end and escape byte must not get
        // there raw.
        EXPECT_EQ(refused.failure().message.text().find_first_of("\n\x1b"), std::string::npos) << "not escaped";
    }
}

class PlayDesktopEntryWritten : public InTempDirectory {};

// What desktop-file-validate says of each entry, warnings and hints
// included: nothing.
TEST_F(PlayDesktopEntryWritten, ValidForDesktopFileValidate)
{
    const std::string validate = find_program("desktop-file-validate");
    if (validate.empty()) {
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    }
    for (const EntryFacts& f : {facts("/media/cdrom", "The Game"), facts("/g/it's \"c\" 100% $x `y` back\\slash"),
                                facts("/g/dr\xC3\xAEve \xC3\xA9", "", " Label \\ with; blanks ")}) {
        Result<DesktopEntry> entry = desktop_entry(f);
        ASSERT_TRUE(entry);
        // These entries share one file name, so each starts without the directory, which
        // write_desktop_entry then has to create.
        fs::remove_all(path("applications"));
        ASSERT_TRUE(write_desktop_entry(*entry, path("applications")));
        Outcome outcome;
        {
            // The inner block ends the ChildOutput before the file is read back; outcome is
            // declared outside because it is checked afterwards.
            ChildOutput output(open((path("said")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
            outcome = run_program({validate, path("applications/" + entry->file_name)});
        }
        EXPECT_EQ(outcome.status, 0) << f.directory;
        EXPECT_EQ(read_host_file(path("said")), "") << f.directory << "\n" << entry->text;
    }
}

TEST_F(PlayDesktopEntryWritten, NeverOverAnEntryTheUserChanged)
{
    const std::string applications = path("data/applications");
    Result<DesktopEntry> first = desktop_entry(facts("/media/cdrom", "First"));
    ASSERT_TRUE(first);
    const std::string file = applications + "/" + first->file_name;
    auto written = [&](const DesktopEntry& entry) {
        Result<EntryWritten> result = write_desktop_entry(entry, applications);
        EXPECT_TRUE(result) << result.failure().message.text();
        // Avoids reading the value of a failed result; the failure itself is already recorded by
        // the EXPECT above.
        return result ? *result : EntryWritten::users;
    };
    EXPECT_EQ(written(*first), EntryWritten::made);
    EXPECT_EQ(read_host_file(file), first->text);
    EXPECT_TRUE(unchanged_since_written(first->text));
    EXPECT_EQ(written(*first), EntryWritten::same);

    Result<DesktopEntry> renamed = desktop_entry(facts("/media/cdrom", "Second"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(written(*renamed), EntryWritten::rewritten);
    EXPECT_EQ(read_host_file(file), renamed->text);

    // The user's change anywhere, their hash line kept or not.
    for (std::string changed : {renamed->text + "NoDisplay=true\n", renamed->text.substr(renamed->text.find('\n') + 1),
                                std::string("# mine\n") + renamed->text}) {
        // Each text differs from what was written in one way: a line added at the end, the first
        // line cut off, or a line put before it.
        write_host_file(file, changed);
        EXPECT_FALSE(unchanged_since_written(changed));
        EXPECT_EQ(written(*first), EntryWritten::users);
        EXPECT_EQ(read_host_file(file), changed);
    }
    fs::remove(file);
    // The link points to nothing, so writing through it would create elsewhere; that it is still
    // absent below shows the link was not followed.
    fs::create_symlink(path("elsewhere"), file);
    EXPECT_EQ(written(*first), EntryWritten::users);
    EXPECT_FALSE(fs::exists(path("elsewhere")));

    EXPECT_EQ(entry_made(*first, applications).text(), "made a menu entry for First: " + file);
}

} // namespace
