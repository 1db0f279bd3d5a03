// What a drive holds, by names alone: its directories and regular files,
// never their contents, so that drive C before an installer and after it
// can be compared (installed_directory.h). Links are not followed, and
// nothing else that a name may reach is kept: an installer in DOS makes
// directories and regular files only.
//
// Sizes are not taken: the comparison looks for new directories and the
// files in them, which their names tell, and a size costs a stat of every
// file, which makes the listing four times as long (bench/README.md).
//
// A drive that is too large or too deep (a loop of mounts) cannot hold the
// command: the listing stops at the limits, and the snapshot says that it
// is not whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace play {

struct DirectoryListing {
    std::string path;                      // below the root, host names between "/"; "" for the root
    std::vector<std::string> files;        // regular files, in no order
    std::vector<std::string> directories;  // in no order
};

class DriveSnapshot {
public:
    DriveSnapshot() = default;
    // Listings of distinct paths, in any order; whole: none was left out.
    explicit DriveSnapshot(std::vector<DirectoryListing> listings, bool whole = true);

    // By path, in byte order.
    const std::vector<DirectoryListing>& listings() const { return listings_; }
    // The listing of a directory; null when it was not listed.
    const DirectoryListing* find(std::string_view path) const;
    bool whole() const { return whole_; }

private:
    std::vector<DirectoryListing> listings_;
    bool whole_ = true;
};

struct SnapshotLimits {
    // The names read in all; past them the snapshot is not whole. Ten
    // times a large drive C.
    std::size_t names = 1'000'000;
    // Directories this many names below the root are listed, and none
    // deeper: no install record can name a deeper one (each name and its
    // backslash take two of the 63 bytes after "C:\").
    std::size_t depth = 32;
    // Directories are listed side by side, for a drive in the file
    // system's cache is listed at the speed of the processor.
    unsigned threads = 4;
};

// The snapshot of the directory tree at root (links followed to root
// itself, not below it). A directory that cannot be listed is kept with
// nothing in it. A Failure when root cannot be listed at all.
Result<DriveSnapshot> snapshot_drive(const std::string& root, const SnapshotLimits& limits = {});

} // namespace play
