/*
 * Reads a cue sheet strictly into files and tracks, finds the track files on disk and writes a
 * sheet back out from the same structures. Text goes through cue_lines() to a Parser, which takes
 * one line at a time and hands tracks to their files only once the whole text has been read.
 * read_cue_disc() then looks up each FILE beside the sheet, forgiving differences of case, foreign
 * separators and leading directories that do not exist here. Faults come back as a Failure naming
 * the sheet and, once parsing or lookup concerns a line, its number.
 */
#include "cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "drive_table.h"
#include "regular_file.h"
#include "settings.h"
#include "text.h"

namespace play {

namespace {

struct Mode {
    std::string_view word;
    TrackMode mode;
};
// Read both ways: track() looks up a mode by its word, mode_word() a word by its mode. The words
// must be in upper case, as track() raises what it read before comparing.
constexpr std::array<Mode, 4> MODES = {{
    {"AUDIO", TrackMode::AUDIO},
    {"MODE1/2048", TrackMode::MODE1_2048},
    {"MODE1/2352", TrackMode::MODE1_2352},
    {"MODE2/2352", TrackMode::MODE2_2352},
}};

// Commands whose words DOSBox needs nothing of: text for CD-TEXT, codes,
// flags, comments.
constexpr std::array<std::string_view, 17> PASSED_OVER = {
    "REM",      "CATALOG",  "CDTEXTFILE", "TITLE",   "PERFORMER", "SONGWRITER", "COMPOSER", "ARRANGER", "MESSAGE",
    "DISC_ID",  "GENRE",    "TOC_INFO1",  "TOC_INFO2", "UPC_EAN", "SIZE_INFO",  "ISRC",     "FLAGS",
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Changes only a to z, whatever the locale; other bytes, such as those of UTF-8, stay as they are.
std::string upper(std::string_view word)
{
    std::string text(word);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// A line's words: runs of non-blanks, or what lies between two double
// quotes. Empty when a quote is not closed.
std::optional<std::vector<std::string>> words_of(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && is_blank(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return words;
        }
        // A quote opens a quoted word only where a word begins; inside an unquoted word it is an
        // ordinary character. There is no escape, and "" gives an empty word, which file() has to
        // refuse itself.
        if (line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            std::size_t start = i;
            while (i < line.size() && !is_blank(line[i])) {
                ++i;
            }
            words.emplace_back(line.substr(start, i - start));
        }
    }
}

// A decimal number from 0 to most; a sign, a blank or an empty text gives none. The limit of three
// digits comes before the arithmetic, so value cannot overflow, and leading zeros count towards
// it: 007 is 7, 0007 is refused.
std::optional<long> number(std::string_view digits, long most)
{
    if (digits.empty() || digits.size() > 3) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value <= most ? std::optional<long>(value) : std::nullopt;
}

// mm:ss:ff in frames.
std::optional<long> frames_of(std::string_view msf)
{
    // Without a first colon the second search starts again at 0, since npos + 1 wraps round, and
    // finds none either. A third colon ends up in the frames, where number() refuses it.
    std::size_t first = msf.find(':'), second = msf.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return std::nullopt;
    }
    auto minutes = number(msf.substr(0, first), 999);
    auto seconds = number(msf.substr(first + 1, second - first - 1), 59);
    auto frames = number(msf.substr(second + 1), FRAMES_PER_SECOND - 1);
    if (!minutes || !seconds || !frames) {
        return std::nullopt;
    }
    // At a CD's 75 frames a second, 00:02:00 is (0 * 60 + 2) * 75 = 150, and the last frame before
    // it, 00:01:74, is 149.
    return (*minutes * 60 + *seconds) * FRAMES_PER_SECOND + *frames;
}

// The reverse of frames_of(): 150 gives 00:02:00. Minutes are not wrapped into hours and may take
// more than two digits.
std::string msf(long frames)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames / FRAMES_PER_SECOND / 60,
                  frames / FRAMES_PER_SECOND % 60, frames % FRAMES_PER_SECOND);
    return text;
}

std::string_view mode_word(TrackMode mode)
{
    for (const Mode& m : MODES) {
        if (m.mode == mode) {
            return m.word;
        }
    }
    return {};
}

