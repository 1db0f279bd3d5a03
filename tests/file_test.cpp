/*
 * Exercises a file class against real files in a temporary directory: what its reads return, which
 * trace lines it prints and how its failures end the process. The trace cases run in a child,
 * which sends back its findings as one report string and its error output as text, and the fatal
 * cases expect the process to end with a message naming the operation and the file. The remaining
 * cases call the class directly. Written data is buffered, so a File has to be closed or destroyed
 * before its content or size is checked from outside.
 */
#include "file.h"

#include <cerrno>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "child.h"
#include "dos.h"
#include "failing_new.h"
#include "fatal_child.h"
#include "file_on_host.h"
#include "host_files.h"

namespace {

class FileTest : public InTempDirectory {
protected:
    // Every data operation once, on a file that the scenario makes itself;
    // what the reads got comes back through the report.
    ChildResult run_scenario(std::uint8_t trace)
    {
        const std::string name = path("data.txt");
        return run_in_child([&name, trace] {
            File file(name.c_str(), trace, "w+b");
            file.write(1, 7, "abc\ndef");
            file.printf("%d", 42);
            char buffer[16];
            // The file now holds "abc\ndef42", 9 bytes. Going back to 0 is also needed because the
            // stream switches from writing to reading here.
            std::string seen = std::to_string(file.seek(0, SEEK_SET)) + "|";
            file.read_line(16, buffer);
            seen += std::string(buffer) + "|";
            file.read(1, 3, buffer);
            // read adds no terminator, so the length is given explicitly. The line took 4 bytes
            // and this read 3, which makes the position 7.
            seen += std::string(buffer, 3) + "|" + std::to_string(file.tell()) + "|";
            seen += file.eof() ? "eof|" : "more|";
            file.read(1, 2, buffer);
            seen += std::string(buffer, 2) + "|";
            seen += file.eof() ? "eof|" : "more|";
            file.read_line(16, buffer);
            seen += std::string(buffer) + "|";
            file.close();
            // The second close must do nothing: the expected trace holds a single "Closing" line.
            file.close();
            seen += std::to_string(file.stat(nullptr)->st_size);
            child_report(seen);
        });
    }
};

TEST_F(FileTest, TracesEachDataOperationOnlyWhenAsked)
{
    const std::string expected_reads = "0|abc\n|def|7|more|42|eof||9";
    const std::string name = "<" + upper(path("data.txt")) + ">\n";
    ChildResult traced = run_scenario(1);
    EXPECT_EQ(traced.report, expected_reads);
    // printf is traced as "Writing elements", just like write. seek, tell, eof and stat leave no
    // line, so adding a trace to one of them breaks this comparison.
    EXPECT_EQ(traced.err, "Opening " + name + "Writing elements " + name + "Writing elements " + name
                              + "Reading a string " + name + "Reading elements " + name
                              + "Reading elements " + name + "Reading a string " + name + "Closing "
                              + name);
    // The mode "w+b" empties the file left by the first run, so the same report is due again.
    ChildResult quiet = run_scenario(0);
    EXPECT_EQ(quiet.report, expected_reads);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(FileTest, UnopenedFilesCloseQuietly)
{
    ChildResult result = run_in_child([] {
        // Tracing is on in both objects, so the empty error output shows that closing a file that
        // was never opened prints nothing.
        File unnamed(1);
        File null_name(nullptr, 1, "rb");
        child_report(unnamed.stream == nullptr && null_name.stream == nullptr ? "closed" : "open");
        unnamed.close();
        null_name.close();
    });
    EXPECT_EQ(result.report, "closed");
    EXPECT_EQ(result.err, "");
}

TEST_F(FileTest, ReadLineStopsAfterTheLineFeedOrAtTheMaximum)
{
    write_host_file(path("lines.txt"), "first\nsecond line\n");
    File file(path("lines.txt").c_str(), 0, "rb");
    char buffer[32];
    // The maximum counts the terminator: 5 yields the four characters "seco", and the next read
    // goes on with "nd line\n". At the end of the file the buffer becomes an empty string, however
    // often it is read.
    const std::pair<int, const char*> reads[] = {
        {32, "first\n"}, {5, "seco"}, {32, "nd line\n"}, {32, ""}, {32, ""},
    };
    for (const auto& [max, expected] : reads) {
        file.read_line(max, buffer);
        EXPECT_STREQ(buffer, expected);
    }
}

TEST_F(FileTest, EofDoesNotConsume)
{
    write_host_file(path("empty.txt"), "");
    write_host_file(path("one.txt"), "x");
    File empty(path("empty.txt").c_str(), 0, "rb");
    // True before a read has been tried, unlike feof, which reports the end only after a read has
    // run into it.
    EXPECT_TRUE(empty.eof());
    File one(path("one.txt").c_str(), 0, "rb");
    EXPECT_FALSE(one.eof());
    // Asked twice because the file has one byte: had the first call used it up, this one would
    // report the end.
    EXPECT_FALSE(one.eof());
    char c = 0;
    one.read(1, 1, &c);
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(one.eof());
}

TEST_F(FileTest, PrintfWritesLongTextsWholeAndEmptyOnesAsNothing)
{
    const std::string long_text(5000, 'L');
    {
        // The inner scope destroys the File, so its buffered text is on disk before the host reads
        // it back.
        File file(path("out.txt").c_str(), 0, "wb");
        file.printf("%s", "");
        file.printf("[%s]", long_text.c_str());
        file.printf("%s", "");
    }
    // Files are made under the upper-cased name that the class opens.
    EXPECT_EQ(read_host_file(path("OUT.TXT")), "[" + long_text + "]");
}

TEST_F(FileTest, StatFindsTheStoredNameAfterClosing)
{
    write_host_file(path("sized.bin"), std::string(1234, 's'));
    File file(path("sized.bin").c_str(), 0, "rb");
    file.close();
    struct stat* status = file.stat(nullptr);
    // The result points at the object's own field rather than at a fresh copy. The assertion stops
    // the test here, since the next check dereferences the pointer.
    ASSERT_EQ(status, &file.status);
    EXPECT_EQ(status->st_size, 1234);
    EXPECT_EQ(file.stat(path("missing.bin").c_str()), nullptr);
}

TEST_F(FileTest, ExistsOnlyForFilesThatOpen)
{
    write_host_file(path("here.txt"), "");
    EXPECT_TRUE(File::exists(path("here.txt").c_str()));
    EXPECT_FALSE(File::exists(path("not_here.txt").c_str()));
}

TEST_F(FileTest, NamesThatDoNotFitAreRefusedNotCut)
{
    // The name cut to fit must not open either, although that file exists.
    const std::string fitting = path(std::string(143 - path("").size(), 'n'));
    // 143 characters is the longest name accepted. The directory itself has to be shorter than
    // that, or the unsigned subtraction above wraps round.
    ASSERT_EQ(fitting.size(), 143u);
    write_host_file(fitting, "");
    write_host_file(fitting + "x", "");
    {
        File file(fitting.c_str(), 0, "rb");
        EXPECT_NE(file.stream, nullptr);
        EXPECT_EQ(file.name, upper(fitting));
    }
    // 144 is one character too many, and that file exists, so the refusal comes from the length.
    // 400 appends 257 more characters, and in both cases the message shows just the first 143.
    for (std::size_t length : {144, 400}) {
        const std::string name = fitting + std::string(length - fitting.size(), 'x');
        EXPECT_TRUE(ends_fatally([&name] { File file(name.c_str(), 0, "rb"); },
                                 "Opening <" + upper(fitting) + ">"))
            << length;
    }
}

TEST_F(FileTest, FailuresEndTheProcessNamingTheFile)
{
    const std::string small = path("short.bin");
    const std::string pipe = path("pipe");
    const std::string out = path("out.txt");
    write_host_file(small, "12345");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string big(65536, 'b');
    expect_fatal_cases({
        {"missing", [this] { File file(path("missing.txt").c_str(), 0, "rb"); },
         "Opening <" + upper(path("missing.txt")) + ">"},
        {"short read",
         [&small] {
             File file(small.c_str(), 0, "rb");
             char buffer[8];
             // Asks for 2 * 3 = 6 bytes of a 5-byte file.
             file.read(2, 3, buffer);
         },
         "Reading <" + upper(small) + ">"},
        {"seek before the start",
         [&small] {
             File file(small.c_str(), 0, "rb");
             file.seek(-1, SEEK_SET);
         },
         "Seeking <" + upper(small) + ">"},
        {"tell on a pipe",
         [&pipe] {
             File file(0);
             // Opened for both reading and writing, since opening a pipe for reading alone would
             // wait for a writer.
             open_on_host(file, pipe.c_str(), "r+b");
             // A pipe has no position, hence ESPIPE. The expected text is split after \xAE because
             // the digits that follow would otherwise be read as part of the hex escape.
             file.tell();
         },
         std::string(dos_strerror(ESPIPE)) + " \xAE" "185 file\xAF"},
        {"write to a full device",
         [&big] {
             File file(0);
             open_on_host(file, "/dev/full", "wb");
             // 65536 bytes are too many to sit in the stream's buffer, so the device's error shows
             // up during the write.
             file.write(1, static_cast<std::uint32_t>(big.size()), big.data());
         },
         "Writing </DEV/FULL>"},
        {"printf to a full device",
         [] {
             File file(0);
             open_on_host(file, "/dev/full", "wb");
             file.printf("%65536s", "p");
         },
         "Writing </DEV/FULL>"},
        {"buffered write to a full device",
         [] {
             File file(0);
             open_on_host(file, "/dev/full", "wb");
             // Three bytes fit in the buffer, so this call succeeds and the error appears when the
             // File's destructor flushes them, which is why the message says "Closing".
             file.write(1, 3, "abc");
         },
         "Closing </DEV/FULL>"},
        {"text that cannot be formatted",
         [&out] {
             File file(out.c_str(), 0, "wb");
             // The wide character has no form in the C locale that a program starts in, so
             // formatting itself fails before anything is written.
             file.printf("%ls", L"\x263A");
         },
         "Writing <" + upper(out) + ">"},
    });
}

TEST_F(FileTest, FailedAllocationForALongPrintfIsReported)
{
    const std::string out = path("out.txt");
    EXPECT_TRUE(ends_fatally_matching(
        [&out] {
            File file(out.c_str(), 0, "wb");
            // Set after the File is open, so that the allocation that fails belongs to the printf
            // and not to the opening.
            fail_allocation(1);
            file.printf("%2000s", "x");
        },
        "Not enough memory .[0-9]+ file."));
}

} // namespace
