// A drive table in a fresh prefix, as a user makes one: C: a link to
// drive_c, as Wine makes it, D: a plain directory. Whoever enters it sees
// only this table, never the user's own ~/.wine. Each table has a prefix
// of its own name: the DOS services learn a prefix afresh only when its
// name changes, as it never does within a real run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "host_files.h"
#include "scratch_directory.h"

class DriveTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_cwd = std::filesystem::current_path().string();
        saved_prefix = saved("WINEPREFIX");
        saved_home = saved("HOME");
        make_table();
        arrange();
    }

    // What a fixture adds to every new table.
    virtual void arrange() {}

    void TearDown() override
    {
        std::filesystem::current_path(saved_cwd);
        restore("WINEPREFIX", saved_prefix);
        restore("HOME", saved_home);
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
        setenv("WINEPREFIX", directory.c_str(), 1);
        setenv("HOME", path("home").c_str(), 1);
        std::filesystem::current_path(where);
    }

    std::string state() const { return read_host_file(path("dos-state")); }

    std::string directory;  // the prefix

private:
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    }

    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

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
    std::optional<std::string> saved_prefix, saved_home;
};
