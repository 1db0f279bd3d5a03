// A drive table in a fresh prefix, as a user makes one: C: a link to
// drive_c, as Wine makes it, D: a plain directory. Whoever enters it sees
// only this table, never the user's own ~/.wine. Each table has a prefix
// of its own name: the DOS services learn a prefix afresh only when its
// name changes, as it never does within a real run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host_files.h"
#include "scratch_directory.h"
#include "scoped_variable.h"

class DriveTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_cwd = std::filesystem::current_path().string();
        make_table();
        arrange();
    }

    // What a fixture adds to every new table.
    virtual void arrange() {}

    void TearDown() override
    {
        std::filesystem::current_path(saved_cwd);
    }

    // A new table in place of this one, arranged as the first was, under a
    // new name so that the DOS services learn it afresh.
    void fresh_table()
    {
        std::filesystem::current_path(saved_cwd);
        make_table();
        arrange();
    }

    std::string path(const std::string& name) const { return table_->path(name); }

    // The host directory of a drive's root, and of a path below it.
    std::string drive(char letter, const std::string& below = "") const
    {
        std::string root = path(letter == 'C' ? "drive_c" : "dosdevices/d:");
        return below.empty() ? root : root + "/" + below;
    }

    // Points the DOS services at this table and starts in where.
    void enter(const std::string& where) const
    {
        prefix_setting.set(directory);
        home_setting.set(path("home"));
        std::filesystem::current_path(where);
    }

    std::string state() const { return read_host_file(path("dos-state")); }

    std::string directory;  // the prefix
    // The settings the DOS services find the table by, as the test found
    // them once it is done.
    const ScopedVariable prefix_setting{"WINEPREFIX"};
    const ScopedVariable home_setting{"HOME"};

private:
    void make_table()
    {
        table_ = std::make_unique<ScratchDirectory>("drives");
        directory = table_->path();
        std::filesystem::create_directories(path("drive_c"));
        std::filesystem::create_directories(path("dosdevices/d:"));
        std::filesystem::create_directory_symlink("../drive_c", path("dosdevices/c:"));
    }

    std::unique_ptr<ScratchDirectory> table_;
    std::string saved_cwd;
};
