/*
 * Checks a file held in memory as a linked list of equal blocks, in memory alone and when loaded
 * from or saved to disk. The core is a long random run in which two such files write, read, seek
 * and copy from each other while plain strings with positions follow the same steps; after each
 * step content, counters and list cursor are compared. Table-driven tests then pin edge cases of
 * lines, formatting and seeking. Misuse, failed allocations and disk errors end the process, so
 * those cases run through helpers that check the fatal message.
 */
#include "memfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child.h"
#include "dos.h"
#include "failing_new.h"
#include "fatal_child.h"
#include "file_on_host.h"
#include "host_files.h"

namespace {

// The content as the blocks hold it: every block but the last whole, the
// last up to tail_fill.
std::string content_of(const MemFile& file)
{
    std::string content;
    DLNode* node = file.blocks->head_node;
    // Walks the nodes directly, leaving the list's cursor where the file put it, and trusts
    // node_count for the length, so a wrong count shows up as wrong content.
    for (std::int32_t k = 0; k < file.blocks->node_count; ++k, node = node->next) {
        // With blocks of 4 and a size of 10 this takes 4, 4 and 2 bytes. When the size is a
        // multiple of the block size, tail_fill is 0 and the last block adds nothing.
        bool last = node == file.blocks->tail_node;
        content.append(static_cast<const char*>(node->data), last ? file.tail_fill : file.block_size);
    }
    return content;
}

// The memory file as it should be: its content and its position.
struct Model {
    std::string content;
    // Must stay at or below content.size(): remaining() subtracts it unsigned, and substr and
    // replace throw beyond the end.
    std::uint32_t position = 0;

    std::uint32_t remaining() const { return static_cast<std::uint32_t>(content.size()) - position; }

    void write(const std::string& bytes)
    {
        // Overwrites what lies after the position and lets the rest extend the content. With
        // "abcdef" at position 4, writing "xyz" replaces two characters and gives "abcdxyz",
        // position 7.
        content.replace(position, std::min<std::size_t>(bytes.size(), remaining()), bytes);
        position += static_cast<std::uint32_t>(bytes.size());
    }

    std::string read(std::uint32_t length)
    {
        // substr shortens the result at the end of the content, so a long read returns what is
        // left and the position moves by that much.
        std::string bytes = content.substr(position, length);
        position += static_cast<std::uint32_t>(bytes.size());
        return bytes;
    }

