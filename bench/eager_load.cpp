// The least that a program which loads a text file whole has to do: read
// it into memory, find every line end and keep where each line starts. The
// end-to-end benchmark times it beside the launcher as the machine's limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "key_gate.h"

int main(int argc, char** argv)
{
    KeyGate gate;
    std::size_t size = 0;
    int fd = gate.open_file(argc, argv, size);
    auto* data = static_cast<char*>(std::malloc(size + 1));
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, data + got, size - got);
        if (n <= 0) {
            std::perror(argv[1]);
            return 1;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);

    std::vector<std::uint32_t> starts{0};
    const char* end = data + size;
    for (const char* p = data; p < end;) {
        const auto* line_feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (line_feed == nullptr) {
            break;
        }
        p = line_feed + 1;
        if (p < end) {
            starts.push_back(static_cast<std::uint32_t>(p - data));
        }
    }
    bool answered = KeyGate::answer(starts.size());
    std::free(data);
    return answered ? 0 : 1;
}
