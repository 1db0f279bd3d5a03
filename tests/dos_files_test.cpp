#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child.h"
#include "dos.h"
#include "drive_table.h"
#include "failing_new.h"
#include "file.h"
#include "file_kinds.h"
#include "scratch_drives.h"

namespace {

using handover::drive_table_letters;
using handover::drive_table_prefix;
namespace fs = std::filesystem;

class DosFiles : public DriveTable {
protected:
    void arrange() override
    {
        fs::create_directories(drive('C', "Games/Brumvel"));
        fs::create_directories(drive('D', "Sub"));
        write_host_file(drive('C', "Games/Brumvel/ReadMe.txt"), "readme");
        write_host_file(drive('C', "abc"), "lower");
        write_host_file(drive('C', "ABC"), "upper");
        write_host_file(drive('D', "Sub/inner.txt"), "inner");
        // Right beside C:'s root: what a name that climbed out would reach.
        write_host_file(path("outside.txt"), "outside");
        enter(drive('C'));
    }

    // The host file a DOS name reaches, by identity; "" when it reaches none.
    std::string reached(const std::string& name) const
    {
        struct stat seen;
        if (dos_stat(name.c_str(), &seen) != 0) {
            return "";
        }
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            struct stat host;
            if (::stat(entry.path().c_str(), &host) == 0 && host.st_ino == seen.st_ino && host.st_dev == seen.st_dev) {
                return fs::relative(entry.path(), directory).string();
            }
        }
        return "?";
    }

    static std::string cwd() { return fs::current_path().string(); }
};

TEST_F(DosFiles, NamesAreFoundAsDosFindsThem)
{
    const std::string readme = "drive_c/Games/Brumvel/ReadMe.txt";
    struct Case {
        const char* name;
        std::string host;
    } cases[] = {
        {"C:\\Games\\Brumvel\\ReadMe.txt", readme},
        {"c:\\GAMES\\brumvel\\README.TXT", readme},
        {"C:/Games\\Brumvel/readme.txt", readme},
        {"C:\\\\Games\\.\\Brumvel\\..\\Brumvel\\.\\ReadMe.txt", readme},
        {"C:\\..\\..\\Games\\Brumvel\\ReadMe.txt", readme},
        {"C:\\Games\\..\\..\\..\\Games\\Brumvel\\ReadMe.txt", readme},
        {"\\GAMES\\BRUMVEL\\README.TXT", readme},  // the current drive
        {"games\\brumvel\\readme.txt", readme},    // its current directory
        {"C:games\\brumvel\\readme.txt", readme},
        {"C:\\abc", "drive_c/abc"},  // an exact spelling before any other
        {"C:\\ABC", "drive_c/ABC"},
        {"D:\\SUB\\INNER.TXT", "dosdevices/d:/Sub/inner.txt"},
        {"C:\\..\\outside.txt", ""},
        {"..\\outside.txt", ""},
        {"C:\\Games\\..\\..\\outside.txt", ""},
        {"E:\\outside.txt", ""},  // no table entry
        {"C:\\Games\\Brumvel\\Read\nMe.txt", ""},
        {"C:\\Games\\Nowhere\\ReadMe.txt", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reached(c.name), c.host) << c.name;
    }
}

