// MemFile against a plain byte string: arbitrary content, block sizes and
// operations, with the position, the content and the block invariants
// compared after every step. Operations that end the process by design
// (seeks outside the content, a zero line maximum, a copy past the end of
// its source) are never issued; any other fatal error is a finding, since
// libFuzzer reports an exit from the target.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "in_directory.h"
#include "memfile.h"

namespace {

// Copies stop growing a file past this, so that doubling by copy_from
// cannot make one input take seconds with one-byte blocks.
constexpr std::size_t MAX_CONTENT = 1 << 14;

struct Model {
    std::string content;
    std::uint32_t position = 0;
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "memfile_fuzz: %s\n", what);
    __builtin_trap();
}

void expect(bool holds, const char* what)
{
    if (!holds) {
        fail(what);
    }
}

// Everything the class promises about its fields, and the byte at the
// position read through the current node, which shows that the list's
// cursor follows the position.
void check(MemFile& file, const Model& model)
{
    expect(file.size == model.content.size(), "size");
    expect(file.position == model.position, "position");
    expect(file.at_end() == (model.position == model.content.size()), "at_end");
    expect(file.block_index == file.position / file.block_size, "block_index");
    expect(file.tail_fill == file.size % file.block_size, "tail_fill");
    expect(static_cast<std::uint32_t>(file.blocks->count()) == file.size / file.block_size + 1, "block count");
    if (!file.at_end()) {
        const char* block = static_cast<const char*>(file.blocks->data(nullptr));
        expect(block[file.position % file.block_size] == model.content[file.position], "the byte at the position");
    }
}

// Every block's bytes against the model, walking the list itself so that
// checking moves nothing.
void check_content(MemFile& file, const Model& model)
{
    std::uint32_t index = 0;
    for (DLNode* node = file.blocks->head(); node != nullptr; node = node->next, ++index) {
        std::size_t start = std::size_t{index} * file.block_size;
        std::size_t length = std::min<std::size_t>(file.block_size, model.content.size() - start);
        expect(std::memcmp(node->data, model.content.data() + start, length) == 0, "content");
        if (node == file.blocks->set_current(nullptr)) {
            expect(index == file.block_index, "the current node is not the block at the position");
        }
    }
}

std::uint16_t block_size(FuzzedDataProvider& input)
{
    // Mostly small blocks, where every operation crosses boundaries; now
    // and then any size the class accepts.
    return input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uint16_t>(1, 17)
                               : input.ConsumeIntegralInRange<std::uint16_t>(1, 65535);
}

// An element size and count whose product stays below limit, both at least
// 0, so that zero-sized and zero-count calls come up too.
std::pair<std::uint32_t, std::uint32_t> shape(FuzzedDataProvider& input, std::uint32_t limit)
{
    std::uint32_t element = input.ConsumeIntegralInRange<std::uint32_t>(0, limit);
    std::uint32_t count = element == 0 ? input.ConsumeIntegral<std::uint32_t>()
                                       : input.ConsumeIntegralInRange<std::uint32_t>(0, limit / element);
    return {element, count};
}

void read_line(FuzzedDataProvider& input, MemFile& file, Model& model)
{
    std::uint32_t max = input.ConsumeIntegralInRange<std::uint32_t>(1, 300);
    std::vector<char> buffer(max + 1, '\x55');
    file.read_line(max, buffer.data());

    std::size_t room = max - 1;
    std::size_t rest = model.content.size() - model.position;
    std::size_t take = std::min(room, rest);
    std::size_t line_feed = model.content.find('\n', model.position);
    if (line_feed != std::string::npos && line_feed - model.position < take) {
        take = line_feed - model.position + 1;
    }
    expect(std::memcmp(buffer.data(), model.content.data() + model.position, take) == 0, "read_line bytes");
    expect(buffer[take] == '\0', "read_line terminator");
    expect(buffer[max] == '\x55', "read_line wrote past its maximum");
    model.position += static_cast<std::uint32_t>(take);
}