// The text's lines, ended by LF, CR LF or CR alone.
std::vector<std::string_view> cue_lines(std::string_view text)
{
    // The lines are views into text, which must outlive them. Empty lines are kept, because the
    // parser counts line numbers from this list.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // CR LF is one line end: without this skip each such line would be followed by an
            // empty one, and the line numbers in messages would double.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Only a last line without its line end is left here; a text that ends with one gets no extra
    // empty line.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// Reads one sheet; its state is never reset, so each sheet needs a Parser of its own. Each closed
// track has its entry in file_of_ at the same position as in tracks_; only the open track may
// still lack one, until its INDEX 01 is read.
class Parser {
public:
    explicit Parser(const std::string& name) : name_(name) {}

    Result<CueSheet> parse(std::string_view text)
    {
        // A UTF-8 byte order mark would otherwise become part of the first command's word and make
        // it unknown.
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        std::vector<std::string_view> lines = cue_lines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            line_ = static_cast<int>(i + 1);
            if (auto fault = take(lines[i])) {
                return *fault;
            }
        }
        // The end of the text closes the last track as a TRACK or FILE would. Without this a track
        // lacking INDEX 01 would have no entry in file_of_, and the loop below would read past its
        // end.
        if (auto fault = close_track()) {
            return *fault;
        }
        if (tracks_.empty()) {
            return Failure{FAILED, Message(name_, ": no FILE with a TRACK: this is no cue sheet")};
        }
        // A track belongs to the file that holds its INDEX 01, which can be a later one than the
        // FILE its TRACK line stood under, so tracks are shared out only now. They stay in
        // ascending order within each file.
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            sheet_.files[file_of_[i]].tracks.push_back(tracks_[i]);
        }
        for (const CueFile& file : sheet_.files) {
            if (file.tracks.empty()) {
                return fault_at(file.line, Message("FILE ", file.name, " holds no track's INDEX 01"));
            }
        }
        return sheet_;
    }

