/*
 * Builds the text of a menu entry from a game's facts and writes it only where no file of the
 * user's would be lost. desktop_entry composes the body first, hashes it, and puts the hash in a
 * comment line above it; write_desktop_entry recomputes the hash from what is on disk to tell an
 * untouched entry from an edited one. The wording of that line, hash_name and body_of therefore
 * have to stay in step, or entries already on disk would count as the user's.
 */
#include "desktop_entry.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

#include "regular_file.h"
#include "settings.h"
#include "text.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

// The hash follows this text on the same line. Changing a character here makes
// unchanged_since_written false for entries written before, which would then no longer be updated.
constexpr std::string_view HASH_LINE = "# Written by brumvel-play, which leaves it alone once changed: ";
constexpr std::size_t ENTRY_LIMIT = 64 * 1024;

std::string file_name_of(const std::string& identity) { return "brumvel-play-" + hash_name(identity) + ".desktop"; }

bool has_control(std::string_view text)
{
    // The cast matters where char is signed: the bytes of a UTF-8 letter, 0x80 and up, would be
    // negative there and count as below 0x20.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A string value as the key file format writes it: backslash escapes for
// the backslash and the blanks it names, a leading space kept by "\s".
std::string key_file_string(std::string_view text)
{
    std::string value;
    for (char c : text) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    if (value.starts_with(' ')) {
        value.replace(0, 1, "\\s");
    }
    return value;
}

// One argument of Exec: in double quotes, with '"', '`', '$' and '\'
// escaped by a backslash, and '%' doubled, as a field code would otherwise
// take it.
std::string exec_argument(std::string_view word)
{
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string shown_name(const EntryFacts& facts)
{
    std::string own = std::filesystem::path(facts.directory).lexically_normal().filename().string();
    // A path that ends in a slash, such as "/games/foo/", has an empty filename; its parent path
    // is "/games/foo", which gives "foo". For "/" both are empty, and the fixed name at the end
    // remains.
    if (own.empty()) {
        own = std::filesystem::path(facts.directory).lexically_normal().parent_path().filename().string();
    }
    for (const std::string& candidate : {facts.name, facts.cd_label, own}) {
        std::string name = trimmed(candidate);
        if (!name.empty() && is_utf8(name) && !has_control(name)) {
            return name;
        }
    }
    return "brumvel-play";
}

std::string body_of(std::string_view text)
{
    std::size_t start = text.find(HASH_LINE);
    if (start == std::string_view::npos) {
        return std::string(text);
    }
    // Without a newline after the hash line, find gives npos and the minimum makes end the last
    // byte, so the substr after it starts at the text's size and is empty rather than out of
    // range.
    std::size_t end = std::min(text.find('\n', start), text.size() - 1);
    return std::string(text.substr(0, start)) + std::string(text.substr(end + 1));
}

} // namespace

Result<DesktopEntry> desktop_entry(const EntryFacts& facts)
{
    for (const std::string* path : {&facts.program, &facts.directory}) {
        if (!is_utf8(*path) || has_control(*path)) {
            return Failure{FAILED, Message("no menu entry for ", *path,
                                           ": a desktop entry holds UTF-8 text without control characters, and "
                                           "this path is not such text")};
        }
    }
    DesktopEntry entry;
    entry.file_name = file_name_of(facts.identity);
    entry.name = shown_name(facts);
    // The paths are escaped twice, in this order: a "$" leaves exec_argument as "\$", and
    // key_file_string makes that "\\$" in the file. A reader undoes the string escapes first and
    // the quoting second.
    std::string body = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=" + key_file_string(entry.name) + "\n"
                       "Comment=" + key_file_string("Play " + entry.name + " in DOSBox, with brumvel-play") + "\n"
                       "Exec=" + key_file_string(exec_argument(facts.program) + " " +
                                                 exec_argument(facts.directory)) + "\n"
                       "Terminal=true\n"
                       "Categories=Game;\n";
    // The hash covers the body alone, since it cannot cover the line that it stands in; body_of
    // cuts that line out again before the comparison.
    entry.text = std::string(HASH_LINE) + hash_name(body) + "\n" + body;
    return entry;
}

bool unchanged_since_written(const std::string& text)
{
    std::size_t start = text.find(HASH_LINE);
    if (start != 0) {
        return false;
    }
    std::string hash = text.substr(HASH_LINE.size(), text.find('\n') - HASH_LINE.size());
    return hash == hash_name(body_of(text));
}

Result<EntryWritten> write_desktop_entry(const DesktopEntry& entry, const std::string& directory)
{
    std::error_code made;
    std::filesystem::create_directories(directory, made);
    if (made) {
        return Failure{FAILED, Message("cannot make ", directory, ": ", made.message())};
    }
    std::string path = directory + "/" + entry.file_name;
    EntryWritten written = EntryWritten::made;
    struct stat status;
    // lstat looks at a link itself, so that even a dangling one counts as present and ends as the
    // user's, rather than being taken for a free name.
    if (lstat(path.c_str(), &status) == 0) {
        Result<std::string> read = read_regular_file(path, ENTRY_LIMIT);
        if (!read) {
            // A link or anything else in its place is the user's.
            return S_ISREG(status.st_mode) ? Result<EntryWritten>(read.failure())
                                           : Result<EntryWritten>(EntryWritten::users);
        }
        const std::string& text = *read;
        if (S_ISLNK(status.st_mode) || !unchanged_since_written(text)) {
            return EntryWritten::users;
        }
        // Compared only once the entry is known to be ours; a text that differs here comes from
        // changed facts, such as another program path.
        if (text == entry.text) {
            return EntryWritten::same;
        }
        written = EntryWritten::rewritten;
    } else if (errno != ENOENT) {
        return Failure{FAILED, Message("cannot look at ", path, ": ", cause(errno))};
    }
    if (int error = handover::write_whole_file(path, entry.text); error != 0) {
        return Failure{FAILED, Message("cannot write ", path, ": ", cause(error))};
    }
    return written;
}

std::string menu_entry_path(const std::string& identity)
{
    std::string data = data_home();
    // Uses the same file_name_of as desktop_entry, so both arrive at one name for one identity.
    return data.empty() ? "" : data + "/applications/" + file_name_of(identity);
}

Message entry_made(const DesktopEntry& entry, const std::string& directory)
{
    return Message("made a menu entry for ", entry.name, ": ", directory + "/" + entry.file_name);
}

} // namespace play
