#include "memfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstring>
#include <new>

#include "diagnostics.h"
#include "dos.h"
#include "formatted_text.h"

namespace {

char* current_block(MemFile& file) { return static_cast<char*>(file.blocks->data(nullptr)); }

// The current block is always the one that holds the position (seek keeps
// them together), so no division is needed to find the offset.
std::uint32_t block_offset(const MemFile& file) { return file.position - file.block_index * file.block_size; }

// Bytes from the position to the end of the current block.
std::uint32_t block_room(const MemFile& file) { return file.block_size - block_offset(file); }

// Copies n bytes, never more than block_room, to the position and moves past
// them. Filling the last block opens the next one, so that the position
// always has a block to stand in; line is the fixed number its failure
// message names, that of the write or the copy that opened it.
void store_chunk(MemFile& file, const char* source, std::uint32_t n, std::uint32_t line)
{
    std::uint32_t offset = block_offset(file);
    std::memcpy(current_block(file) + offset, source, n);
    if (file.blocks->at_tail()) {
        if (n == file.block_size - offset) {
            file.size += file.block_size - file.tail_fill;
            char* block = new (std::nothrow) char[file.block_size];
            check_alloc(block, line, "memfile");
            file.blocks->append(block);
            file.tail_fill = 0;
        } else if (offset + n > file.tail_fill) {
            file.size += offset + n - file.tail_fill;
            file.tail_fill = static_cast<std::uint16_t>(offset + n);
        }
    }
    file.seek(static_cast<std::int32_t>(n), SEEK_CUR);
}

std::uint64_t byte_count(std::uint32_t element_size, std::uint32_t count)
{
    return std::uint64_t{element_size} * count;
}

std::uint32_t smallest(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    return static_cast<std::uint32_t>(std::min({a, b, c}));
}

} // namespace

MemFile::MemFile(std::uint16_t block_size_, std::uint8_t trace_) : File(trace_), blocks(nullptr)
{
    init_blocks(block_size_);
}

MemFile::MemFile(const char* name_, std::uint8_t trace_, const char* mode, std::uint16_t block_size_)
    : File(name_, trace_, mode), blocks(nullptr)
{
    init_blocks(block_size_);
    if (mode[0] == 'r') {
        load();
    }
}

MemFile::~MemFile() { delete blocks; }

void MemFile::init_blocks(std::uint16_t block_size_)
{
    if (block_size_ == 0) {
        fatal_error("Block size of zero <%s>", name);
    }
    block_index = 0;
    block_size = block_size_;
    tail_fill = 0;
    position = 0;
    size = 0;
    blocks = new (std::nothrow) DLList(1);
    check_alloc(blocks, 56, "memfile");
    char* block = new (std::nothrow) char[block_size];
    check_alloc(block, 58, "memfile");
    blocks->append(block);
}

void MemFile::load()
{
    if (File::stat(nullptr) == nullptr) {
        fatal_error("%s \xAE%d %s\xAF", dos_strerror(errno), 75, "memfile");
    }
    char* transfer = new (std::nothrow) char[block_size];
    check_alloc(transfer, 79, "memfile");
    // The content is counted in 32 bits: a larger file cannot be held, and
    // fails as the block beyond that count would.
    auto remaining = static_cast<std::uint64_t>(status.st_size);
    if (remaining > UINT32_MAX) {
        check_alloc(nullptr, 275, "memfile");
    }
    while (remaining != 0) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, block_size));
        File::read(n, 1, transfer);
        remaining -= n;
        write(n, 1, transfer);
    }
    File::close();
    delete[] transfer;
    seek(0, SEEK_SET);
}

void MemFile::save()
{
    // Only a file opened for writing and not saved yet still has its stream.
    if (stream == nullptr) {
        fatal_error("Writing <%s>", name);
    }
    seek(0, SEEK_SET);
    char* transfer = new (std::nothrow) char[block_size];
    check_alloc(transfer, 109, "memfile");
    std::uint32_t remaining = size;
    while (remaining != 0) {
        std::uint32_t n = std::min<std::uint32_t>(remaining, block_size);
        read(n, 1, transfer);
        remaining -= n;
        File::write(n, 1, transfer);
    }
    File::close();
    delete[] transfer;
}

