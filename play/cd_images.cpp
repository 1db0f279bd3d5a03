/*
 * Reads the images of a game's CD into Disc records, stopping at the first fault. A cue sheet is
 * parsed, has its files checked and then gives the volume of its first track; any other image is
 * checked for its ISO 9660 signature before its volume is read. The records leave read_discs
 * without their given files, which give_music fills in afterwards.
 */
#include "cd_images.h"

#include "cd_mount.h"
#include "text.h"

namespace play {

namespace {

bool is_cue_sheet(const std::string& path)
{
    // For a name under four characters size() - 4 would wrap round and substr would throw, so such
    // a name is compared whole.
    return ascii_lower(path.substr(path.size() >= 4 ? path.size() - 4 : 0)) == ".cue";
}

Result<Volume> iso_volume(const std::string& path)
{
    if (Result<> image = check_iso_image(path); !image) {
        return image.failure();
    }
    return read_volume(iso_data_track(path));
}

// The volume of a cue sheet's first track, or why DOSBox cannot mount the
// disc.
Result<Volume> first_track_volume(const std::string& path, const CueDisc& sheet)
{
    // An empty path means that the first track is audio. The front() calls below count on a sheet
    // with at least one file, and a track in it.
    DataTrack data = cue_data_track(sheet);
    if (data.path.empty()) {
        const CueTrack& first = sheet.sheet.files.front().tracks.front();
        return Failure{FAILED, Message(path, ":", first.line, ": TRACK 01 is AUDIO: DOSBox mounts a CD whose first "
                                       "track holds its files")};
    }
    Result<Volume> volume = read_volume(data);
    if (!volume) {
        return Failure{FAILED, Message(path, ": ", volume.failure().message)};
    }
    return volume;
}

Result<Disc> read_iso(const std::string& path)
{
    Result<Volume> volume = iso_volume(path);
    if (!volume) {
        return volume.failure();
    }
    return Disc{path, false, iso_data_track(path), *volume, {}, {}, {}};
}

Result<Disc> read_cue(const std::string& path, const Result<std::string>& cache)
{
    Result<CueDisc> sheet = read_cue_disc(path);
    if (!sheet) {
        return sheet.failure();
    }
    Result<std::vector<TrackFile>> files = check_track_files(path, *sheet, cache);
    if (!files) {
        return files.failure();
    }
    Result<Volume> volume = first_track_volume(path, *sheet);
    if (!volume) {
        return volume.failure();
    }
    return Disc{path, true, cue_data_track(*sheet), *volume, sheet->sheet, *files, {}};
}

} // namespace

Result<Volume> image_volume(const std::string& image)
{
    if (!is_cue_sheet(image)) {
        return iso_volume(image);
    }
    Result<CueDisc> sheet = read_cue_disc(image);
    if (!sheet) {
        return sheet.failure();
    }
    return first_track_volume(image, *sheet);
}

std::vector<std::string> image_names(std::string_view value)
{
    std::vector<std::string> names;
    // The <= lets the text after a last comma count even when it is empty: "a, b," gives a, b and
    // an empty name, and an empty value gives one empty name.
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t comma = std::min(value.find(',', start), value.size());
        names.push_back(trimmed(value.substr(start, comma - start)));
        start = comma + 1;
    }
    return names;
}

Result<std::vector<Disc>> read_discs(const std::vector<std::string>& images)
{
    // Filled at the first cue sheet and shared by the later ones, so that ISO images alone never
    // make the cache directory. A failure to make it is handed on to check_track_files rather than
    // returned here.
    std::optional<Result<std::string>> cache;
    std::vector<Disc> discs;
    for (const std::string& image : images) {
        if (!is_cue_sheet(image)) {
            Result<Disc> disc = read_iso(image);
            if (!disc) {
                return disc.failure();
            }
            discs.push_back(*disc);
            continue;
        }
        if (!cache) {
            cache = tracks_cache();
        }
        Result<Disc> disc = read_cue(image, *cache);
        if (!disc) {
            return disc.failure();
        }
        discs.push_back(*disc);
    }
    return discs;
}

void give_music(std::vector<Disc>& discs)
{
    for (Disc& disc : discs) {
        if (disc.cue) {
            disc.given = give_track_files(disc.image, disc.files);
        }
    }
}

} // namespace play
