// brumvel-play: the way to play. Runs the launcher in the game's
// distribution directory and does what the user chose there, as the
// game's DOS batch file did; the game runs in DOSBox, or in Wine when the
// settings say so (choices.h).
#include <cstdio>
#include <getopt.h>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "choices.h"
#include "ending_signals.h"
#include "game_list.h"
#include "launcher_status.h"
#include "process.h"
#include "result.h"
#include "session.h"

namespace {

using namespace play;

const char* const USAGE_TEXT = "usage: brumvel-play [DIRECTORY | IMAGE]\n"
                               "       brumvel-play --list | --remove DIRECTORY | --remove IMAGE\n"
                               "Shows the game's menu, then installs or plays the game in DOSBox or Wine.\n"
                               "DIRECTORY is the game's distribution directory (the CD); the current one\n"
                               "when left out. IMAGE, a cue sheet or an ISO 9660 image, is the CD itself.\n"
                               "--list shows the installed games, --remove removes one.\n"
                               "See brumvel-play(1).\n";

// What parse hands to main. An empty directory means that none was given, which parse guarantees
// by refusing an empty name.
struct CommandLine {
    enum class Asked { play, help, version, list, remove } asked = Asked::play;
    std::string directory;
};

// The arguments as every command of the system takes them: options first,
// each long one also by a unique abbreviation.
Result<CommandLine> parse(int argc, char** argv)
{
    static const option options[] = {{"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {"list", no_argument, nullptr, 'l'},
                                     {"remove", required_argument, nullptr, 'r'},
                                     {nullptr, 0, nullptr, 0}};
    // getopt prints nothing itself; the default case below words the faults as a Failure, which
    // main tells.
    opterr = 0;
    CommandLine line;
    // The leading "+" stops at the first word that is no option, so an option after the directory
    // counts as a surplus argument and is refused below.
    for (int option; (option = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        switch (option) {
        // Help and version return at once, so the arguments after them are not looked at; a fault
        // before them is still reported.
        case 'h': line.asked = CommandLine::Asked::help; return line;
        case 'V': line.asked = CommandLine::Asked::version; return line;
        // Parsing goes on, so of --list and --remove the last one given decides.
        case 'l': line.asked = CommandLine::Asked::list; break;
        case 'r':
            line.asked = CommandLine::Asked::remove;
            line.directory = optarg;
            break;
        default: {
            // A long option's fault is in the word just passed; a short
            // one's is optopt, wherever it stood in a cluster.
            std::string_view word = argv[optind - 1];
            if (!word.starts_with("--")) {
                return Failure{USAGE, Message("unknown option -", static_cast<char>(optopt))};
            }
            // getopt_long leaves optopt at 0 for a name it does not know and sets it to the
            // option's value for a known one misused. So "--help=x" ends here, and the message
            // names "--help" without the value.
            if (std::size_t equals = word.find('='); optopt != 0 && equals != std::string_view::npos) {
                return Failure{USAGE, Message("the option ", word.substr(0, equals), " takes no argument")};
            }
            if (optopt != 0) {
                return Failure{USAGE, Message("the option ", word, " needs a directory")};
            }
            return Failure{USAGE, Message("unknown option ", word)};
        }
        }
    }
    // The directory of --remove was already taken as its argument, so a word left over here
    // belongs to nothing.
    if (line.asked != CommandLine::Asked::play && optind < argc) {
        return Failure{USAGE, Message("no directory after --list or --remove, not ", argv[optind])};
    }
    if (optind < argc) {
        line.directory = argv[optind];
    }
    if (optind + 1 < argc) {
        return Failure{USAGE, Message("one directory or image only, not also ", argv[optind + 1])};
    }
    // An empty word, as an unset shell variable in quotes gives, would otherwise look the same as
    // no argument and stand for the current directory. The first test catches it as a plain
    // argument, the second as the value of --remove.
    if (line.directory.empty() && (optind < argc || line.asked == CommandLine::Asked::remove)) {
        return Failure{USAGE, Message("the directory is an empty name")};
    }
    return line;
}

// The loop over the launcher's answers.
Result<int> play_game(Session& session)
{
    // One launcher run for each pass. Only a finished installation leads to another pass; the
    // other answers and any failure return.
    for (;;) {
        Result<int> status = run_launcher(session);
        if (!status) {
            return status;
        }
        switch (*status) {
        case handover::LAUNCHER_EXITED:
        case handover::LAUNCHER_FAILED:  // its message stays on the screen
            return status;
        case handover::LAUNCHER_INSTALL_AND_PLAY:
            // A failed installation ends the command with its own failure instead of showing the
            // menu again.
            if (Result<> installed = install(session); !installed) {
                return installed.failure();
            }
            break;  // the launcher again: it finds the record and answers LAUNCHER_INSTALLED
        case handover::LAUNCHER_PLAY_NO_SOUND:
            return play_without_sound(session);
        case handover::LAUNCHER_INSTALLED:
            return play_installed(session);
        default:
            // The unknown status is also kept as the command's exit status.
            return Failure{*status, Message("the launcher ended with unknown status ", *status)};
        }
    }
}

Result<int> play_directory(const std::string& directory)
{
    // The session is a local of this function, so it lives through play_game and is destroyed
    // before main looks at pending signals.
    Result<Session> session = start_session(directory);
    if (!session) {
        return session.failure();
    }
    return play_game(*session);
}

// --list and --remove.
Result<int> manage(const CommandLine& line)
{
    // The directory matters to --remove alone, and parse has made sure that it is not empty there.
    Result<> done = line.asked == CommandLine::Asked::list ? list_games() : remove_game_at(line.directory);
    if (!done) {
        return done.failure();
    }
    return 0;
}

// The status to end with, the failure told.
int ended(const Result<int>& status)
{
    if (status) {
        return *status;
    }
    const Failure& failure = status.failure();
    // An empty message marks a failure that stands for a signal: its status is BY_SIGNAL plus the
    // signal's number, and the subtraction gives that number back.
    if (failure.message.empty()) {
        handover::end_by_signal(failure.status - BY_SIGNAL);
    }
    tell(failure.message);
    return failure.status;
}

int written(std::FILE* stream, const char* text)
{
    // The text may still sit in the buffer after fputs, so a write error such as a full disk may
    // show only at the flush. Flushing here lets it reach the exit status.
    std::fputs(text, stream);
    return std::fflush(stream) == 0 ? 0 : FAILED;
}

} // namespace

int main(int argc, char** argv)
{
    Result<CommandLine> line = parse(argc, argv);
    if (!line) {
        tell(line.failure().message);
        std::fputs(USAGE_TEXT, stderr);
        return USAGE;
    }
    // Help and version are answered before signals are taken and without a session; the other
    // three go on below.
    switch (line->asked) {
    case CommandLine::Asked::help: return written(stdout, USAGE_TEXT);
    case CommandLine::Asked::version: return written(stdout, "brumvel-play " BRUMVEL_VERSION "\n");
    case CommandLine::Asked::list:
    case CommandLine::Asked::remove:
    case CommandLine::Asked::play: break;
    }
    // Comes before the work starts, so that a signal during it can be found by pending_signal
    // afterwards.
    take_signals();
    // The lambda turns exceptions into failures, so that they leave by the same way as the others,
    // after the session has been unwound.
    Result<int> status = [&]() -> Result<int> {
        try {
            return line->asked == CommandLine::Asked::play ? play_directory(line->directory) : manage(*line);
        } catch (const std::bad_alloc&) {
            // bad_alloc is a std::exception too, so its handler has to stand before the general
            // one.
            return Failure{FAILED, Message("out of memory")};
        } catch (const std::exception& exception) {
            return Failure{FAILED, Message(exception.what())};
        }
    }();
    // Checked before the result, so a signal that arrived meanwhile wins even over a success. It
    // must stay outside the lambda: a process ended by a signal runs no destructors, and those of
    // the session have run by now.
    if (int signal = pending_signal(); signal != 0) {
        handover::end_by_signal(signal);
    }
    return ended(status);
}