TEST_F(DosFiles, RelativeNamesFollowEachDrivesCurrentDirectory)
{
    ASSERT_EQ(dos_chdir("C:\\games"), 0);
    EXPECT_EQ(cwd(), drive('C', "Games"));
    EXPECT_EQ(reached("brumvel\\readme.txt"), "drive_c/Games/Brumvel/ReadMe.txt");
    EXPECT_EQ(reached("..\\..\\..\\outside.txt"), "");
    EXPECT_EQ(reached("..\\abc"), "drive_c/abc");

    // Another drive's directory changes, but that drive is not made current.
    ASSERT_EQ(dos_chdir("D:sub"), 0);
    EXPECT_EQ(cwd(), drive('C', "Games"));
    EXPECT_EQ(reached("D:inner.txt"), "dosdevices/d:/Sub/inner.txt");
    EXPECT_EQ(reached("D:..\\Sub\\inner.txt"), "dosdevices/d:/Sub/inner.txt");
    EXPECT_EQ(reached("inner.txt"), "");

    ASSERT_EQ(dos_system("D:"), 0);
    EXPECT_EQ(cwd(), drive('D', "Sub"));
    EXPECT_EQ(reached("inner.txt"), "dosdevices/d:/Sub/inner.txt");
    EXPECT_EQ(reached("\\Sub"), "dosdevices/d:/Sub");
    // C: kept its own directory meanwhile.
    ASSERT_EQ(dos_system("c:"), 0);
    EXPECT_EQ(cwd(), drive('C', "Games"));
}

