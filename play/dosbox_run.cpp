/*
 * Carries out one DOSBox run from plan to result. run_dosbox turns the plan into an invocation,
 * starts the companions, fills a private directory, and runs DOSBox there with its output in the
 * session's log or in one of the run's own. learn_end then combines two sources: the record left
 * on our drive says how the command ended, and the printed output says whether DOSBox itself
 * failed. Both must be read before the private directory goes, so everything the caller needs is
 * copied into DosboxEnd.
 */
#include "dosbox_run.h"

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "audio_tracks.h"
#include "cd_mount.h"
#include "child_output.h"
#include "companion_run.h"
#include "dosbox_invocation.h"
#include "errorlevel.h"
#include "private_directory.h"
#include "regular_file.h"
#include "text.h"
#include "whole_file.h"

namespace play {

namespace {

// What the record of a command on an 80x25 screen takes.
constexpr unsigned long long RECORD_ROOM = 4 + 80 * 25 * 2;

// Every byte written, or the failing call's own cause.
Result<> write_new_file(const std::string& path, std::string_view bytes)
{
    // O_EXCL makes a name that is already there, a link included, an error, so nothing is written
    // through one of the links that fill makes first.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0 && handover::write_all(fd, bytes);
    // Kept at once, since the close below may change errno.
    int error = errno;
    // close can report a write that failed late. Its error counts only when the writing itself
    // went well, so that the first cause is the one told.
    if (fd >= 0 && close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        return Failure{FAILED, Message("cannot write ", path, ": ", cause(error))};
    }
    return {};
}

// The private directory filled as the invocation says.
Result<> fill(const std::string& here, const DosboxInvocation& invocation)
{
    for (const DosboxInvocation::Link& link : invocation.links) {
        if (symlink(link.target.c_str(), (here + "/" + link.name).c_str()) != 0) {
            return Failure{FAILED, Message("cannot make a link in ", here, ": ", cause(errno))};
        }
    }
    // Made before the files, so that a file named inside the drive finds its directory.
    std::string drive = here + "/" + OWN_DRIVE;
    if (mkdir(drive.c_str(), 0700) != 0) {
        return Failure{FAILED, Message("cannot make ", drive, ": ", cause(errno))};
    }
    for (const DosboxInvocation::File& file : invocation.files) {
        if (Result<> written = write_new_file(here + "/" + file.name, file.bytes); !written) {
            return written;
        }
    }
    for (const DosboxInvocation::Silence& silence : invocation.silences) {
        if (Result<> written = write_silence(here + "/" + silence.name, silence.frames); !written) {
            return written;
        }
    }
    return {};
}

// What the errorlevel program wrote after the command, and DOSBox's own
// failure from its output.
// A record that is there but cut short, or none on a disk without room for
// one, was not written: the program's end cannot be known, which must not
// be taken for DOSBox closed before it ended.
std::optional<Message> record_lost(const std::string& drive, bool there)
{
    struct statvfs disk;
    // A record takes up to 4 + 80 * 25 * 2 = 4004 bytes: one free block of 4096 is enough, none is
    // not. When statvfs fails, the disk is not taken as full.
    bool full = statvfs(drive.c_str(), &disk) == 0 &&
                static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < RECORD_ROOM;
    // No record though there was room for one: the command did not come to its end, and the
    // caller's default, unfinished, stands.
    if (!there && !full) {
        return std::nullopt;
    }
    return Message("its record could not be written in ", drive, ": ",
                   full ? cause(ENOSPC) : Message("it was cut short"));
}

void learn_end(const std::string& here, DosboxEnd& end)
{
    std::string drive = here + "/" + OWN_DRIVE;
    Result<std::string> bytes = read_regular_file(drive + "/" + ERRORLEVEL_FILE, COMMAND_RECORD_LIMIT);
    // Empty both when the file could not be read and when its bytes make no whole record;
    // record_lost tells the two apart by whether there were bytes.
    std::optional<CommandRecord> record = bytes ? read_command_record(*bytes) : std::nullopt;
    // A record that was read is never lost, even on a full disk. One with a mode other than the
    // two below leaves the command unfinished but still gives its screen.
    if (std::optional<Message> lost = record ? std::nullopt : record_lost(drive, bool(bytes))) {
        end.command = DosboxEnd::Command::unknown;
        end.unknown_because = *lost;
    } else if (record && record->mode == RETURN_MODE_EXITED) {
        end.command = DosboxEnd::Command::ended;
        end.errorlevel = record->code;
    } else if (record && record->mode == RETURN_MODE_RESIDENT) {
        end.command = DosboxEnd::Command::not_run;
    }
    if (record) {
        end.screen = record->screen;
    }
    constexpr std::string_view FAILURE = "Exit to error:";
    // The last such line wins: "Exit to error: no memory" gives "no memory".
    for (const std::string& line : lines_of(end.output)) {
        if (line.starts_with(FAILURE)) {
            end.exit_error = trimmed(std::string_view(line).substr(FAILURE.size()));
        }
    }
}

} // namespace

Result<DosboxEnd> run_dosbox(const std::string& program, const DosboxPlan& plan, const DosboxLog* log)
{
    // Worked out before anything is made, so a plan that cannot be carried out leaves nothing
    // behind.
    Result<DosboxInvocation> invocation = dosbox_invocation(plan);
    if (!invocation) {
        return invocation.failure();
    }
    Result<PrivateDirectory> directory = make_private_directory();
    if (!directory) {
        return directory.failure();
    }
    const std::string& here = directory->path();
    // Declared after the directory, and so closed before the directory object is destroyed.
    DosboxLog own;
    if (log == nullptr) {
        if (Result<> opened = own.open_at(here + "/dosbox.log"); !opened) {
            return opened.failure();
        }
    }
    if (std::optional<Message> notice = disc_change_notice(plan)) {
        tell(*notice);
    }
    const DosboxLog& output = log != nullptr ? *log : own;
    // Taken before the companions start, since they write to the same log: their lines belong to
    // this run's output too.
    long long start = output.end();
    Companions companions = start_companions(plan.own.companions, output.fd());
    // What the companions need set is known only once they run, so the invocation is made again
    // from a copy of the plan, their settings after the plan's own.
    if (!companions.settings.empty()) {
        DosboxPlan told = plan;
        told.own.settings.insert(told.own.settings.end(), companions.settings.begin(), companions.settings.end());
        invocation = dosbox_invocation(told);
    }
    if (Result<> filled = fill(here, *invocation); !filled) {
        return filled.failure();
    }
    std::vector<std::string> argv = invocation->arguments;
    argv.insert(argv.begin(), program);
    DosboxEnd end;
    {
        // The inner block ends the redirection as soon as DOSBox does, so our own messages reach
        // the terminal again.
        ChildOutput to_log(output.fd());
        end.outcome = run_program(argv, here);
    }
    companions.running.clear();  // they end with the run
    end.output = output.since(start);
    end.kept_in = log != nullptr ? log->path() : "";
    // Comes after end.output is filled, which it searches, and while the private directory still
    // holds the record.
    learn_end(here, end);
    return end;
}

} // namespace play
