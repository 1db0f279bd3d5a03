/*
 * Lists a drive's whole tree with several threads and keeps the result sorted for lookup by path.
 * snapshot_drive opens the root, and the caller's thread and its helpers all run Listing::work,
 * which takes a waiting directory, lists it and queues its subdirectories. The queue, the count of
 * busy threads and the stop flag share one mutex. Once every thread has ended, result() either
 * throws the first failure again or hands the listings to a DriveSnapshot, which says whether the
 * name limit cut them short.
 */
#include "drive_snapshot.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace play {

DriveSnapshot::DriveSnapshot(std::vector<DirectoryListing> listings, bool whole)
    : listings_(std::move(listings)), whole_(whole)
{
    // The threads finish in no fixed order, and find's binary search needs the paths sorted.
    std::ranges::sort(listings_, {}, &DirectoryListing::path);
}

const DirectoryListing* DriveSnapshot::find(std::string_view path) const
{
    auto at = std::ranges::lower_bound(listings_, path, {}, &DirectoryListing::path);
    // The search gives the first path not below the one asked for, which may be another, hence the
    // comparison. The pointer leads into listings_ and lasts no longer than it.
    return at != listings_.end() && at->path == path ? &*at : nullptr;
}

namespace {

struct Pending {
    // Relative to the root, which is the empty path at depth 0.
    std::string path;
    std::size_t depth;
};

// One listing of the tree, shared by its threads: each takes a directory
// that is waiting, lists it, and leaves its subdirectories waiting for
// whichever thread is free, until none waits and none is being listed.
class Listing {
public:
    // The descriptor is borrowed: it must stay open until every thread is done.
    Listing(int root, const SnapshotLimits& limits) : root_(root), limits_(limits) { waiting_.push_back({"", 0}); }

    void work()
    {
        // Each thread gathers its own listings and takes the lock for them once, at its end.
        std::vector<DirectoryListing> listed;
        try {
            while (std::optional<Pending> next = take()) {
                DirectoryListing listing = list(next->path);
                // With a depth of 1 the root's subdirectories are still listed, but their own are
                // neither queued nor named in the snapshot. This does not count as cut short.
                if (next->depth >= limits_.depth) {
                    listing.directories.clear();
                }
                give_back(listing, next->depth + 1);
                listed.push_back(std::move(listing));
            }
            std::lock_guard lock(mutex_);
            std::ranges::move(listed, std::back_inserter(done_));
        } catch (...) {
            // An exception leaving a helper thread would end the process. It also skips give_back,
            // so busy_ stays raised and only stop_ can release the waiting threads.
            fail(std::current_exception());
        }
    }

    // Reads without the lock and moves the listings out, so it is called once, after all the
    // threads have ended.
    DriveSnapshot result()
    {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return DriveSnapshot(std::move(done_), !cut_);
    }

private:
    std::optional<Pending> take()
    {
        std::unique_lock lock(mutex_);
        // An empty queue alone is not the end, as a busy thread may still add to it; empty with
        // none busy is.
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty() || busy_ == 0; });
        if (stop_ || waiting_.empty()) {
            return std::nullopt;
        }
        Pending next = std::move(waiting_.back());
        waiting_.pop_back();
        ++busy_;
        return next;
    }

    void give_back(const DirectoryListing& listing, std::size_t depth)
    {
        std::lock_guard lock(mutex_);
        for (const std::string& name : listing.directories) {
            // The root's path is empty, so its entries get no leading slash: "A", then "A/B".
            waiting_.push_back({listing.path.empty() ? name : listing.path + "/" + name, depth});
        }
        // Lowered under the same lock that queued the subdirectories. Done earlier, another thread
        // could see nothing waiting and none busy, and leave too soon.
        --busy_;
        changed_.notify_all();
    }

    void fail(std::exception_ptr failure)
    {
        std::lock_guard lock(mutex_);
        failure_ = failure_ ? failure_ : failure;
        stop_ = true;
        changed_.notify_all();
    }

    // The names of one directory by their kinds as the listing gives them,
    // asked of the file system only when the listing does not say.
    DirectoryListing list(const std::string& path)
    {
        DirectoryListing listing{path, {}, {}};
        // O_NOFOLLOW refuses a directory that has been replaced by a symbolic link since its
        // parent was listed.
        int fd = openat(root_, path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Once fdopendir succeeds the stream owns fd and closedir closes it; when it fails, fd is
        // still ours to close.
        std::unique_ptr<DIR, int (*)(DIR*)> directory(fd < 0 ? nullptr : fdopendir(fd), closedir);
        if (directory == nullptr) {
            int error = errno;
            if (fd >= 0) {
                close(fd);
            }
            // Lack of memory ends the whole snapshot. Any other error, such as a directory that
            // may not be read, gives an empty listing and the rest goes on.
            if (error == ENOMEM) {
                throw std::bad_alloc();
            }
            return listing;
        }
        std::size_t names = 0;
        while (const dirent* entry = readdir(directory.get())) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            ++names;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat status;
                // Links are not followed, so a link, like a device, is in neither list, though it
                // counts towards the name limit.
                if (fstatat(dirfd(directory.get()), name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
                }
            }
            if (type == DT_DIR) {
                listing.directories.emplace_back(name);
            } else if (type == DT_REG) {
                listing.files.emplace_back(name);
            }
        }
        // The atomic sum includes this directory: with a limit of 100, 90 names and then 20 make
        // 110 and stop the work. This listing is still kept, and the give_back that follows wakes
        // the waiting threads.
        if ((names_ += names) > limits_.names) {
            std::lock_guard lock(mutex_);
            cut_ = stop_ = true;
        }
        return listing;
    }

    const int root_;
    const SnapshotLimits limits_;
    std::atomic<std::size_t> names_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Pending> waiting_;
    // Directories taken but not yet given back.
    std::size_t busy_ = 0;
    bool stop_ = false;
    bool cut_ = false;
    std::exception_ptr failure_;
    std::vector<DirectoryListing> done_;
};

// Threads that take no signal, which are the command's to handle, and that
// end before the listing does. Threads that cannot be made leave the work
// to those that could, the caller's own at least.
void list_side_by_side(Listing& listing, unsigned threads)
{
    std::vector<std::jthread> helpers;
    {
        sigset_t all, saved;
        sigfillset(&all);
        // A new thread inherits the mask of the one that makes it, so signals are blocked while
        // the helpers are made and the caller's mask is put back afterwards.
        pthread_sigmask(SIG_BLOCK, &all, &saved);
        try {
            // The caller counts as one: 4 threads mean 3 helpers, and 0 or 1 mean none.
            while (helpers.size() + 1 < threads) {
                helpers.emplace_back([&listing] { listing.work(); });
            }
        } catch (const std::exception&) {
            // fewer threads, or the caller's alone
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    }
    // The caller works too. On return the jthreads are joined, so no helper outlives this call.
    listing.work();
}

} // namespace

Result<DriveSnapshot> snapshot_drive(const std::string& root, const SnapshotLimits& limits)
{
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Failure{FAILED, Message("cannot list ", root, ": ", cause(errno))};
    }
    Listing listing(fd, limits);
    list_side_by_side(listing, limits.threads);
    // Every thread has been joined by now, so none still opens directories through fd.
    close(fd);
    return listing.result();
}

} // namespace play
