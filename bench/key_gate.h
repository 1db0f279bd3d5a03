// The load helpers' side of the end-to-end benchmark: each waits for a key
// on its terminal before it loads, so that it is timed from a key press to
// its answer as the launcher is, and for another before it ends, so that
// its peak memory can be read while it holds the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

class KeyGate {
public:
    KeyGate() : terminal_(tcgetattr(0, &saved_) == 0)
    {
        if (terminal_) {
            termios raw = saved_;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            tcsetattr(0, TCSANOW, &raw);
        }
        std::printf("ready\n");
        std::fflush(stdout);
    }
    ~KeyGate()
    {
        if (terminal_) {
            tcsetattr(0, TCSANOW, &saved_);
        }
    }
    KeyGate(const KeyGate&) = delete;
    KeyGate& operator=(const KeyGate&) = delete;

    // False when the terminal is gone.
    static bool wait()
    {
        char key;
        return read(0, &key, 1) == 1;
    }

    // The file named on the command line, opened once the key came: its
    // descriptor, and its size in size. A failure ends the helper with
    // status 1, once it said what failed and gave the terminal back.
    int open_file(int argc, char** argv, std::size_t& size)
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
            fail();
        }
        if (!wait()) {
            fail();
        }
        int fd = open(argv[1], O_RDONLY);
        struct stat status {};
        if (fd < 0 || fstat(fd, &status) != 0) {
            std::perror(argv[1]);
            fail();
        }
        size = static_cast<std::size_t>(status.st_size);
        return fd;
    }

    // The answer the benchmark waits for, then the key that ends the helper.
    static bool answer(std::size_t lines)
    {
        std::printf("indexed %zu lines\n", lines);
        std::fflush(stdout);
        return wait();
    }

private:
    [[noreturn]] void fail()
    {
        if (terminal_) {
            tcsetattr(0, TCSANOW, &saved_);
        }
        std::exit(1);
    }

    termios saved_{};
    bool terminal_;
};
