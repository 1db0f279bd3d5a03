// Install records as an installer or a user may leave them, against a
// drive table in a scratch directory: C: a link to a directory beside the
// table, D: a directory in it, E: a link to nothing. Then the hand-overs
// that cannot be made true: status 3 tells the calling script that the
// game's directory is current and kept in dos-state, so each of them must
// end with status 7 and its cause, never with 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_table.h"
#include "file_kinds.h"
#include "file_powers.h"
#include "install_record.h"
#include "launcher_run.h"
#include "launcher_screens.h"
#include "private_mount.h"
#include "record_bytes.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;


std::string read_text(const fs::path& name)
{
    if (!fs::is_regular_file(name)) {
        return "";
    }
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RecordRun {
    LauncherRun run;
    std::string directory;  // where the process ended, relative to the table
    std::string prefix;     // the table's directory, gone by now
    std::string state;      // dos-state as the run left it
    // Where the hand-over's reader of the record says it leads, relative to
    // the table, with drive C's directory the one the run started in.
    std::optional<std::string> read_back;
};

std::optional<std::string> read_back(const fs::path& prefix, const std::string& start)
{
    std::optional<std::string> path = handover::read_install_record((prefix / "drive_c").string());
    handover::DosPlace start_place{'C', {}};
    if (!start.empty()) {
        start_place.below.push_back(start);
    }
    std::optional<std::string> directory =
        path ? handover::install_record_directory(handover::drive_table_drives(prefix.string()), {start_place}, *path)
             : std::nullopt;
    if (!directory) {
        return std::nullopt;
    }
    return fs::relative(fs::canonical(*directory), prefix).string();
}

// A whole run with the record in C:'s root, started in C:'s root or in a
// directory below it (made with a directory SUB inside); arrange runs in
// the child first, on the prefix (to make odd files, take away
// permissions). Left with E if the menu comes.
RecordRun run_with_record(const std::string& record, void (*arrange)(const fs::path& prefix) = nullptr,
                          const std::string& start = "")
{
    ScratchDirectory scratch("record");
    static fs::path prefix;
    static void (*arranging)(const fs::path&);
    static fs::path starting;
    prefix = scratch.path();
    arranging = arrange;
    starting = prefix / "drive_c" / start;
    if (!start.empty()) {
        fs::create_directories(starting / "SUB");
    }
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games" / "Brumvel");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directories(prefix / "dosdevices" / "d:" / "brumvel");
    fs::create_directory_symlink("../nowhere", prefix / "dosdevices" / "e:");
    write_install_record(prefix / "drive_c", record);
    LauncherRun run = run_launcher(80, 25, keys("e"), [] {
        if (arranging != nullptr) {
            arranging(prefix);
        }
        alarm(10);  // a wait without end fails the case instead of the whole suite
        setenv("WINEPREFIX", prefix.c_str(), 1);
        fs::current_path(starting);
        std::atexit([] {
            std::ofstream(prefix / "ended_in") << fs::relative(fs::canonical(fs::current_path()), prefix).string();
        });
    });
    return {run, read_text(prefix / "ended_in"), prefix.string(), read_text(prefix / "dos-state"),
            read_back(prefix, start)};
}

TEST(InstallRecord, WhereEachRecordLeadsTheProcess)
{
    struct Case {
        const char* what;
        std::string record;
        int status;
        std::string out;
        std::string directory;
    } cases[] = {
        {"exact spelling", install_record("C:\\Games\\Brumvel"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        {"another case", install_record("C:\\GAMES\\BRUMVEL"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        // The drive is made current by joining the directories it keeps,
        // so they must be kept as spelled on disk.
        {"another drive in another case", install_record("D:\\BRUMVEL"), 3, title_line + "D:\n", "dosdevices/d:/brumvel"},
        {"climbing above the root", install_record("C:\\..\\..\\..\\Games"), 3, title_line + "C:\n", "drive_c/Games"},
        {"relative to the drive", install_record("C:Games\\.\\Brumvel\\"), 3, title_line + "C:\n", "drive_c/Games/Brumvel"},
        {"a directory that is not there", install_record("C:\\Games\\Other"), 0, title_line, "drive_c"},
        {"a drive that leads nowhere", install_record("E:\\"), 0, title_line, "drive_c"},
        {"a drive not in the table", install_record("Q:\\"), 0, title_line, "drive_c"},
        {"a lower-case drive letter", install_record("c:\\Games"), 0, title_line, "drive_c"},
        {"one byte short", short_record("C:\\Games"), 0, title_line, "drive_c"},
        {"no terminator in the record", "C:\\" + std::string(64, 'A'), 0, title_line, "drive_c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordRun run = run_with_record(c.record);
        EXPECT_EQ(run.run.status, c.status) << run.run.err;
        EXPECT_EQ(run.run.out, c.out);
        EXPECT_EQ(run.run.err, "");
        EXPECT_EQ(run.directory, c.directory);
        EXPECT_EQ(run.read_back, c.status == 3 ? std::optional(c.directory) : std::nullopt);
    }
}

// A record relative to a current directory whose name DOS cannot hold
// names a directory that DOS cannot make current: the menu, as for any
// record whose directory cannot be entered, and never another directory
// (the drive's root) handed over.
TEST(InstallRecord, RelativeToADirectoryDosCannotNameGivesTheMenu)
{
    for (const char* byte : {"\t", "\x1b", "\x01", "\n", "\\"}) {
        std::string start = std::string("ST") + byte + "ART";
        SCOPED_TRACE(start);
        RecordRun run = run_with_record(install_record("C:SUB"), nullptr, start);
        EXPECT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_EQ(run.run.out, title_line);
        EXPECT_EQ(run.run.err, "");
        EXPECT_FALSE(run.run.shots.empty()) << "the menu is shown";
        EXPECT_EQ(run.directory, "drive_c/" + start);
        EXPECT_EQ(run.state, "") << "nothing is handed over";
        EXPECT_EQ(run.read_back, std::nullopt);
    }
    // The same record from a directory DOS can name is handed over.
    RecordRun run = run_with_record(install_record("C:SUB"), nullptr, "START");
    EXPECT_EQ(run.run.status, 3) << run.run.err;
    EXPECT_EQ(run.run.out, title_line + "C:\n");
    EXPECT_EQ(run.directory, "drive_c/START/SUB");
    EXPECT_EQ(run.state, run.prefix + "/drive_c/START/SUB\nC:\\START\\SUB\n");
    EXPECT_EQ(run.read_back, "drive_c/START/SUB");
}

// A record that is no file is no record: the menu, at once.
TEST(InstallRecord, ARecordThatIsNoFileIsNone)
{
    for (const FileKind& kind : file_kinds()) {
        SCOPED_TRACE(kind.what);
        static const FileKind* making;
        making = &kind;
        RecordRun run = run_with_record("", [](const fs::path& prefix) {
            make_file_kind(*making, (prefix / "drive_c" / "brumvel.dir").string());
        });
        EXPECT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_EQ(run.run.out, title_line);
        EXPECT_EQ(run.run.err, "");
        EXPECT_EQ(run.directory, "drive_c");
        EXPECT_EQ(run.read_back, std::nullopt);
    }
}

// A dos-state that is no file is not read, and the new state takes its
// place; a directory cannot be replaced, and the hand-over fails.
TEST(InstallRecord, AStateFileThatIsNoFileIsNotRead)
{
    for (const FileKind& kind : file_kinds()) {
        SCOPED_TRACE(kind.what);
        static const FileKind* making;
        making = &kind;
        RecordRun run = run_with_record(install_record("D:\\brumvel"), [](const fs::path& prefix) {
            make_file_kind(*making, (prefix / "dos-state").string());
        });
        if (std::string(kind.what) == "a directory") {
            EXPECT_EQ(run.run.status, 7);
            EXPECT_EQ(run.run.err, "\n  ERROR\tWriting <" + run.prefix + "/dos-state>!\n");
            continue;
        }
        EXPECT_EQ(run.run.status, 3) << run.run.err;
        EXPECT_EQ(run.run.out, title_line + "D:\n");
        EXPECT_EQ(run.directory, "dosdevices/d:/brumvel");
        EXPECT_EQ(run.state, run.prefix + "/dosdevices/d:/brumvel\nD:\\brumvel\n");
        EXPECT_EQ(run.read_back, "dosdevices/d:/brumvel");
    }
}

// A small file system of its own over the prefix, in a mount namespace of
// the child's own, filled up once the table is made on it again. False
// where no namespace can be made (a container that forbids it).
bool full_disk_over(const fs::path& prefix)
{
    std::string record = read_text(prefix / "drive_c" / "brumvel.dir");
    if (!private_tmpfs(prefix, "size=64k")) {
        return false;
    }
    fs::create_directories(prefix / "dosdevices" / "d:" / "brumvel");
    fs::create_directories(prefix / "drive_c");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    write_install_record(prefix / "drive_c", record);
    std::ofstream fill(prefix / "fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size())) {
    }
    return true;
}

struct HandOverCase {
    const char* what;
    std::string record;
    void (*arrange)(const fs::path& prefix);
    std::string out;      // after the title line
    std::string message;  // with the prefix for $
};

// What an arrangement prints, and ends the child with, where it cannot be
// made on this machine.
const std::string cannot_arrange = "cannot be arranged here\n";

// The run of one hand-over that cannot be made true, without the file
// powers of root; false where its arrangement cannot be made here.
bool fails_with_its_cause(const HandOverCase& c)
{
    SCOPED_TRACE(c.what);
    static void (*arranging)(const fs::path&);
    arranging = c.arrange;
    RecordRun run = run_with_record(c.record, [](const fs::path& prefix) {
        arranging(prefix);
        without_file_powers();
    });
    if (run.run.out == cannot_arrange) {
        return false;
    }
    std::string message = c.message;
    if (std::size_t at = message.find('$'); at != std::string::npos) {
        message.replace(at, 1, run.prefix);
    }
    EXPECT_EQ(run.run.status, 7);
    EXPECT_EQ(run.run.out, title_line + c.out);
    EXPECT_EQ(run.run.err, "\n  ERROR\t" + message + "!\n");
    EXPECT_TRUE(run.run.shots.empty()) << "the screen is never taken";
    return true;
}

TEST(HandOver, OneThatCannotBeMadeTrueFailsWithItsCause)
{
    const HandOverCase cases[] = {
        {"a directory on another drive that may not be entered", install_record("D:\\X"),
         [](const fs::path& prefix) {
             fs::create_directory(prefix / "dosdevices" / "d:" / "X");
             fs::permissions(prefix / "dosdevices" / "d:" / "X", fs::perms(0644));
         },
         "Invalid drive\n", "Entering <D:\\X>"},
        {"a read-only prefix", install_record("D:\\brumvel"),
         [](const fs::path& prefix) {
             std::ofstream(prefix / "dos-state") << "/elsewhere\nD:\\\n";
             fs::permissions(prefix, fs::perms(0555));
         },
         "", "Writing <$/dos-state>"},
        {"a directory in the place of dos-state", install_record("D:\\brumvel"),
         [](const fs::path& prefix) { fs::create_directory(prefix / "dos-state"); }, "",
         "Writing <$/dos-state>"},
        {"a drive whose host path holds a line end", install_record("F:\\"),
         [](const fs::path& prefix) {
             fs::create_directory(prefix / "line\nend");
             fs::create_directory_symlink("../line\nend", prefix / "dosdevices" / "f:");
         },
         "", "Line end in the host path of <F:\\>"},
        {"a link on a drive to a host path that holds a line end", install_record("C:\\Games\\Link"),
         [](const fs::path& prefix) {
             fs::create_directory(prefix / "line\nend");
             fs::create_directory_symlink("../../line\nend", prefix / "drive_c" / "Games" / "Link");
         },
         "", "Line end in the host path of <C:\\Games\\Link>"},
    };
    for (const HandOverCase& c : cases) {
        EXPECT_TRUE(fails_with_its_cause(c));
    }
}

TEST(HandOver, OnAPrefixOwnedByAnotherUserFailsWithItsCause)
{
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root: only root can give the prefix to another user";
    }
    EXPECT_TRUE(fails_with_its_cause({"a prefix owned by another user", install_record("D:\\brumvel"),
                                      [](const fs::path& prefix) {
                                          // Readable by all, so that only writing fails.
                                          if (chown(prefix.c_str(), 65534, 65534) != 0) {
                                              std::abort();
                                          }
                                          fs::permissions(prefix, fs::perms(0755));
                                      },
                                      "", "Writing <$/dos-state>"}));
}

TEST(HandOver, OnAFullDiskFailsWithItsCause)
{
    if (!fails_with_its_cause({"a full disk", install_record("D:\\brumvel"),
                               [](const fs::path& prefix) {
                                   if (!full_disk_over(prefix)) {
                                       std::fputs(cannot_arrange.c_str(), stdout);
                                       std::exit(0);
                                   }
                               },
                               "", "Writing <$/dos-state>"})) {
        GTEST_SKIP() << "no mount namespace can be made here for the small file system";
    }
}

} // namespace
