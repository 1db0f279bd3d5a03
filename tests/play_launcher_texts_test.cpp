// The texts that the play command says are missing before the menu are
// those that the launcher cannot open: each arrangement of readme.txt is
// looked up by the play command and then opened by the launcher's R,
// both without the file powers of root, as a user's run is.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_kinds.h"
#include "file_powers.h"
#include "host_files.h"
#include "launcher_run.h"
#include "launcher_texts.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The arrangement is a plain function pointer, so only lambdas that capture nothing fit; whatever
// else they need must have static storage.
struct Arrangement {
    std::string what;
    void (*arrange)(const std::string& directory);
};

class LauncherTexts : public ::testing::Test {
protected:
    // What the play command says of the directory, one message a line,
    // and the launcher's run with R, Esc and E there.
    LauncherRun said_and_run(const Arrangement& arrangement, std::string& said)
    {
        ScratchDirectory distribution("texts");
        // With bootdisk.txt always in place, anything said can only be about readme.txt.
        write_host_file(distribution.path("bootdisk.txt"), "boot\n");
        arrangement.arrange(distribution.path());
        // Static so that the callback below, which captures nothing, can still reach them; both
        // are set anew on each call, before the launcher is run.
        static std::string directory, said_file;
        directory = distribution.path();
        said_file = scratch.path("said");
        // The literal is split after the Esc because "e" is a hexadecimal digit and would
        // otherwise be read as part of the escape.
        LauncherRun run = run_launcher(80, 25, keys("r\x1b" "e"), [] {
            // This comes before the lookup, so that the play command and the launcher meet the
            // same permissions. Root's powers would open even a file that nobody may read, and the
            // case with no permissions would test nothing.
            without_file_powers();
            std::string lines;
            for (const play::Message& message : play::missing_texts(directory)) {
                lines += message.text() + "\n";
            }
            // The messages travel through a file, which is read back after the run. It lies in the
            // fixture's own scratch directory, so it never appears among the texts being looked
            // up.
            write_host_file(said_file, lines);
            fs::current_path(directory);
        });
        said = read_host_file(said_file);
        return run;
    }

    ScratchDirectory scratch{"texts-said"};
};

// Agreement is required both ways: a message without a failing launcher is as wrong as a failure
// that was not announced.
TEST_F(LauncherTexts, SaidMissingJustWhenTheLauncherCannotOpenIt)
{
    auto expect_agreement = [this](const Arrangement& arrangement) {
        SCOPED_TRACE(arrangement.what);
        std::string said;
        LauncherRun run = said_and_run(arrangement, said);
        // Only status 7 with exactly this error counts as the launcher failing to open the text.
        // Any other ending but status 0 fails the test, so a crash cannot pass for a missing file.
        bool launcher_failed = run.status == 7 && run.err == "\n  ERROR\tOpening <README.TXT>!\n";
        EXPECT_TRUE(launcher_failed || run.status == 0) << run.status << run.err;
        EXPECT_EQ(!said.empty(), launcher_failed) << said;
        EXPECT_EQ(said.find("bootdisk"), std::string::npos) << said;
    };
    // Two cases put a directory and a file under names that differ only in case, once with each
    // spelling as the directory, since the choice between such twins is where the two lookups
    // could part.
    const Arrangement arrangements[] = {
        {"exact", [](const std::string& d) { write_host_file(d + "/readme.txt", "text\n"); }},
        {"another case", [](const std::string& d) { write_host_file(d + "/ReadMe.TXT", "text\n"); }},
        {"missing", [](const std::string&) {}},
        {"a directory of its own spelling beside a file in another case",
         [](const std::string& d) {
             fs::create_directory(d + "/readme.txt");
             write_host_file(d + "/README.TXT", "text\n");
         }},
        {"a directory in the launcher's spelling beside a file in another",
         [](const std::string& d) {
             fs::create_directory(d + "/README.TXT");
             write_host_file(d + "/readme.txt", "text\n");
         }},
        {"a file that may not be read",
         [](const std::string& d) {
             write_host_file(d + "/readme.txt", "text\n");
             fs::permissions(d + "/readme.txt", fs::perms::none);
         }},
    };
    for (const Arrangement& arrangement : arrangements) {
        expect_agreement(arrangement);
    }
    for (const FileKind& kind : file_kinds()) {
        // A captured kind would keep the lambda from becoming a function pointer, so it is passed
        // through a static pointer, set before each call and used before that call returns.
        static const FileKind* making;
        making = &kind;
        expect_agreement({kind.what, [](const std::string& d) { make_file_kind(*making, d + "/readme.txt"); }});
    }
}

// The scratch directory's path differs from run to run, so the first two messages are compared by
// their endings. A missing file is described by the directory that lacks it, something that is no
// regular file by its own path.
TEST_F(LauncherTexts, TheMessagesSayWhatTheMenuWillDo)
{
    std::string said;
    said_and_run({"missing", [](const std::string&) {}}, said);
    EXPECT_TRUE(said.ends_with(" has no readme.txt: R (Read README file) on the launcher's menu will end it with "
                               "\"Opening <README.TXT>\"\n"))
        << said;
    said_and_run({"a directory", [](const std::string& d) { fs::create_directory(d + "/README.TXT"); }}, said);
    EXPECT_TRUE(said.ends_with("/README.TXT is no regular file: R (Read README file) on the launcher's menu will end "
                               "it with \"Opening <README.TXT>\"\n"))
        << said;
    ScratchDirectory empty("texts-none");
    std::vector<play::Message> both = play::missing_texts(empty.path());
    // Stops the test before both[1] is read if there are not two messages. The one for readme.txt
    // comes first, so index 1 is bootdisk.txt.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].text(), empty.path() + " has no bootdisk.txt: B (Read BOOTDISK file) on the launcher's menu "
                                             "will end it with \"Opening <BOOTDISK.TXT>\"");
}

} // namespace
