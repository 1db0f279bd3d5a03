// DOS names resolved on the host, against the machine's drives and
// current directories.
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "dos_files.h"
#include "dos_state.h"
#include "drive_table.h"

namespace dos_files {

Machine machine;

namespace {

using handover::ascii_upper;
using handover::is_drive_letter;

// The drive whose root holds the process's directory.
void learn_current_drive(Machine& into, const std::string& here)
{
    handover::DosPlace place = handover::place_on_drives(handover::drive_table_drives(into.prefix), here);
    into.host_cwd = here;
    into.current = place.letter;
    if (into.current != 0) {
        into.directory[into.current - 'A'] = std::move(place.below);
    }
}

// Walks a DOS path from `below`. A ".." with nothing left to climb stays
// put on a drive and is kept in a host name. A name that DOS could not
// hold is refused.
bool walk(const std::string& text, Components& below, bool on_drive)
{
    for (const std::string& part : split(text, "\\/")) {
        if (part == ".") {
            continue;
        }
        if (part != "..") {
            if (!handover::is_dos_component(part)) {
                return false;
            }
            below.push_back(part);
        } else if (!below.empty() && below.back() != "..") {
            below.pop_back();
        } else if (!on_drive) {
            below.push_back(part);
        }
    }
    return true;
}

// DOS folds the case of names in ASCII only, whatever the locale says of
// the other bytes.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (ascii_upper(*a) != ascii_upper(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
    }
}

// The entry of directory that a DOS component names: its own spelling when
// that exists, else the first entry equal to it regardless of case, else
// the component as given (a file about to be made).
std::string match_component(const std::string& directory, const std::string& component)
{
    struct stat status;
    if (component == ".." || ::lstat(join(directory, component).c_str(), &status) == 0) {
        return component;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.empty() ? "." : directory.c_str()), closedir);
    if (listing == nullptr) {
        // Unlisted for want of memory, the name would be taken as it is.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        return component;
    }
    while (const dirent* entry = readdir(listing.get())) {
        if (same_name(entry->d_name, component.c_str())) {
            return entry->d_name;
        }
    }
    return component;
}

} // namespace

// Learnt whole before it replaces what was known, so that a failure on the
// way (for want of memory) leaves the machine as it was.
void learn_machine()
{
    std::string setting = handover::drive_table_prefix();
    std::string here = handover::current_directory();
    bool new_prefix = setting != machine.setting;
    if (!new_prefix && here == machine.host_cwd) {
        return;
    }
    Machine next = new_prefix ? Machine{} : machine;
    if (new_prefix) {
        next.setting = setting;
        if (!setting.empty()) {
            next.prefix = handover::absolute_prefix(setting, here);
            read_state(next);
        }
    }
    learn_current_drive(next, here);
    machine = std::move(next);
}

std::string drive_root(char letter)
{
    return machine.prefix.empty() ? "" : handover::drive_table_entry(machine.prefix, letter);
}

Resolved resolve(const char* name)
{
    learn_machine();
    std::string text = name;
    Resolved resolved;
    resolved.drive = machine.current;
    if (text.size() >= 2 && text[1] == ':' && is_drive_letter(text[0])) {
        resolved.drive = ascii_upper(text[0]);
        text.erase(0, 2);
    }
    bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    bool on_drive = resolved.drive != 0;
    if (on_drive && machine.prefix.empty()) {
        return resolved;  // no drive table, so no drives
    }
    std::string root = absolute ? "/" : "";
    if (on_drive) {
        root = drive_root(resolved.drive);
        if (!absolute) {
            resolved.below = machine.directory[resolved.drive - 'A'];
        }
    }
    if (!walk(text, resolved.below, on_drive)) {
        return resolved;
    }
    // Kept in the host's spelling: that is what DOS would show afterwards.
    resolved.path = root;
    for (std::string& component : resolved.below) {
        component = match_component(resolved.path, component);
        resolved.path = join(resolved.path, component);
    }
    if (resolved.path.empty()) {
        resolved.path.assign(1, '.');
    }
    resolved.ok = true;
    return resolved;
}

} // namespace dos_files
