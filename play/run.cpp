/*
 * Runs a plan's program, through Wine or in DOSBox, and turns its outcome into a ProgramEnd or a
 * Failure. Both ways ask failure_of first whether the process they started ended by itself, and
 * read its exit status only then. For DOSBox a second judgement follows, as its own exit status
 * and the errorlevel of the DOS command in it are separate things.
 */
#include "run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "dosbox_run.h"

namespace play {

namespace {

Result<ProgramEnd> ran_in_wine(const WinePlan& plan)
{
    if (Result<> enterable = check_enterable(plan.directory); !enterable) {
        return enterable.failure();
    }
    Outcome outcome = run_program(plan.arguments, plan.directory, plan.environment);
    if (std::optional<Failure> failure = failure_of(outcome, plan.arguments.front())) {
        return *failure;
    }
    return ProgramEnd{outcome.status, std::nullopt};
}

Result<ProgramEnd> ran_in_dosbox(const DosboxPlan& plan, const std::string& emulator, const DosboxLog* log)
{
    Result<DosboxEnd> end = run_dosbox(emulator, plan, log);
    if (!end) {
        return end.failure();
    }
    auto with_log = [&](const Message& message) { return Message(message, last_lines(end->output, end->kept_in)); };
    if (std::optional<Failure> failure = failure_of(end->outcome, emulator)) {
        // An empty message marks an end by signal, which is told without words; output added to it
        // would make it a failure with a message.
        if (!failure->message.empty()) {
            failure->message = with_log(failure->message);
        }
        return *failure;
    }
    if (end->outcome.status != 0 || !end->exit_error.empty()) {
        // An exit error can come with exit status 0; FAILED stands in then, so that this failure
        // does not end the command with 0.
        int status = end->outcome.status != 0 ? end->outcome.status : FAILED;
        return Failure{status, with_log(end->exit_error.empty() ? Message("DOSBox ended with status ", status)
                                                                : Message("DOSBox failed: ", end->exit_error))};
    }
    // A DOS program's failure is in its own words on its screen.
    auto with_screen = [&](const Message& message) { return Message(message, last_screen(end->screen)); };
    // DOSBox itself ended well, so the DOS command decides: errorlevel 3, say, gives status 3 and
    // the last of the screen as trouble, errorlevel 0 no trouble at all.
    switch (end->command) {
    case DosboxEnd::Command::ended:
        if (end->errorlevel != 0) {
            return ProgramEnd{end->errorlevel,
                              with_screen(Message(plan.role, " ended with errorlevel ", end->errorlevel))};
        }
        return ProgramEnd{0, std::nullopt};
    case DosboxEnd::Command::not_run: {
        std::vector<std::string> words = command_words(plan.command);
        return ProgramEnd{NOT_FOUND,
                          with_screen(Message(plan.role, "'s command line ran no program: DOS found none named \"",
                                              words.empty() ? "" : words[0], "\" in ",
                                              handover::dos_path(plan.current.letter, plan.current.below)))};
    }
    case DosboxEnd::Command::unknown:
        return Failure{FAILED, Message("how ", plan.role, " ended cannot be known: ", end->unknown_because)};
    case DosboxEnd::Command::unfinished:
        break;
    }
    return ProgramEnd{0, Message("DOSBox was closed before ", plan.role, " ended")};
}

} // namespace

Result<ProgramEnd> run_plan(const Plan& plan, const std::string& emulator, const DosboxLog* log)
{
    if (const WinePlan* wine = std::get_if<WinePlan>(&plan)) {
        return ran_in_wine(*wine);
    }
    // std::get throws when the plan holds another kind, so a kind added to Plan needs its own
    // branch before this.
    return ran_in_dosbox(std::get<DosboxPlan>(plan), emulator, log);
}

Result<> check_enterable(const std::string& directory)
{
    struct stat status;
    // The first check that fails gives the error; ENOTDIR is set by hand because stat succeeded
    // and left no errno. An empty name fails with ENOENT here, although run_program takes it for
    // our own directory.
    int error = ::stat(directory.c_str(), &status) != 0 ? errno
                : !S_ISDIR(status.st_mode)                 ? ENOTDIR
                : access(directory.c_str(), X_OK) != 0     ? errno
                                                           : 0;
    if (error != 0) {
        return Failure{FAILED, Message("cannot enter ", directory, ": ", cause(error))};
    }
    return {};
}

std::optional<Failure> failure_of(const Outcome& outcome, const std::string& program)
{
    // Asked before the outcome is looked at: run_program starts nothing once a signal is pending,
    // which would otherwise be told as a program that cannot be run.
    if (int signal = pending_signal(); signal != 0) {
        return ended_by(signal);
    }
    if (!outcome.started) {
        return Failure{outcome.error == ENOENT ? NOT_FOUND : CANNOT_EXECUTE,
                       Message("cannot run ", program, ": ", cause(outcome.error))};
    }
    // A key's signal that ended the child ends us the same way, as it ends
    // a shell script.
    if (outcome.signal == SIGINT || outcome.signal == SIGQUIT) {
        return ended_by(outcome.signal);
    }
    if (outcome.signal != 0) {
        // Other signals are told in words: SIGTERM, 15, gives status 128 + 15 = 143.
        return Failure{BY_SIGNAL + outcome.signal, Message(program, " was ended by signal ", outcome.signal, " (",
                                                           strsignal(outcome.signal), ")")};
    }
    return std::nullopt;
}

} // namespace play
