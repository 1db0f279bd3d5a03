/*
 * Keeps DOSBox's output in a file and cuts from it the few lines worth adding to an error message.
 * A caller opens the log, notes end() before a run, lets the run write through fd(), and then
 * takes since() from the noted offset, so that earlier runs in the same file stay out of it. That
 * text goes to last_lines, which drops the chatter matched by says_nothing and keeps what is left
 * at the end.
 */
#include "dosbox_log.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

#include "descriptors.h"
#include "message.h"
#include "text.h"
#include "user_directories.h"

namespace play {

namespace {

constexpr std::size_t LINES_SHOWN = 6;
constexpr std::size_t TAIL_BYTES = 16 * 1024;  // more than the lines shown

// The lines of a run that went well: the whole line, or its start.
struct Chatter {
    std::string_view text;
    bool whole;
};
constexpr Chatter CHATTER[] = {
    {"DOSBox version ", false},
    {"Copyright 2002-", false},
    {"---", true},
    {"CONFIG:Loading primary settings from config file ", false},
    {"CONFIG:Loading additional settings from config file ", false},
    {"Your fullscreen resolution can NOT be determined, it's assumed to be ", false},
    {"Please edit the configuration file if this value is wrong.", true},
    {"MIXER:Can't open audio: ", false},
    {"MIXER:No Sound Mode Selected.", true},
    {"ALSA:Can't open sequencer", true},
    {"ALSA lib ", false},
    {"MIDI:Opened device:", false},
    {"SHELL:Redirect output to NUL", true},
};

} // namespace

bool says_nothing(std::string_view line)
{
    return std::any_of(std::begin(CHATTER), std::end(CHATTER), [&](const Chatter& chatter) {
        return chatter.whole ? line == chatter.text : line.starts_with(chatter.text);
    });
}

DosboxLog::~DosboxLog()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

Result<> DosboxLog::open()
{
    // A second call must not reach open_at: O_TRUNC there would empty the lines of the earlier
    // runs.
    if (fd_ >= 0) {
        return {};
    }
    Result<std::string> directory = brumvel_directory(state_home());
    if (!directory) {
        return Failure{FAILED, Message("no place for DOSBox's log: ", directory.failure().message)};
    }
    return open_at(*directory + "/dosbox.log");
}

Result<> DosboxLog::open_at(const std::string& path)
{
    path_ = path;
    // O_APPEND puts every write at the end of the file, wherever the lseek in end() has left the
    // shared offset.
    fd_ = handover::above_standard_streams(
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd_ < 0) {
        return Failure{FAILED, Message("cannot write DOSBox's log ", path_, ": ", cause(errno))};
    }
    return {};
}

long long DosboxLog::end() const { return fd_ < 0 ? 0 : lseek(fd_, 0, SEEK_END); }

std::string DosboxLog::since(long long offset) const
{
    std::string text;
    char block[4096];
    ssize_t count;
    // pread takes its own offset and leaves the descriptor's alone. Without a log, or once a read
    // fails, the text got so far is returned.
    while (fd_ >= 0 && (count = pread(fd_, block, sizeof block, offset)) > 0) {
        text.append(block, static_cast<std::size_t>(count));
        offset += count;
    }
    return text;
}

Message last_lines(std::string_view output, const std::string& kept_in)
{
    // Output of 20000 bytes is read from byte 3616 on, shorter output from 0. The first line of a
    // cut tail may be only the end of one.
    std::vector<std::string> lines = lines_of(output.substr(output.size() - std::min<std::size_t>(output.size(), TAIL_BYTES)));
    std::erase_if(lines, [](const std::string& line) {
        std::string text = trimmed(line);
        return text.empty() || says_nothing(text);
    });
    // Of ten lines left the first four go; of three, none.
    lines.erase(lines.begin(), lines.end() - static_cast<long>(std::min(LINES_SHOWN, lines.size())));
    Message shown = kept_in.empty() ? Message("\nDOSBox's last lines:") : Message("\nDOSBox's last lines, from ", kept_in, ":");
    for (const std::string& line : lines) {
        shown += Message("\n  ", trimmed(line));
    }
    return shown;
}

} // namespace play
