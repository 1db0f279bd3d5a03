// The least that a program which loads a text file whole has to do: read
// it into memory, find every line end and keep where each line starts. The
// end-to-end benchmark times it beside the launcher as the machine's limit.
// It waits for a key on its terminal first, so that both are timed from a
// key press to their answer, and for another before it ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    termios saved{};
    bool terminal = tcgetattr(0, &saved) == 0;
    if (terminal) {
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        tcsetattr(0, TCSANOW, &raw);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char key;
    if (read(0, &key, 1) != 1) {
        return 1;
    }

    int fd = open(argv[1], O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    auto size = static_cast<std::size_t>(status.st_size);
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
    std::printf("indexed %zu lines\n", starts.size());
    std::fflush(stdout);
    // Held until the next key, so that its peak memory can be read.
    if (read(0, &key, 1) != 1) {
        return 1;
    }
    if (terminal) {
        tcsetattr(0, TCSANOW, &saved);
    }
    std::free(data);
    return 0;
}