void read(FuzzedDataProvider& input, MemFile& file, Model& model)
{
    auto [element, count] = shape(input, 4096);
    std::uint64_t total = std::uint64_t{element} * count;
    std::size_t take = std::min<std::uint64_t>(total, model.content.size() - model.position);
    // Sized for what the class may copy, plus a guard that must stay.
    std::vector<char> buffer(take + 16, '\x55');
    file.read(element, count, buffer.data());
    expect(std::memcmp(buffer.data(), model.content.data() + model.position, take) == 0, "read bytes");
    for (std::size_t i = take; i < buffer.size(); ++i) {
        expect(buffer[i] == '\x55', "read touched bytes it did not copy");
    }
    model.position += static_cast<std::uint32_t>(take);
}

void store(Model& model, const char* bytes, std::size_t n)
{
    std::size_t overlap = std::min(n, model.content.size() - model.position);
    model.content.replace(model.position, overlap, bytes, n);
    model.position += static_cast<std::uint32_t>(n);
}

void write(FuzzedDataProvider& input, MemFile& file, Model& model)
{
    std::string bytes = input.ConsumeRandomLengthString(600);
    if (bytes.empty()) {
        file.write(0, input.ConsumeIntegral<std::uint32_t>(), "");
        return;
    }
    // The same bytes as one element, or as equal elements that divide them.
    std::uint32_t element = input.ConsumeBool() ? static_cast<std::uint32_t>(bytes.size()) : 1;
    file.write(element, static_cast<std::uint32_t>(bytes.size()) / element, bytes.data());
    store(model, bytes.data(), bytes.size());
}

void seek(FuzzedDataProvider& input, MemFile& file, Model& model)
{
    auto size = static_cast<std::uint32_t>(model.content.size());
    std::uint32_t target = input.ConsumeIntegralInRange<std::uint32_t>(0, size);
    std::uint8_t origin = input.ConsumeIntegralInRange<std::uint8_t>(0, 2);
    std::uint32_t offset = origin == SEEK_SET ? target
                         : origin == SEEK_CUR ? target - model.position
                                              : size - target;
    std::uint32_t result = file.seek(static_cast<std::int32_t>(offset), origin);
    expect(result == target, "seek result");
    model.position = target;
}

void copy_from(FuzzedDataProvider& input, MemFile& file, Model& model, MemFile& source, Model& source_model)
{
    if (input.ConsumeBool()) {
        if (model.content.size() + source_model.content.size() > MAX_CONTENT) {
            return;
        }
        file.copy_from(source);
        store(model, source_model.content.data(), source_model.content.size());
        source_model.position = static_cast<std::uint32_t>(source_model.content.size());
        return;
    }
    auto [element, count] = shape(input, static_cast<std::uint32_t>(source_model.content.size() -
                                                                     source_model.position));
    std::uint64_t total = std::uint64_t{element} * count;
    if (model.content.size() + total > MAX_CONTENT) {
        return;
    }
    file.copy_from(source, element, count);
    store(model, source_model.content.data() + source_model.position, total);
    source_model.position += static_cast<std::uint32_t>(total);
}

// The content arrives through the named constructor, so that loading is
// fuzzed too: the first bytes of the input become the file on disk.
void write_content(const std::string& content)
{
    std::FILE* out = std::fopen("content.bin", "wb");
    if (out == nullptr || std::fwrite(content.data(), 1, content.size(), out) != content.size() ||
        std::fclose(out) != 0) {
        fail("cannot write the content");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InDirectory scratch(scratch_directory("memfile-fuzz"));
    FuzzedDataProvider input(data, size);
    Model models[2];
    models[0].content = input.ConsumeRandomLengthString(4096);
    write_content(models[0].content);
    MemFile loaded("content.bin", 0, "rb", block_size(input));
    MemFile memory_only(block_size(input), 0);
    MemFile* files[2] = {&loaded, &memory_only};
    check(loaded, models[0]);
    check(memory_only, models[1]);

    while (input.remaining_bytes() > 0) {
        int which = input.ConsumeIntegralInRange(0, 1);
        MemFile& file = *files[which];
        Model& model = models[which];
        switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0:
            read_line(input, file, model);
            break;
        case 1:
            read(input, file, model);
            break;
        case 2:
            write(input, file, model);
            break;
        case 3:
            seek(input, file, model);
            break;
        default:
            copy_from(input, file, model, *files[1 - which], models[1 - which]);
            break;
        }
        check(loaded, models[0]);
        check(memory_only, models[1]);
    }
    check_content(loaded, models[0]);
    check_content(memory_only, models[1]);
    return 0;
}
