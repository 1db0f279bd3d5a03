// Drive C compared around an installer that leaves no record: the two
// snapshots and the comparison, on a drive C of 100,000 files in the file
// system's cache, beside the standard library's walk of the same tree by
// names and by names and sizes.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "drive_snapshot.h"
#include "installed_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace play;

// 100 directories at the top of drive C, 10 in each and 100 files in each
// of those, 8.3 names as a DOS game's, a third of the files not empty; in
// the temporary directory, whose file system is the disk's here.
class DriveC {
public:
    static constexpr int FILES = 100 * 10 * 100;

    DriveC()
    {
        const char* temporary = std::getenv("TMPDIR");
        root_ = (temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") +
                std::string("/brumvel-drive-c-bench-") + std::to_string(getpid());
        fs::create_directories(root_);
        for (int top = 0; top < 100; ++top) {
            std::string first = root_ + "/GAME" + std::to_string(top);
            mkdir(first.c_str(), 0755);
            for (int middle = 0; middle < 10; ++middle) {
                std::string second = first + "/DATA" + std::to_string(middle);
                mkdir(second.c_str(), 0755);
                for (int file = 0; file < 100; ++file) {
                    std::string name = second + "/LEVEL" + std::to_string(file) + ".DAT";
                    int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                    if (file % 3 == 0 && write(fd, "level", 5) != 5) {
                        std::abort();
                    }
                    close(fd);
                }
            }
        }
    }
    ~DriveC() { fs::remove_all(root_); }
    DriveC(const DriveC&) = delete;
    DriveC& operator=(const DriveC&) = delete;

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

const DriveC& drive_c()
{
    static const DriveC drive;
    static bool warm = snapshot_drive(drive.root()).operator bool();  // into the cache once
    benchmark::DoNotOptimize(warm);
    return drive;
}

DriveSnapshot snapshot(const std::string& root, unsigned threads = SnapshotLimits{}.threads)
{
    Result<DriveSnapshot> taken = snapshot_drive(root, {.threads = threads});
    if (!taken) {
        std::abort();
    }
    return std::move(*taken);
}

// The goal: both snapshots and the comparison, the installer's directory
// made between them (not timed) and told.
void BM_InstallerComparison(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    const std::string installed = root + "/GAME42/NEWGAME";
    for (auto _ : state) {
        DriveSnapshot before = snapshot(root);
        state.PauseTiming();
        mkdir(installed.c_str(), 0755);
        close(open((installed + "/PLAY.EXE").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        state.ResumeTiming();
        DriveSnapshot after = snapshot(root);
        std::variant<Installed, Untold> told = compare_drive_c(before, after, "PLAY.EXE");
        state.PauseTiming();
        if (told != std::variant<Installed, Untold>(Installed{{"GAME42", "NEWGAME"}})) {
            state.SkipWithError("the comparison did not tell the installer's directory");
        }
        fs::remove_all(installed);
        state.ResumeTiming();
    }
    state.counters["files"] = DriveC::FILES;
}
BENCHMARK(BM_InstallerComparison)->Unit(benchmark::kMillisecond)->UseRealTime();

// One snapshot, by the threads that list side by side.
void BM_DriveSnapshot(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    for (auto _ : state) {
        benchmark::DoNotOptimize(snapshot(root, static_cast<unsigned>(state.range(0))));
    }
}
BENCHMARK(BM_DriveSnapshot)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The comparison alone, of two snapshots that differ by the installer's
// directory.
void BM_CompareDriveC(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    DriveSnapshot before = snapshot(root);
    std::vector<DirectoryListing> listings = before.listings();
    listings.push_back({"GAME42/NEWGAME", {"PLAY.EXE"}, {}});
    std::ranges::find(listings, "GAME42", &DirectoryListing::path)->directories.push_back("NEWGAME");
    DriveSnapshot after(listings);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compare_drive_c(before, after, "PLAY.EXE"));
    }
}
BENCHMARK(BM_CompareDriveC)->Unit(benchmark::kMillisecond);

// The floor: a bare loop of readdir on one thread, which keeps nothing,
// and the same with a stat of every name, as sizes would cost.
std::size_t walk(int fd, bool with_stat)
{
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
        std::abort();
    }
    std::size_t names = 0;
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        ++names;
        struct stat status;
        if (with_stat && fstatat(dirfd(directory), name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            std::abort();
        }
        if (entry->d_type == DT_DIR) {
            names += walk(openat(dirfd(directory), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), with_stat);
        }
    }
    closedir(directory);
    return names;
}

void BM_ReaddirFloor(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    for (auto _ : state) {
        benchmark::DoNotOptimize(walk(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), state.range(0) != 0));
    }
}
BENCHMARK(BM_ReaddirFloor)->ArgName("stat")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers: the standard library's walk, by names (the kinds come with
// the listing) and by names and sizes (a stat of every file).
void BM_FilesystemWalk(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    for (auto _ : state) {
        std::size_t names = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            names += entry.is_regular_file() || entry.is_directory();
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_FilesystemWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilesystemWalkWithSizes(benchmark::State& state)
{
    const std::string& root = drive_c().root();
    for (auto _ : state) {
        std::uintmax_t bytes = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_FilesystemWalkWithSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