private:
    template <typename... Parts>
    Failure fault_at(int line, const Parts&... what) const
    {
        return Failure{FAILED, Message(name_, ":", line, ": ", what...)};
    }
    template <typename... Parts>
    Failure fault(const Parts&... what) const
    {
        return fault_at(line_, what...);
    }

    // Takes one line and returns nothing when it was accepted. The bytes are checked before the
    // command, so a control character is refused even in a REM line.
    std::optional<Failure> take(std::string_view line)
    {
        for (char c : line) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
                return fault("a byte that is no text: this is no cue sheet");
            }
        }
        std::size_t start = 0;
        while (start < line.size() && is_blank(line[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < line.size() && !is_blank(line[end])) {
            ++end;
        }
        if (start == end) {
            return std::nullopt;
        }
        std::string_view word = line.substr(start, end - start);
        std::string command = upper(word);
        // Compared before the rest is split into words: an unclosed quote in a TITLE or REM does
        // no harm.
        for (std::string_view passed : PASSED_OVER) {
            if (command == passed) {
                seen_command_ = true;
                return std::nullopt;
            }
        }
        if (command != "FILE" && command != "TRACK" && command != "INDEX" && command != "PREGAP" &&
            command != "POSTGAP") {
            // Until a known command has been seen, the text is probably not a cue sheet at all,
            // and the message says so; afterwards it is a sheet with one bad line.
            return fault(seen_command_ ? Message("unknown command ", word)
                                       : Message(word, " is no command of a cue sheet: this is no cue sheet"));
        }
        seen_command_ = true;
        auto words = words_of(line.substr(end));
        if (!words) {
            return fault(Message(command, ": a quote that is not closed"));
        }
        if (command == "FILE") {
            return file(*words);
        }
        if (command == "TRACK") {
            return track(*words);
        }
        // open_ is false before the first TRACK and again after a FILE that closed the track
        // before it, so an INDEX directly under such a FILE stops here. index() and gap() rely on
        // this when they use tracks_.back().
        if (!open_) {
            return fault(Message(command, " before any TRACK"));
        }
        if (command == "INDEX") {
            return index(*words);
        }
        return gap(command, *words);
    }

    std::optional<Failure> file(const std::vector<std::string>& words)
    {
        if (words.size() != 2 || words[0].empty()) {
            return fault("FILE: a name and a type, such as FILE \"GAME.BIN\" BINARY");
        }
        // A track whose INDEX 00 is read goes on into this file.
        if (open_ && !has_index1_ && tracks_.back().index0 >= 0) {
            // The track stays open, and its index0 remains a position in the earlier file, not
            // comparable with the INDEX 01 to come. If yet another FILE follows before INDEX 01,
            // the one between ends without tracks and parse() refuses it.
            tracks_.back().index0_in_previous_file = true;
        } else if (auto fault = close_track()) {
            return fault;
        }
        sheet_.files.push_back(CueFile{words[0], upper(words[1]), line_, {}});
        return std::nullopt;
    }

    // Ends the open track, or does nothing when none is open. The fault names the line of the
    // TRACK itself, not the later line that brought it to light.
    std::optional<Failure> close_track()
    {
        if (open_ && !has_index1_) {
            const CueTrack& track = tracks_.back();
            return fault_at(track.line, Message("TRACK ", track.number, " has no INDEX 01"));
        }
        open_ = false;
        return std::nullopt;
    }

    std::optional<Failure> track(const std::vector<std::string>& words)
    {
        if (sheet_.files.empty()) {
            return fault("TRACK before any FILE");
        }
        // Must come before the push below: afterwards tracks_.back() would be the new track, and a
        // missing INDEX 01 in the old one would go unnoticed.
        if (auto fault = close_track()) {
            return fault;
        }
        auto number_of_track = words.size() == 2 ? number(words[0], 99) : std::nullopt;
        if (!number_of_track) {
            return fault("TRACK: a number from 1 to 99 and a mode, such as TRACK 01 MODE1/2352");
        }
        // The number must be the next in order, which also refuses 0, let through by number().
        // After two tracks only 3 is taken.
        long expected = static_cast<long>(tracks_.size()) + 1;
        if (*number_of_track != expected) {
            return fault(Message("TRACK ", *number_of_track, " where track ", expected,
                                 " comes: tracks are numbered 1, 2, 3..."));
        }
        std::string word = upper(words[1]);
        const Mode* mode = nullptr;
        for (const Mode& m : MODES) {
            if (word == m.word) {
                mode = &m;
            }
        }
        if (mode == nullptr) {
            return fault(Message("track mode ", words[1],
                                 ": DOSBox mounts only AUDIO, MODE1/2048, MODE1/2352 and MODE2/2352"));
        }
        CueTrack track;
        track.number = static_cast<int>(expected);
        track.mode = mode->mode;
        track.line = line_;
        tracks_.push_back(track);
        open_ = true;
        // The flags describe the open track only: left set, the last track's INDEX 01 would make
        // this one's look like a second.
        has_index1_ = has_pregap_ = has_postgap_ = false;
        return std::nullopt;
    }

    std::optional<Failure> index(const std::vector<std::string>& words)
    {
        auto which = words.size() == 2 ? number(words[0], 99) : std::nullopt;
        auto position = which ? frames_of(words[1]) : std::nullopt;
        if (!position) {
            return fault("INDEX: a number and a position mm:ss:ff, such as INDEX 01 00:02:00");
        }
        CueTrack& track = tracks_.back();
        // DOSBox is given only INDEX 00 and 01. Later ones must be well formed and follow INDEX
        // 01, but their position is dropped and not compared with others.
        if (*which >= 2) {
            return has_index1_ ? std::nullopt
                               : std::optional<Failure>(fault(Message("INDEX ", *which, " before INDEX 01")));
        }
        if (has_index1_ || (*which == 0 && track.index0 >= 0)) {
            return fault(Message("INDEX ", *which, " after this track's INDEX 0", *which));
        }
        // No index of a track comes before the previous track's INDEX 01
        // in the same file, nor INDEX 01 before its INDEX 00 there.
        std::size_t file = sheet_.files.size() - 1;
        std::size_t count = tracks_.size();
        // The previous track is closed, so file_of_ has its entry. If its INDEX 01 lies in another
        // file, positions start again and the floor is 0. With it at 03:00:00 in this file, an
        // INDEX 00 at 02:59:74 is refused and one at 03:00:00 is taken.
        long floor = count >= 2 && file_of_[count - 2] == file ? tracks_[count - 2].index1 : 0;
        // An INDEX 00 in the previous file counts from that file's start, so it sets no floor
        // here. An index0 below 0 means none was read, and max() then leaves the floor as it is.
        if (*which == 1 && !track.index0_in_previous_file) {
            floor = std::max(floor, track.index0);
        }
        if (*position < floor) {
            return fault(Message("INDEX 0", *which, " at ", words[1], " comes before an index before it"));
        }
        if (*which == 0) {
            track.index0 = *position;
            return std::nullopt;
        }
        track.index1 = *position;
        has_index1_ = true;
        // The only place file_of_ grows, once for each track, since a second INDEX 01 is refused
        // above; this keeps it in step with tracks_.
        file_of_.push_back(file);
        return std::nullopt;
    }

    std::optional<Failure> gap(const std::string& command, const std::vector<std::string>& words)
    {
        auto length = words.size() == 1 ? frames_of(words[0]) : std::nullopt;
        if (!length) {
            return fault(Message(command, ": a length mm:ss:ff, such as ", command, " 00:02:00"));
        }
        bool pregap = command == "PREGAP";
        // A reference, so that setting seen marks the flag of the right gap: one PREGAP and one
        // POSTGAP are allowed for each track.
        bool& seen = pregap ? has_pregap_ : has_postgap_;
        if (seen) {
            return fault(Message("a second ", command));
        }
        seen = true;
        (pregap ? tracks_.back().pregap : tracks_.back().postgap) = *length;
        return std::nullopt;
    }

    const std::string& name_;
    CueSheet sheet_;
    std::vector<CueTrack> tracks_;
    std::vector<std::size_t> file_of_;  // the file of each track's INDEX 01
    bool open_ = false;                 // tracks_.back() is being read
    bool has_index1_ = false, has_pregap_ = false, has_postgap_ = false, seen_command_ = false;
    int line_ = 0;
};

