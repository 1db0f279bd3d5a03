/*
 * Checks that read_regular_file hands back the text of a regular file within a byte limit, and for
 * everything else here a failure whose message names the path and the reason.
 */
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "host_files.h"
#include "regular_file.h"

namespace {

using namespace play;

class PlayRegularFile : public InTempDirectory {};

TEST_F(PlayRegularFile, ReadsOnlyWholeRegularFilesWithoutWaiting)
{
    // The limit passed below is 5: "small" holds exactly 5 bytes and is read, "large" holds 6 and
    // is refused rather than cut short.
    write_host_file(path("small"), "12345");
    write_host_file(path("large"), std::string(6, 'x'));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: an open that waited would never return
    struct Case {
        std::string name;
        bool read;
        std::string text_or_error;
    } cases[] = {
        {"small", true, "12345"},
        {"large", false, path("large") + " is larger than 5 bytes"},
        {"fifo", false, path("fifo") + " is not a regular file"},
        {"", false, path("") + " is not a regular file"},
        {"none", false, "cannot read " + path("none") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::string> text = read_regular_file(path(c.name), 5);
        EXPECT_EQ(bool(text), c.read);
        EXPECT_EQ(text ? *text : text.failure().message.text(), c.text_or_error);
    }
}

} // namespace
