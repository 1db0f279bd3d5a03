// DOS names resolved on the host, against the machine's drives and
// current directories.
#include "dos_files.h"
#include "dos_lookup.h"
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
    if (!handover::walk_dos_path(text, resolved.below, on_drive)) {
        return resolved;
    }
    // Kept in the host's spelling: that is what DOS would show afterwards.
    resolved.path = handover::dos_host_path(root, resolved.below);
    resolved.ok = true;
    return resolved;
}

} // namespace dos_files