    std::string read_line(std::uint32_t max)
    {
        // One byte of max is kept for the terminator: with max 5, "abcd\nz" gives "abcd" first and
        // "\n" next. max must be at least 1, since 0 would wrap around to a huge length.
        std::string line = content.substr(position, max - 1);
        std::size_t line_feed = line.find('\n');
        if (line_feed != std::string::npos) {
            line.resize(line_feed + 1);
        }
        position += static_cast<std::uint32_t>(line.size());
        return line;
    }
};

// States the rules that hold between operations. The ASSERTs leave just this function, so a caller
// must look at HasFailure() to stop.
void expect_matches(MemFile& file, const Model& model)
{
    const std::uint32_t size = static_cast<std::uint32_t>(model.content.size());
    ASSERT_EQ(file.size, size);
    ASSERT_EQ(file.position, model.position);
    ASSERT_EQ(file.at_end(), model.position == size);
    ASSERT_EQ(file.tail_fill, size % file.block_size);
    // There is one block more than the full ones, so a file that ends on a block boundary has an
    // empty last block: 8 bytes in blocks of 4 make three blocks and a tail_fill of 0.
    ASSERT_EQ(file.blocks->count(), static_cast<std::int32_t>(size / file.block_size + 1));
    ASSERT_EQ(file.block_index, model.position / file.block_size);
    DLNode* node = file.blocks->head();
    for (std::uint32_t k = 0; k < file.block_index; ++k) {
        node = node->next;
    }
    // block_index and the list's current node describe the same place twice; if they drifted
    // apart, the next read or write would touch the wrong block.
    ASSERT_EQ(file.blocks->set_current(nullptr), node) << "the cursor is not on block " << file.block_index;
    ASSERT_EQ(content_of(file), model.content);
}

struct Pair {
    std::uint16_t block_size;
    std::uint16_t other_block_size;
};

class MemFileModel : public ::testing::TestWithParam<Pair> {};

// Long random runs of every memory operation, on two files that copy from
// each other, against a std::string with a position.
TEST_P(MemFileModel, AgreesWithAStringAfterEveryStep)
{
    const Pair sizes = GetParam();
    // Seeded from the block sizes, so each pair has its own sequence and a failing step can be
    // reached again by rerunning.
    std::mt19937 random(sizes.block_size * 31u + sizes.other_block_size);
    auto between = [&random](std::uint32_t low, std::uint32_t high) {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
    };
    // Mostly lengths that cross a few blocks, often very short ones.
    auto length = [&](const MemFile& file) {
        return between(0, 1) ? between(0, 3u * file.block_size + 3) : between(0, 20);
    };
    auto bytes = [&](std::uint32_t n) {
        std::string text(n, '\0');
        for (char& c : text) {
            // About one byte in ten is forced to be a line feed, so read_line often meets one; the
            // others take any value, zero included.
            c = between(0, 9) == 0 ? '\n' : static_cast<char>(between(0, 255));
        }
        return text;
    };

    MemFile a(sizes.block_size, 0);
    MemFile b(sizes.other_block_size, 0);
    Model model_a, model_b;
    MemFile* files[] = {&a, &b};
    Model* models[] = {&model_a, &model_b};

    // The HasFailure() check stops the run at the first mismatch, as later steps would only repeat
    // its effects.
    for (int step = 0; step < 4000 && !HasFailure(); ++step) {
        std::uint32_t which = between(0, 1);
        MemFile& file = *files[which];
        Model& model = *models[which];
        MemFile& other = *files[1 - which];
        Model& other_model = *models[1 - which];
        // Past this size the content is only overwritten, not extended.
        const std::uint32_t cap = std::max(16u * file.block_size, 3000u);
        // Counts n as if it were all appended, even where it would overwrite. Near the cap the
        // length is therefore cut to the bytes after the position, which is 0 at the end of the
        // content.
        auto fitting = [&](std::uint32_t n) {
            return model.content.size() + n > cap ? std::min(n, model.remaining()) : n;
        };
        // Sets the mix in percent: 25 writes, 5 printf, 15 reads, 20 lines, 15 seeks, 15 copies of
        // elements and 5 whole copies.
        std::uint32_t op = between(0, 99);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", operation " << op << ", file " << which);

        if (op < 25) {
            std::string text = bytes(fitting(length(file)));
            file.write(1, static_cast<std::uint32_t>(text.size()), text.data());
            model.write(text);
        } else if (op < 30) {
            std::string text = bytes(fitting(between(0, 1500)));
            file.printf("%s", text.c_str());
            // The random text may hold zero bytes, and %s stops at the first one; without any,
            // find gives npos and the whole text is expected.
            model.write(text.substr(0, text.find('\0')));
        } else if (op < 45) {
            std::uint32_t n = length(file);
            // The eight extra bytes catch a write past the requested length. After a short read,
            // the unused part of the buffer must also keep its filling.
            std::vector<char> buffer(n + 8, '\x5A');
            file.read(n, 1, buffer.data());
            std::string expected = model.read(n);
            ASSERT_EQ(std::string(buffer.data(), expected.size()), expected);
            ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<long>(expected.size()), buffer.end(),
                                    [](char c) { return c == '\x5A'; }));
        } else if (op < 65) {
            // Two times in three the maximum is 1 to 5, which cuts lines often; otherwise lines
            // may span several blocks. It starts at 1 because 0 ends the process.
            std::uint32_t max = between(0, 2) ? between(1, 5) : between(1, 3u * file.block_size + 5);
            std::vector<char> buffer(max + 8, '\x5A');
            file.read_line(max, buffer.data());
            std::string expected = model.read_line(max);
            ASSERT_EQ(std::string(buffer.data(), expected.size()), expected);
            ASSERT_EQ(buffer[expected.size()], '\0');
            ASSERT_TRUE(std::all_of(buffer.begin() + static_cast<long>(expected.size()) + 1, buffer.end(),
                                    [](char c) { return c == '\x5A'; }));
        } else if (op < 80) {
            const std::uint32_t size = static_cast<std::uint32_t>(model.content.size());
            std::uint8_t origin = static_cast<std::uint8_t>(between(0, 2));
            std::uint32_t target = between(0, size);
            // The unsigned difference becomes negative through the cast: from position 7 to target
            // 3 it is -4. From the end, the offset is the distance back, so it is size - target.
            std::int32_t offset = origin == SEEK_SET ? static_cast<std::int32_t>(target)
                                  : origin == SEEK_CUR ? static_cast<std::int32_t>(target - model.position)
                                                       : static_cast<std::int32_t>(size - target);
            ASSERT_EQ(file.seek(offset, origin), target);
            model.position = target;
        } else if (op < 95) {
            std::uint32_t count = between(0, 3);
            // Dividing by count keeps the product within what the source has left, since copying
            // past its end is fatal: 10 bytes in 3 elements gives size 3 and copies 9. A count of
            // 0 is split off to avoid dividing by zero and must copy nothing.
            std::uint32_t element_size = count == 0 ? between(0, 9) : fitting(between(0, other_model.remaining())) / count;
            file.copy_from(other, element_size, count);
            model.write(other_model.read(element_size * count));
        } else if (other_model.content.size() + model.content.size() <= cap) {
            // Without a length the source is copied from its start, wherever it stood, and is left
            // at its end; the model is rewound to do the same. If both contents together exceed
            // the cap, the step does nothing.
            file.copy_from(other);
            other_model.position = 0;
            model.write(other_model.read(other_model.remaining()));
        }
        expect_matches(file, model);
        // Copying moves the source's position too, so both files are checked after each step.
        expect_matches(other, other_model);
    }
}

