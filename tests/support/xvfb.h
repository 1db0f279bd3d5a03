// An X server of a test's own: Xvfb on a display number it picks itself
// (-displayfd), with one screen of the size given, kept as it is while it
// runs, ended with the object.
// Empty when Xvfb (Debian package xvfb) is not installed or did not start.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class Xvfb {
public:
    explicit Xvfb(const std::string& screen, const std::vector<std::string>& options = {})
    {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        // Without -noreset the server starts afresh whenever its last client
        // goes, and refuses connections meanwhile: a DOSBox starting just
        // as a probe of the test's (xdotool) ends cannot open the display.
        std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                          "-nolisten", "tcp",       "-noreset"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[1], 3);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(ends[1]);
        char digits[16] = {};
        std::size_t got = 0;
        while (pid_ > 0 && got < sizeof digits - 1) {
            ssize_t count = read(ends[0], digits + got, 1);
            if (count <= 0 || digits[got] == '\n') {
                break;
            }
            ++got;
        }
        close(ends[0]);
        if (got > 0) {
            display_ = ":" + std::string(digits, got);
        }
    }
    ~Xvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":n", or empty when there is no server.
    const std::string& display() const { return display_; }

    // Why a test that types into DOSBox's window on this server cannot run
    // here; empty when it can.
    std::string why_no_keys() const
    {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
            return "xdotool is not installed (Debian package xdotool)";
        }
        return display_.empty() ? "Xvfb did not start (Debian package xvfb)" : "";
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};
