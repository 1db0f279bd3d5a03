#include "file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "diagnostics.h"
#include "dos.h"
#include "formatted_text.h"

namespace {

void trace_line(const File& file, const char* format)
{
    if (file.trace) {
        std::fprintf(stderr, format, file.name);
    }
}

} // namespace

File::File(std::uint8_t trace_) : stream(nullptr), name(), status(), trace(trace_) {}

File::File(const char* name_, std::uint8_t trace_, const char* mode) : File(trace_)
{
    open(name_, mode);
}

File::~File() { close(); }

void File::open(const char* name_, const char* mode)
{
    if (name_ == nullptr) {
        return;
    }
    // A name too long for the field is refused as unopenable: opening its
    // cut copy could reach a different file.
    bool fits = std::strlen(name_) < sizeof name;
    set_name(name_);
    trace_line(*this, "Opening <%s>\n");
    stream = fits ? dos_fopen(name, mode) : nullptr;
    if (stream == nullptr) {
        fatal_error("Opening <%s>", name);
    }
}

void File::set_name(const char* name_)
{
    std::size_t length = strnlen(name_, sizeof name - 1);
    std::memcpy(name, name_, length);
    name[length] = '\0';
    for (std::size_t i = 0; i < length; ++i) {
        if (name[i] >= 'a' && name[i] <= 'z') {
            name[i] = static_cast<char>(name[i] - 'a' + 'A');
        }
    }
}

void File::close()
{
    if (stream == nullptr) {
        return;
    }
    trace_line(*this, "Closing <%s>\n");
    // A failed flush counts as a failed close: the C library drops the
    // buffered bytes then, and fclose would still succeed.
    bool flushed = std::fflush(stream) == 0;
    bool closed = std::fclose(stream) == 0;
    // Forgotten before reporting, so nothing run at exit closes it again.
    stream = nullptr;
    if (!flushed || !closed) {
        fatal_error("Closing <%s>", name);
    }
}

void File::read_line(int max, char* buffer)
{
    buffer[0] = '\0';
    trace_line(*this, "Reading a string <%s>\n");
    if (std::fgets(buffer, max, stream) == nullptr && buffer[0] != '\0') {
        fatal_error("Reading <%s>", name);
    }
}

void File::read(std::uint32_t element_size, std::uint32_t count, void* buffer)
{
    trace_line(*this, "Reading elements <%s>\n");
    if (std::fread(buffer, element_size, count, stream) < count) {
        fatal_error("Reading <%s>", name);
    }
}

void File::write(std::uint32_t element_size, std::uint32_t count, const void* buffer)
{
    trace_line(*this, "Writing elements <%s>\n");
    if (std::fwrite(buffer, element_size, count, stream) < count) {
        fatal_error("Writing <%s>", name);
    }
}

void File::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormattedText formatted(__LINE__, "file", format, args);
    va_end(args);
    trace_line(*this, "Writing elements <%s>\n");
    // An empty text is nothing to write, not a failed write.
    if (formatted.text == nullptr
        || (formatted.length != 0 && std::fwrite(formatted.text, formatted.length, 1, stream) != 1)) {
        fatal_error("Writing <%s>", name);
    }
}

std::uint32_t File::seek(std::int32_t offset, int origin)
{
    if (std::fseek(stream, offset, origin) != 0) {
        fatal_error("Seeking <%s>", name);
    }
    return tell();
}

std::uint32_t File::tell()
{
    long position = std::ftell(stream);
    if (position == -1) {
        fatal_error("%s \xAE%d %s\xAF", dos_strerror(errno), 185, "file");
    }
    return static_cast<std::uint32_t>(position);
}

bool File::eof()
{
    // ungetc of EOF does nothing, so the indicator set by a failed read stays.
    std::ungetc(std::fgetc(stream), stream);
    return std::feof(stream) != 0;
}

struct stat* File::stat(const char* path)
{
    if (dos_stat(path == nullptr ? name : path, &status) == -1) {
        return nullptr;
    }
    return &status;
}

bool File::exists(const char* path)
{
    std::FILE* probe = dos_fopen(path, "r");
    if (probe == nullptr) {
        return false;
    }
    std::fclose(probe);
    return true;
}