// The pairs run from blocks of one byte to blocks of 16384 and let either file have the larger
// ones. Names such as "Blocks1And7" use letters and digits alone, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(BlockSizes, MemFileModel,
                         ::testing::Values(Pair{1, 7}, Pair{2, 3}, Pair{3, 64}, Pair{7, 2}, Pair{64, 16384},
                                           Pair{16384, 1}),
                         [](const auto& test) {
                             return "Blocks" + std::to_string(test.param.block_size) + "And"
                                    + std::to_string(test.param.other_block_size);
                         });

TEST(MemFile, StartsEmptyWithOneBlock)
{
    MemFile file(16, 0);
    EXPECT_EQ(file.size, 0u);
    EXPECT_EQ(file.position, 0u);
    EXPECT_TRUE(file.at_end());
    // Even an empty file has a block, in line with size / block_size + 1.
    ASSERT_EQ(file.blocks->count(), 1);
    EXPECT_EQ(file.blocks->owns_data, 1);
    EXPECT_EQ(file.stream, nullptr);
}

TEST(MemFile, ReadLineKeepsTheLineEndAndCutsAtTheMaximum)
{
    struct Case {
        const char* name;
        std::string content;
        std::uint16_t block_size;
        std::uint32_t max;
        std::vector<std::string> lines;
    };
    // The trailing "" entries read again at the end, where the result must be an empty string and
    // the position must stay put. With a maximum of 1 there is room for the terminator alone, so
    // no progress is made.
    const Case cases[] = {
        {"carriage return is an ordinary byte", "ab\r\ncd", 3, 1024, {"ab\r\n", "cd", "", ""}},
        {"line across blocks", "hello world\nx", 4, 1024, {"hello world\n", "x"}},
        {"maximum of one", "abc", 16, 1, {"", ""}},
        {"line of maximum - 1 before its line feed", "abcd\nz", 16, 5, {"abcd", "\n", "z"}},
        {"long line in pieces", "abcdefghij", 3, 4, {"abc", "def", "ghi", "j", ""}},
        {"empty content", "", 16, 1024, {"", ""}},
        {"empty lines", "\n\n", 1, 1024, {"\n", "\n", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile file(c.block_size, 0);
        file.write(1, static_cast<std::uint32_t>(c.content.size()), c.content.data());
        file.seek(0, SEEK_SET);
        std::uint32_t position = 0;
        for (const std::string& expected : c.lines) {
            // Exactly max bytes long, so the terminator has to fit inside the maximum. The filling
            // holds no zero, which means the string below ends only where read_line ended it.
            std::vector<char> buffer(c.max, '\x5A');
            file.read_line(c.max, buffer.data());
            EXPECT_EQ(std::string(buffer.data()), expected);
            position += static_cast<std::uint32_t>(expected.size());
            EXPECT_EQ(file.position, position);
        }
        EXPECT_EQ(file.at_end(), position == c.content.size());
    }
}

TEST(MemFile, PrintfStoresTheWholeTextWhateverItsLength)
{
    const std::string long_text(5000, 'q');
    struct Case {
        std::string format_argument;
        std::string stored;
    };
    // The angle brackets add two characters, so the middle lengths store 1023 and 1024, just below
    // and at 1024 before any terminator is counted.
    const Case cases[] = {
        {"", "<>"},
        {"abc", "<abc>"},
        {std::string(1021, 'f'), "<" + std::string(1021, 'f') + ">"},
        {std::string(1022, 'f'), "<" + std::string(1022, 'f') + ">"},
        {long_text, "<" + long_text + ">"},
    };
    for (const Case& c : cases) {
        MemFile file(64, 0);
        file.printf("<%s>", c.format_argument.c_str());
        EXPECT_EQ(content_of(file), c.stored) << c.format_argument.size() << " characters";
        // The size counts the text without a terminator, and the position ends up behind it.
        EXPECT_EQ(file.position, file.size);
    }
    MemFile file(64, 0);
    file.printf("%s", "");
    EXPECT_EQ(file.size, 0u);
}

TEST(MemFile, SeekFromTheEndCountsBack)
{
    MemFile file(4, 0);
    file.write(1, 10, "0123456789");
    file.seek(4, SEEK_SET);
    struct Case {
        std::int32_t offset;
        std::uint32_t position;
    };
    // Unlike fseek, a positive offset from SEEK_END goes backwards: in 10 bytes, offset 3 lands on
    // 7, which is in block 7 / 4 = 1.
    for (Case c : {Case{3, 7}, Case{0, 10}, Case{10, 0}, Case{9, 1}}) {
        EXPECT_EQ(file.seek(c.offset, SEEK_END), c.position) << c.offset;
        EXPECT_EQ(file.block_index, c.position / 4);
    }
}

TEST(MemFile, RefusedSeeksEndTheProcess)
{
    struct Case {
        std::int32_t offset;
        std::uint8_t origin;
        const char* message;
    };
    // Each case starts at position 4 of 10 bytes. From there -5 gives -1 and 7 gives 11; from the
    // end, 11 gives -1 and -1 gives 11. Origin 3 is none of the three known ones.
    const Case cases[] = {
        {11, SEEK_SET, "Tried to seek past END of file\n"},
        {-5, SEEK_CUR, "Tried to seek past START of file\n"},
        {7, SEEK_CUR, "Tried to seek past END of file\n"},
        {11, SEEK_END, "Tried to seek past START of file\n"},
        {-1, SEEK_END, "Tried to seek past END of file\n"},
        {0, 3, "UNKNOWN origin"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ends_fatally(
            [&c] {
                MemFile file(4, 0);
                file.write(1, 10, "0123456789");
                file.seek(4, SEEK_SET);
                file.seek(c.offset, c.origin);
            },
            c.message))
            << "offset " << c.offset << ", origin " << int{c.origin};
    }
}

TEST(MemFile, SeekToTheEndIsAllowed)
{
    MemFile file(4, 0);
    file.write(1, 8, "01234567");
    EXPECT_EQ(file.seek(8, SEEK_SET), 8u);
    // Position 8 in blocks of 4 belongs to the third block, which is empty but exists, so the
    // cursor has a node to stand on and a write can go on from there.
    EXPECT_EQ(file.block_index, 2u);
    EXPECT_EQ(file.blocks->set_current(nullptr), file.blocks->tail());
}

TEST(MemFile, MisuseEndsTheProcess)
{
    // The expected texts are split after \xAE because a hex escape takes in all hex digits that
    // follow, and the digits of the number would become part of it.
    expect_fatal_cases({
        {"read_line with a maximum of 0",
         [] {
             MemFile file(16, 0);
             char buffer[4];
             file.read_line(0, buffer);
         },
         "Read string size of zero \xAE" "136 memfile\xAF"},
        {"block size of 0", [] { MemFile file(0, 0); }, "Block size of zero <>"},
        {"copy past the end of the source",
         [] {
             MemFile source(4, 0);
             source.write(1, 6, "abcdef");
             // Four bytes are left from position 2, so one element of five runs past the end.
             source.seek(2, SEEK_SET);
             MemFile target(4, 0);
             target.copy_from(source, 5, 1);
         },
         "Tried to seek past END of file\n"},
        {"save without a disk file",
         [] {
             MemFile file(16, 0);
             file.save();
         },
         "Writing <>"},
    });
}

TEST(MemFile, FailedAllocationsNameTheirPlace)
{
    // The argument of fail_allocation picks which coming allocation fails. The constructor makes
    // the list first, then the first block, then that block's node, hence 1, 2 and 3.
    expect_fatal_cases({
        {"list", [] { fail_allocation(1); MemFile file(4, 0); }, "Not enough memory \xAE" "56 memfile\xAF"},
        {"first block", [] { fail_allocation(2); MemFile file(4, 0); }, "Not enough memory \xAE" "58 memfile\xAF"},
        {"first block's node", [] { fail_allocation(3); MemFile file(4, 0); },
         "Not enough memory \xAE" "76 dllist\xAF"},
        {"block added by write",
         [] {
             MemFile file(4, 0);
             file.write(1, 3, "abc");
             fail_allocation(1);
             // This fourth byte fills the block, and the following block is allocated at once,
             // before there is a byte to put in it.
             file.write(1, 1, "d");
         },
         "Not enough memory \xAE" "275 memfile\xAF"},
        {"later block's node",
         [] {
             MemFile file(4, 0);
             // Set after the constructor, so the count starts at the write: the new block is the
             // first allocation and its node the second.
             fail_allocation(2);
             file.write(1, 4, "abcd");
         },
         "Not enough memory \xAE" "88 dllist\xAF"},
        {"block added by copy",
         [] {
             MemFile source(8, 0);
             source.write(1, 8, "abcdefgh");
             MemFile file(4, 0);
             fail_allocation(1);
             file.copy_from(source);
         },
         "Not enough memory \xAE" "349 memfile\xAF"},
    });
    // The pattern leaves the number open and fixes just the message and the place name; the dots
    // match the two marks around them.
    EXPECT_TRUE(ends_fatally_matching(
        [] {
            MemFile file(64, 0);
            fail_allocation(1);
            file.printf("%2000s", "x");
        },
        "Not enough memory .[0-9]+ memfile."));
}

using MemFileOnDisk = InTempDirectory;

std::string random_bytes(std::size_t n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

TEST_F(MemFileOnDisk, LoadAndSaveGiveTheFileBackByteForByte)
{
    struct Case {
        std::uint16_t block_size;
        std::size_t size;
    };
    // The sizes lie around block boundaries: empty, one byte short of a block, exactly one,
    // exactly two, and many blocks with a remainder.
    const Case cases[] = {
        {16384, 0},     {16384, 16383}, {16384, 16384}, {16384, 32768}, {16384, 3 * 1024 * 1024 + 17},
        {7, 6},         {7, 7},         {7, 14},        {7, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes in blocks of " << c.block_size);
        const std::string bytes = random_bytes(c.size, static_cast<std::uint32_t>(c.size));
        write_host_file(path("in.bin"), bytes);
        MemFile in(path("in.bin").c_str(), 0, "rb", c.block_size);
        // The stream is closed once loading is done; from then on the file lives in memory.
        EXPECT_EQ(in.stream, nullptr);
        EXPECT_EQ(in.size, c.size);
        EXPECT_EQ(in.position, 0u);
        EXPECT_EQ(in.block_index, 0u);
        EXPECT_EQ(in.blocks->set_current(nullptr), in.blocks->head());
        EXPECT_EQ(in.blocks->count(), static_cast<std::int32_t>(c.size / c.block_size + 1));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes.
        EXPECT_TRUE(content_of(in) == bytes);

        MemFile out(path("out.bin").c_str(), 0, "wb", c.block_size);
        out.copy_from(in);
        out.save();
        EXPECT_EQ(out.stream, nullptr);
        EXPECT_EQ(out.position, out.size);
        // Saving creates the file under its upper-case name, although it was given as out.bin.
        EXPECT_TRUE(read_host_file(path("OUT.BIN")) == bytes);
    }
}

TEST_F(MemFileOnDisk, TracedLoadWritesOneLinePerChunk)
{
    write_host_file(path("three.txt"), std::string(2 * 16 + 5, 't'));
    const std::string name = path("three.txt");
    // 37 bytes in chunks of 16 are read as 16, 16 and 5, which gives three reading lines between
    // the opening and the closing one.
    ChildResult result = run_in_child([&name] { MemFile file(name.c_str(), 1, "rb", 16); });
    const std::string shown = "<" + upper(name) + ">\n";
    EXPECT_EQ(result.err, "Opening " + shown + "Reading elements " + shown + "Reading elements " + shown
                              + "Reading elements " + shown + "Closing " + shown);
}

TEST_F(MemFileOnDisk, FailuresEndTheProcessNamingTheFile)
{
    const std::string missing = path("nofile.txt");
    const std::string directory_name = path("adir");
    std::filesystem::create_directory(directory_name);
    write_host_file(directory_name + "/inside", "x");
    const std::string loaded = path("loaded.txt");
    write_host_file(loaded, "abc");
    const std::string saved = path("saved.txt");
    expect_fatal_cases({
        {"missing", [&missing] { MemFile file(missing.c_str(), 0, "rb", 16384); },
         "Opening <" + upper(missing) + ">"},
        {"a directory", [&directory_name] { MemFile file(directory_name.c_str(), 0, "rb", 16384); },
         "Opening <" + upper(directory_name) + ">"},
        {"no status",
         [&missing] {
             // The file gets a name without being opened, so load meets the missing file itself
             // and reports the system's error text.
             MemFile file(16, 0);
             file.set_name(missing.c_str());
             file.load();
         },
         std::string(dos_strerror(ENOENT)) + " \xAE" "75 memfile\xAF"},
        {"whole blocks to a full device",
         [] {
             // On /dev/full each write to the device fails. A whole block fails while it is being
             // written, whereas the three bytes of the next case stay buffered and the error
             // appears on closing.
             MemFile file(16384, 0);
             open_on_host(file, "/dev/full", "wb");
             file.write(1, 16384, std::string(16384, 'f').data());
             file.save();
         },
         "Writing </DEV/FULL>"},
        {"a few bytes to a full device",
         [] {
             MemFile file(16384, 0);
             open_on_host(file, "/dev/full", "wb");
             file.write(1, 3, "abc");
             file.save();
         },
         "Closing </DEV/FULL>"},
        {"save of a loaded file",
         [&loaded] {
             // Loading closed the stream, so save has nothing to write to.
             MemFile file(loaded.c_str(), 0, "rb", 16);
             file.save();
         },
         "Writing <" + upper(loaded) + ">"},
        {"second save",
         [&saved] {
             // The first save closes the stream as well, which makes save a one-time call for each
             // opened file.
             MemFile file(saved.c_str(), 0, "wb", 16);
             file.save();
             file.save();
         },
         "Writing <" + upper(saved) + ">"},
        {"load buffer",
         [&loaded] {
             // After the list, the first block and its node.
             fail_allocation(4);
             MemFile file(loaded.c_str(), 0, "rb", 16);
         },
         "Not enough memory \xAE" "79 memfile\xAF"},
        {"save buffer",
         [&saved] {
             MemFile file(saved.c_str(), 0, "wb", 16);
             // Armed after construction, so the allocation that fails is the first one made by
             // save.
             fail_allocation(1);
             file.save();
         },
         "Not enough memory \xAE" "109 memfile\xAF"},
    });
}

} // namespace