TEST_F(DosFiles, AFileToBeMadeGoesIntoTheMatchedDirectory)
{
    std::FILE* made = dos_fopen("C:\\GAMES\\NEW.TXT", "w");
    ASSERT_NE(made, nullptr);
    std::fputs("a\nb\n", made);
    std::fclose(made);
    // Written as a host text file: no carriage returns are added.
    EXPECT_EQ(read_host_file(drive('C', "Games/NEW.TXT")), "a\nb\n");

    EXPECT_EQ(dos_fopen("C:\\Nowhere\\NEW.TXT", "w"), nullptr);
    errno = 0;
    EXPECT_EQ(dos_fopen("E:\\NEW.TXT", "w"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(path("NEW.TXT")));
}

TEST_F(DosFiles, ChangingDirectoryFailsWhereDosWould)
{
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"C:\\Nowhere", ENOENT},
        {"C:\\Games\\Brumvel\\ReadMe.txt", ENOTDIR},
        {"E:\\", ENOENT},
        {"Q:Games", ENOENT},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(dos_chdir(c.path), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    EXPECT_EQ(cwd(), drive('C'));
    EXPECT_FALSE(fs::exists(path("dos-state")));
}

TEST_F(DosFiles, TheCommandInterpreterOnlyChangesDrives)
{
    EXPECT_NE(dos_system(nullptr), 0);
    // Nothing else is run: none of these reaches a shell.
    for (const char* command : {"touch made-by-a-shell", "D: && touch made-by-a-shell", "D:\\Sub", ""}) {
        EXPECT_EQ(dos_system(command), -1) << command;
    }
    EXPECT_FALSE(fs::exists(drive('C', "made-by-a-shell")));
    EXPECT_EQ(cwd(), drive('C'));

    EXPECT_EQ(dos_system("  d:\r\n"), 0);
    EXPECT_EQ(cwd(), drive('D'));

    ChildResult missing = run_in_child([] { child_report(std::to_string(dos_system("Q:"))); });
    EXPECT_EQ(missing.report, "1");
    EXPECT_EQ(missing.out, "Invalid drive\n");
}

// Started in a directory that DOS cannot name, the program reads the files
// there, but never makes that directory or one below it current: a drive's
// root is never taken in its place.
TEST_F(DosFiles, ADirectoryDosCannotNameIsNeverEnteredAsAnother)
{
    for (const std::string name : {"ST\tART", "ST\\ART"}) {
        SCOPED_TRACE(name);
        fresh_table();
        fs::create_directories(drive('C', name + "/SUB"));
        write_host_file(drive('C', name + "/here.txt"), "here");
        enter(drive('C', name));
        EXPECT_EQ(reached("here.txt"), "drive_c/" + name + "/here.txt");
        errno = 0;
        EXPECT_EQ(dos_chdir("SUB"), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(dos_chdir("C:."), -1);
        ChildResult again = run_in_child([] { child_report(std::to_string(dos_system("C:")) + " " + cwd()); });
        EXPECT_EQ(again.report, "1 " + drive('C', name));
        EXPECT_EQ(again.out, "Invalid drive\n");
        EXPECT_FALSE(fs::exists(path("dos-state")));
        // A name that DOS can hold leads out.
        EXPECT_EQ(dos_chdir("\\"), 0);
        EXPECT_EQ(cwd(), drive('C'));
    }
}

TEST_F(DosFiles, TheDrivesStateOutlastsTheProgram)
{
    ASSERT_EQ(dos_chdir("C:\\Games\\Brumvel"), 0);
    ASSERT_EQ(dos_chdir("D:\\SUB"), 0);
    EXPECT_EQ(state(), drive('C', "Games/Brumvel") + "\nC:\\Games\\Brumvel\nD:\\Sub\n");
    ASSERT_EQ(dos_system("D:"), 0);
    EXPECT_EQ(state(), drive('D', "Sub") + "\nD:\\Sub\nC:\\Games\\Brumvel\n");
}

TEST_F(DosFiles, ALaterProgramTakesOverTheDrivesStateButNotItsClimbs)
{
    write_host_file(path("dos-state"), "/anywhere\nD:\\Sub\nC:\\Games\n");
    EXPECT_EQ(reached("D:inner.txt"), "dosdevices/d:/Sub/inner.txt");
    // This process's own directory wins over what was left for its drive.
    EXPECT_EQ(reached("abc"), "drive_c/abc");

    // Climbs in a state file stay on the drive too.
    fresh_table();
    fs::create_directories(drive('D', "Sub"));
    write_host_file(path("dos-state"), "/\nD:\\..\\..\\..\\..\n");
    enter(drive('C'));
    ASSERT_EQ(dos_system("D:"), 0);
    EXPECT_EQ(cwd(), drive('D'));
}

TEST_F(DosFiles, AWholeFileSystemDriveAsWineMakesIt)
{
    fs::create_directory_symlink("/", path("dosdevices/z:"));
    fs::create_directories(path("elsewhere/deeper"));
    enter(path("elsewhere/deeper"));
    ASSERT_EQ(dos_chdir(".."), 0);
    EXPECT_EQ(cwd(), path("elsewhere"));
    std::string on_z = "Z:" + path("elsewhere");
    std::replace(on_z.begin(), on_z.end(), '/', '\\');
    EXPECT_EQ(state(), path("elsewhere") + "\n" + on_z + "\n");
    EXPECT_EQ(reached("..\\outside.txt"), "outside.txt");
    EXPECT_EQ(reached("Z:" + path("outside.txt")), "outside.txt");
    // The deeper root wins where drives nest.
    enter(drive('C', "Games"));
    EXPECT_EQ(reached("\\abc"), "drive_c/abc");
}

TEST_F(DosFiles, ThePrefixIsTheUsersOwnWithoutWineprefix)
{
    fs::create_directories(path("home/.wine/dosdevices/c:"));
    write_host_file(path("home/.wine/dosdevices/c:/home.txt"), "home");
    prefix_setting.set(nullptr);
    EXPECT_EQ(reached("C:\\HOME.TXT"), "home/.wine/dosdevices/c:/home.txt");
    EXPECT_EQ(reached("C:\\abc"), "");
}

// The calling script has only the environment to find the prefix by, so the
// DOS services use nothing else: with neither setting there are no drives.
TEST_F(DosFiles, WithoutWineprefixOrHomeThereIsNoDriveTable)
{
    struct Case {
        const char* prefix;  // null: unset
        const char* home;
        std::string table;
    } cases[] = {
        {"/p", "/h", "/p"}, {"", "/h", "/h/.wine"}, {nullptr, "/h", "/h/.wine"},
        {nullptr, "", ""},  {"", nullptr, ""},       {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        prefix_setting.set(c.prefix);
        home_setting.set(c.home);
        EXPECT_EQ(drive_table_prefix(), c.table) << (c.prefix ? c.prefix : "unset") << " " << (c.home ? c.home : "unset");
    }
    prefix_setting.set(nullptr);
    home_setting.set(nullptr);
    EXPECT_EQ(reached("C:\\abc"), "");
    EXPECT_NE(dos_chdir("C:\\"), 0);
    EXPECT_EQ(reached("abc"), "drive_c/abc");  // a host name, from the process's directory
}

std::string read_all(std::FILE* stream)
{
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST_F(DosFiles, TextModeDropsCarriageReturnsAndEndsAtControlZ)
{
    const std::string bytes = "one\r\ntwo\r\r\n\x1a" "after\r\n";
    write_host_file(drive('C', "text.txt"), bytes);
    struct Case {
        const char* mode;
        std::string seen;
    } cases[] = {{"r", "one\ntwo\n"}, {"rt", "one\ntwo\n"}, {"rb", bytes}, {"r+", bytes}, {"r+b", bytes}};
    for (const Case& c : cases) {
        std::FILE* stream = dos_fopen("C:\\TEXT.TXT", c.mode);
        ASSERT_NE(stream, nullptr) << c.mode;
        EXPECT_EQ(read_all(stream), c.seen) << c.mode;
        std::fclose(stream);
    }
}

TEST_F(DosFiles, TextModePositionsCountTheBytesDelivered)
{
    write_host_file(drive('C', "text.txt"), "one\r\ntwo\r\n\x1a" "after");
    std::FILE* stream = dos_fopen("C:\\TEXT.TXT", "r");
    ASSERT_NE(stream, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "one\n");
    long after_one = std::ftell(stream);
    EXPECT_EQ(after_one, 4);
    ASSERT_EQ(std::fseek(stream, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(stream), 8);
    EXPECT_EQ(std::fgetc(stream), EOF);
    ASSERT_EQ(std::fseek(stream, after_one, SEEK_SET), 0);
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "two\n");
    ASSERT_EQ(std::fseek(stream, -3, SEEK_CUR), 0);
    EXPECT_EQ(read_all(stream), "wo\n");
    EXPECT_NE(std::fseek(stream, -1, SEEK_SET), 0);
    std::fclose(stream);
}

TEST_F(DosFiles, OnlyRegularFilesOpen)
{
    auto opens = [](const char* name, const char* mode) {
        std::FILE* file = dos_fopen(name, mode);
        return file != nullptr && std::fclose(file) == 0;
    };
    write_host_file(drive('C', "empty.txt"), "");
    for (const char* mode : {"r", "rb", "r+", "w", "a"}) {
        EXPECT_TRUE(opens("C:\\ABC", mode)) << mode;
        EXPECT_TRUE(opens("C:\\EMPTY.TXT", mode)) << mode;
    }
    alarm(10);  // an open that waits for ever fails the test instead of hanging it
    for (const FileKind& kind : file_kinds()) {
        make_file_kind(kind, drive('C', "odd"));
        // Every mode: a FIFO waits for a writer on a read and for a reader
        // on a write.
        for (const char* mode : {"r", "rb", "r+", "w", "a"}) {
            errno = 0;
            EXPECT_FALSE(opens("C:\\ODD", mode)) << kind.what << ", " << mode;
            EXPECT_EQ(errno, EACCES) << kind.what << ", " << mode;
        }
        EXPECT_FALSE(File::exists("C:\\ODD")) << kind.what;
    }
    alarm(0);
}

TEST_F(DosFiles, AnEndlessStateFileIsNotRead)
{
    fs::create_symlink("/dev/zero", path("dos-state"));
    alarm(10);  // a read without end fails the test instead of hanging it
    ASSERT_EQ(dos_chdir("D:\\Sub"), 0);
    ASSERT_EQ(dos_system("D:"), 0);
    alarm(0);
    EXPECT_EQ(state(), drive('D', "Sub") + "\nD:\\Sub\n");
}

TEST_F(DosFiles, AStateFileLongerThanOneThisProgramWritesIsNotRead)
{
    write_host_file(path("dos-state"), "/x\nD:\\Sub\n" + std::string(200000, '\n'));
    EXPECT_EQ(reached("D:inner.txt"), "");
    fresh_table();
    write_host_file(path("dos-state"), "/x\nD:\\Sub\n" + std::string(20000, '\n'));
    EXPECT_EQ(reached("D:inner.txt"), "dosdevices/d:/Sub/inner.txt");
}

TEST_F(DosFiles, AFailedAllocationFailsTheCallWithNotEnoughMemory)
{
    // Each service's allocations counted first; each one then fails in
    // turn, and the next call goes through as if nothing had happened.
    struct Service {
        const char* what;
        bool (*call)();  // whether it succeeded
    } services[] = {
        {"open", [] {
             std::FILE* file = dos_fopen("C:\\GAMES\\BRUMVEL\\README.TXT", "r");
             return file != nullptr && std::fclose(file) == 0;
         }},
        {"stat", [] {
             struct stat status;
             return dos_stat("GAMES\\BRUMVEL\\README.TXT", &status) == 0;
         }},
        {"change directory", [] { return dos_chdir("D:\\SUB") == 0; }},
        {"change drive", [] { return dos_system("D:") == 0 && dos_system("C:") == 0; }},
    };
    for (const Service& service : services) {
        ASSERT_TRUE(service.call()) << service.what;
        reset_throwing_allocations();
        ASSERT_TRUE(service.call()) << service.what;
        long count = throwing_allocations();
        ASSERT_GT(count, 0) << service.what;
        for (long nth = 1; nth <= count; ++nth) {
            fail_throwing_allocation(nth);
            errno = 0;
            EXPECT_FALSE(service.call()) << service.what << ", allocation " << nth;
            EXPECT_EQ(errno, ENOMEM) << service.what << ", allocation " << nth;
            fail_throwing_allocation(0);
            EXPECT_TRUE(service.call()) << service.what << ", after allocation " << nth;
        }
    }
    fail_throwing_allocation(1);
    EXPECT_NE(dos_system("D:"), 0);
    fail_throwing_allocation(0);
    EXPECT_STREQ(dos_failure(), "Not enough memory");
}

// A Latin-1 locale, made for the test from the system's locale sources,
// as the terminal console takes the user's character set.
class DosFilesInLatin1 : public DosFiles {
protected:
    void SetUp() override
    {
        DosFiles::SetUp();
        std::string locales = path("locales");
        fs::create_directory(locales);
        // localedef warns of categories it leaves out, and says so in its
        // status; whether the locale can be taken is what counts.
        std::string command = "localedef -i fr_FR -f ISO-8859-1 " + locales + "/fr_FR.ISO-8859-1 >/dev/null 2>&1";
        [[maybe_unused]] int status = std::system(command.c_str());
        locpath.set(locales);
        ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.ISO-8859-1"), nullptr) << "cannot make a Latin-1 locale";
        ASSERT_NE(std::toupper(0xE9), 0xE9) << "the locale folds the case of Latin-1 letters";
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        DosFiles::TearDown();
    }
    const ScopedVariable locpath{"LOCPATH"};
};

TEST_F(DosFilesInLatin1, NoLocaleChangesWhatAByteMeans)
{
    // Drive letters are ASCII: an entry of a Latin-1 letter is no drive,
    // nor one in upper case, which Wine never makes and never reads.
    fs::create_directory_symlink("../drive_c", path("dosdevices/\xe9:"));
    fs::create_directory_symlink("../drive_c", path("dosdevices/E:"));
    EXPECT_EQ(drive_table_letters(directory), "CD");
    EXPECT_EQ(reached("E:\\abc"), "");
    EXPECT_EQ(reached("\xe9:\\abc"), "");
    EXPECT_EQ(dos_chdir("\xe9:\\"), -1);
    // Names fold the case of ASCII letters only, as DOS does.
    write_host_file(drive('C', "\xc9t\xc9"), "summer");
    EXPECT_EQ(reached("C:\\\xc9T\xc9"), "drive_c/\xc9t\xc9");
    EXPECT_EQ(reached("C:\\\xe9t\xe9"), "");
}

} // namespace