bool MemFile::at_end() { return position == size; }

void MemFile::read_line(std::uint32_t max, char* buffer)
{
    if (max == 0) {
        fatal_error("Read string size of zero \xAE%d %s\xAF", 136, "memfile");
    }
    std::uint32_t room = max - 1;
    char* out = buffer;
    for (;;) {
        const char* chunk = current_block(*this) + block_offset(*this);
        std::uint32_t n = smallest(block_room(*this), room, size - position);
        const void* line_feed = std::memchr(chunk, '\n', n);
        if (line_feed != nullptr) {
            n = static_cast<std::uint32_t>(static_cast<const char*>(line_feed) - chunk) + 1;
        }
        seek(static_cast<std::int32_t>(n), SEEK_CUR);
        std::memcpy(out, chunk, n);
        out += n;
        room -= n;
        if (line_feed != nullptr || room == 0 || at_end()) {
            break;
        }
    }
    *out = '\0';
}

void MemFile::read(std::uint32_t element_size, std::uint32_t count, void* buffer)
{
    auto* out = static_cast<char*>(buffer);
    std::uint64_t total = byte_count(element_size, count);
    while (total != 0 && !at_end()) {
        std::uint32_t n = smallest(block_room(*this), total, size - position);
        std::memcpy(out, current_block(*this) + block_offset(*this), n);
        seek(static_cast<std::int32_t>(n), SEEK_CUR);
        out += n;
        total -= n;
    }
}

void MemFile::write(std::uint32_t element_size, std::uint32_t count, const void* buffer)
{
    const auto* in = static_cast<const char*>(buffer);
    std::uint64_t total = byte_count(element_size, count);
    while (total != 0) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(block_room(*this), total));
        store_chunk(*this, in, n, 275);
        in += n;
        total -= n;
    }
}

void MemFile::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormattedText formatted(__LINE__, "memfile", format, args);
    va_end(args);
    if (formatted.text == nullptr) {
        fatal_error("Writing <%s>", name);
    }
    write(formatted.length, 1, formatted.text);
}

void MemFile::copy_from(MemFile& source)
{
    source.seek(0, SEEK_SET);
    copy_from(source, source.size, 1);
}

void MemFile::copy_from(MemFile& source, std::uint32_t element_size, std::uint32_t count)
{
    std::uint64_t total = byte_count(element_size, count);
    while (total != 0) {
        std::uint32_t n = smallest(block_room(*this), total, block_room(source));
        store_chunk(*this, current_block(source) + block_offset(source), n, 349);
        source.seek(static_cast<std::int32_t>(n), SEEK_CUR);
        total -= n;
    }
}

std::uint32_t MemFile::seek(std::int32_t offset, std::uint8_t origin)
{
    auto step = static_cast<std::uint32_t>(offset);
    std::uint32_t tried = 0;
    switch (origin) {
    case SEEK_SET:
        tried = step;
        break;
    case SEEK_CUR:
        tried = position + step;
        break;
    case SEEK_END:
        // Counts back from the end of the content; past the start it wraps
        // to a negative position and is refused as such.
        tried = size - step;
        break;
    default:
        fatal_error("UNKNOWN origin");
    }
    if (tried > size) {
        fatal_error("%s%s%s", "Tried to seek past ",
                    static_cast<std::int32_t>(tried) > 0 ? "END" : "START", " of file\n");
    }
    position = tried;
    // Most moves stay in the current block, and need no division to say so.
    std::uint32_t block_start = block_index * block_size;
    if (position < block_start || position - block_start >= block_size) {
        select_block(position / block_size);
    }
    return position;
}

void MemFile::select_block(std::uint32_t index)
{
    // The steps' results are ignored on purpose: right after the last block
    // filled up, append has already moved the cursor onto the new block, and
    // only the index still has to catch up.
    while (block_index != index) {
        if (index < block_index) {
            blocks->prev();
            --block_index;
        } else {
            blocks->next();
            ++block_index;
        }
    }
}