// The entry of the directory with that name, else the one name there that
// differs from it only in case; none when there is none, or several.
std::optional<std::string> entry_in(const std::string& directory, const std::string& name, bool& several)
{
    struct stat status;
    // The exact name wins even where others differ from it in case. lstat() also accepts a link
    // that leads nowhere; find_track_file() turns that away later.
    if (lstat((directory + "/" + name).c_str(), &status) == 0) {
        return name;
    }
    // An empty directory stands for the root, which opendir() needs spelled out. A directory that
    // cannot be opened counts as holding no such name.
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(directory.empty() ? "/" : directory.c_str()), closedir);
    if (!entries) {
        return std::nullopt;
    }
    const std::string folded = ascii_lower(name);
    std::optional<std::string> found;
    while (const dirent* entry = readdir(entries.get())) {
        if (ascii_lower(entry->d_name) == folded) {
            // True from the second match on. Taking either one would depend on the order in which
            // readdir() lists them.
            several = found.has_value();
            if (several) {
                return std::nullopt;
            }
            found = entry->d_name;
        }
    }
    return found;
}

struct Walk {
    std::string path;     // what was found
    std::string missing;  // else the name that was not
    bool several = false;
};

// The path from directory ("" for the root) through the names.
Walk walk(std::string directory, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (name.empty() || name == ".") {
            continue;
        }
        // Left to the file system to resolve instead of cutting off the last name, so that it
        // leads to the real parent even after a symbolic link.
        if (name == "..") {
            directory += "/..";
            continue;
        }
        bool several = false;
        auto found = entry_in(directory, name, several);
        if (!found) {
            return Walk{"", name, several};
        }
        // Goes on with the name as it is on disk, not as the sheet writes it: for TRACKS/02.BIN
        // this may add /Tracks and then /02.bin.
        directory += "/" + *found;
    }
    return Walk{directory, "", false};
}

// Splits at both separators, as sheets come from DOS and Windows too: D:\Rips\02.bin gives D:,
// Rips and 02.bin. There is always at least one name, and a leading separator makes the first one
// empty.
std::vector<std::string> names_of(const std::string& path)
{
    std::vector<std::string> names(1);
    for (char c : path) {
        if (c == '/' || c == '\\') {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    return names;
}

} // namespace

bool is_data(TrackMode mode) { return mode != TrackMode::AUDIO; }

// MODE1/2048 stores only a sector's user data; the other modes, audio included, store the whole
// raw frame.
long sector_bytes(TrackMode mode) { return mode == TrackMode::MODE1_2048 ? 2048 : RAW_FRAME_BYTES; }

Result<CueSheet> parse_cue_sheet(std::string_view text, const std::string& name) { return Parser(name).parse(text); }

// Pairs files with the sheet's files by position and stops at the shorter list. The tracks keep
// their numbers and modes; only the file names and kinds are new.
std::string composed_cue_sheet(const CueSheet& sheet, const std::vector<ComposedFile>& files)
{
    std::string text;
    long postgap = 0;  // the previous track's, given as this one's pregap
    for (std::size_t f = 0; f < sheet.files.size() && f < files.size(); ++f) {
        text += "FILE \"" + files[f].name + "\" " + (files[f].kind == TrackKind::OGG ? "OGG" : "BINARY") + "\n";
        const std::vector<CueTrack>& tracks = sheet.files[f].tracks;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const CueTrack& track = tracks[t];
            char number[8];
            std::snprintf(number, sizeof number, "%02d", track.number);
            text += "  TRACK " + std::string(number) + " " + std::string(mode_word(track.mode)) + "\n";
            // No POSTGAP is written: a track's postgap of 00:02:00 and the next one's pregap of
            // 00:01:00 become PREGAP 00:03:00. As postgap is declared outside both loops, this
            // also works from one file to the next.
            if (track.pregap + postgap > 0) {
                text += "    PREGAP " + msf(track.pregap + postgap) + "\n";
            }
            postgap = track.postgap;
            // The first track of a file whose INDEX 01 is not at the start: an index1 of 150 gives
            // INDEX 00 00:00:01 and INDEX 01 00:02:01, still 150 frames apart. Its own index0 is
            // not used, as it may be a position in the previous file.
            if (t == 0 && track.index1 > 0) {
                text += "    INDEX 00 00:00:01\n    INDEX 01 " + msf(track.index1 + 1) + "\n";
                continue;
            }
            // An INDEX 00 at the same position as INDEX 01 marks no gap and is left out.
            if (t > 0 && track.index0 >= 0 && track.index0 < track.index1) {
                text += "    INDEX 00 " + msf(track.index0) + "\n";
            }
            text += "    INDEX 01 " + msf(track.index1) + "\n";
        }
    }
    return text;
}

