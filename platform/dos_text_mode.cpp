// DOS's text mode for reading: carriage returns are dropped and a byte 0x1A
// ends the data. Positions count the bytes delivered, so a position from
// ftell is one that fseek goes back to.
#include <cerrno>
#include <cstdio>
#include <new>

#include "dos_files.h"

namespace dos_files {

namespace {

struct TextReader {
    std::FILE* raw;
    off64_t position = 0;
    bool ended = false;
};

// Delivers up to size translated bytes (none when buffer is null).
ssize_t deliver(TextReader& reader, char* buffer, std::size_t size)
{
    std::size_t count = 0;
    while (count < size && !reader.ended) {
        int byte = std::getc(reader.raw);
        if (byte == EOF) {
            if (std::ferror(reader.raw) && count == 0) {
                return -1;
            }
            break;
        }
        if (byte == 0x1A) {
            reader.ended = true;
        } else if (byte != '\r') {
            if (buffer != nullptr) {
                buffer[count] = static_cast<char>(byte);
            }
            ++count;
        }
    }
    reader.position += static_cast<off64_t>(count);
    return static_cast<ssize_t>(count);
}

ssize_t text_read(void* cookie, char* buffer, std::size_t size)
{
    return deliver(*static_cast<TextReader*>(cookie), buffer, size);
}

// The translated stream can only be walked: a seek reads its way there,
// from the start when it goes back.
int text_seek(void* cookie, off64_t* offset, int whence)
{
    TextReader& reader = *static_cast<TextReader*>(cookie);
    off64_t base = reader.position;
    if (whence == SEEK_SET || whence == SEEK_END) {
        if (std::fseek(reader.raw, 0, SEEK_SET) != 0) {
            return -1;
        }
        reader.position = 0;
        reader.ended = false;
        base = 0;
    }
    if (whence == SEEK_END) {
        while (deliver(reader, nullptr, 4096) > 0) {
        }
        base = reader.position;
    }
    off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (target < reader.position) {
        *offset = target;
        return text_seek(cookie, offset, SEEK_SET);
    }
    while (reader.position < target && deliver(reader, nullptr, static_cast<std::size_t>(target - reader.position)) > 0) {
    }
    reader.position = target;
    *offset = target;
    return 0;
}

int text_close(void* cookie)
{
    TextReader* reader = static_cast<TextReader*>(cookie);
    int result = std::fclose(reader->raw);
    delete reader;
    return result;
}

} // namespace

std::FILE* open_text_reader(std::FILE* raw)
{
    TextReader* reader = new (std::nothrow) TextReader{raw};
    if (reader == nullptr) {
        std::fclose(raw);
        errno = ENOMEM;
        return nullptr;
    }
    std::FILE* stream = fopencookie(reader, "r", {text_read, nullptr, text_seek, text_close});
    if (stream == nullptr) {
        int error = errno;
        text_close(reader);
        errno = error;
    }
    return stream;
}

} // namespace dos_files