Result<std::string> find_track_file(const std::string& cue, const std::string& directory, const CueFile& file)
{
    std::vector<std::string> names = names_of(file.name);
    const std::string& first = names.front();
    // Only a leading slash makes a path absolute here. One with a leading backslash also has an
    // empty first name, but is looked up from the sheet's directory.
    bool absolute = first.empty() && file.name[0] == '/';
    if (first.size() == 2 && std::isalpha(static_cast<unsigned char>(first[0])) && first[1] == ':') {
        names.erase(names.begin());  // another machine's drive
    }
    // As written, then the shorter ends of the path beside the cue sheet:
    // "D:\Rips\Game\Tracks\02.bin" in a cue sheet in D:\Rips\Game meant
    // Tracks\02.bin.
    Walk found = walk(absolute ? "" : directory, names);
    // Tries the longest end first and stops at the first that exists. For the path above that is
    // Rips/Game/Tracks/02.bin, Game/Tracks/02.bin, then Tracks/02.bin. When all fail, found still
    // holds the first walk, so the message names what was missing from the path as written.
    for (std::size_t start = 1; found.path.empty() && start < names.size(); ++start) {
        auto end = std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(start), names.end());
        if (Walk shorter = walk(directory, end); !shorter.path.empty()) {
            found = shorter;
        }
    }
    Message where(cue, ":", file.line, ": FILE ", file.name, ": ");
    if (found.path.empty()) {
        return Failure{FAILED, found.several ? Message(where, "more than one name differs from ", found.missing,
                                                       " only in case, in ", directory)
                                             : Message(where, "no file ", found.missing, " (looked for in ", directory, ")")};
    }
    struct stat status;
    // stat() follows links, so a link to a regular file will do, while a directory or a dangling
    // link is refused.
    if (stat(found.path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return Failure{FAILED, Message(where, found.path, " is no regular file")};
    }
    return found.path;
}

Result<CueDisc> read_cue_disc(const std::string& path)
{
    Result<std::string> text = read_regular_file(path, CUE_SHEET_LIMIT);
    if (!text) {
        return text.failure();
    }
    auto sheet = parse_cue_sheet(*text, path);
    if (!sheet) {
        return sheet.failure();
    }
    // Track files are looked up beside the sheet's resolved path, not beside the path it was given
    // as.
    std::optional<std::string> real = handover::resolved_path(path);
    if (!real) {
        return Failure{FAILED, Message("cannot find the directory of ", path, ": ", cause(errno))};
    }
    std::string directory = *real;
    // Leaves the directory without its final slash. For a sheet in the root this is the empty
    // string, which walk() takes as the root. The path must contain a slash: erase() throws when
    // rfind() finds none.
    directory.erase(directory.rfind('/'));
    CueDisc disc{*sheet, {}};
    // Adds one path for each FILE in the sheet's order, so paths[i] belongs to sheet.files[i]. One
    // file that is not found fails the whole disc.
    for (const CueFile& file : disc.sheet.files) {
        auto found = find_track_file(path, directory, file);
        if (!found) {
            return found.failure();
        }
        disc.paths.push_back(*found);
    }
    return disc;
}

} // namespace play
