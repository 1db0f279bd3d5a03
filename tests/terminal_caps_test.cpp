// The terminal's description as input: parameterized strings that tiparm
// could misread are refused, with the most bytes the others can give;
// descriptions with faults compiled by tic lose the capabilities that the
// console could not use safely, and only those; and every description on
// the system passes the checks whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "scoped_variable.h"
#include "terminal_caps.h"
#include "terminfo_entries.h"

// Last, for its macros are named as the capabilities are.
#include <term.h>

namespace {

TEST(FilledLength, IsTheMostBytesOrNoneWhereTiparmCouldMisreadTheString)
{
    struct Case {
        std::string text;
        int given;
        std::optional<std::size_t> length;
    };
    const std::string deep = terminfo::repeated("%?%p1%t", 17);
    const Case cases[] = {
        // Of real descriptions: a cursor address, and a colour in one of
        // three ranges (the longest branch counts).
        {"\x1b[%i%p1%d;%p2%dH", 2, 26},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, 19},
        // Output of every kind, and operations that give none.
        {"%%%c%'x'%{255}%PA%gA%Pz%gz%+%-%*%{10}%/%'x'%m%&%|%^%=%>%<%A%O%!%~%i", 1, 2},
        // A division only by a positive constant just before it: the
        // least int by -1 traps.
        {"%p1%{10}%/%d%p1%' '%m%c", 1, 12},
        {"%p1%{0010}%/%d", 1, 11},
        {"%p1%p2%/%d", 2, std::nullopt},
        {"%p1%{0}%m%d", 1, std::nullopt},
        {"%p1%{00}%/%d", 1, std::nullopt},
        {"%p1%'\xff'%/%d", 1, std::nullopt},
        {"%{10}%p1%/%d", 1, std::nullopt},
        {"%p1%{10}%d%/", 1, std::nullopt},
        {"%/", 0, std::nullopt},
        {"%d", 0, 11},
        {"%:-5d", 0, 11},
        {"%#x", 0, 10},
        {"%X", 0, 8},
        {"%#o", 0, 12},
        {"% .20d", 0, 22},
        {"%30x", 0, 30},
        // Conditionals: a condition's own output, nested, else-if chains,
        // and one left open at the end, which tiparm ends there.
        {"%?X%p1%tY%;", 1, 2},
        {"%?%p1%t%?%p2%tAB%eC%;%eDEF%;", 2, 3},
        {"%?%p1%{1}%=%tA%e%p1%{2}%=%tBB%eCCC%;", 1, 3},
        {"%?%p1%t12345", 1, 5},
        // A string where there are only numbers.
        {"%p1%s", 2, std::nullopt},
        {"%p1%l%d", 1, std::nullopt},
        {"%p1%:-10s", 1, std::nullopt},
        // Parameters beyond those given, or none at all.
        {"%p3%d", 2, std::nullopt},
        {"%p2%d", 1, std::nullopt},
        {"%p0%d", 2, std::nullopt},
        {"%p", 2, std::nullopt},
        // Operations cut short or undefined.
        {"%", 1, std::nullopt},
        {"%z", 1, std::nullopt},
        {"%P1", 1, std::nullopt},
        {"%g", 1, std::nullopt},
        {"%'a", 1, std::nullopt},
        {"%'", 1, std::nullopt},
        {"%{12", 1, std::nullopt},
        {"%{}", 1, std::nullopt},
        {"%{-1}", 1, std::nullopt},
        {"%{1234567890}", 1, std::nullopt},
        {"%:+d", 1, std::nullopt},
        {"%10000d", 1, std::nullopt},
        {"%.5.5d", 1, std::nullopt},
        {"%5c", 1, std::nullopt},
        // Conditional parts out of place, and nesting deeper than any
        // description has.
        {"%t", 1, std::nullopt},
        {"%e", 1, std::nullopt},
        {"%;", 1, std::nullopt},
        {"%?%;", 1, std::nullopt},
        {"%?%p1%tA%tB%;", 1, std::nullopt},
        {"%?%p1%tA%eB%eC%;", 1, std::nullopt},
        {deep, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filled_length(c.text, c.given), c.length) << c.text << " with " << c.given;
    }
}

TEST(TerminalCaps, AFaultyCapabilityIsRefusedAndSoIsWhatSetsTheStateThatItPutsBack)
{
    struct Case {
        const terminfo::Entry& entry;
        std::set<Capability> absent;  // refused, or cancelled in the entry
    };
    const Case cases[] = {
        {terminfo::cup_string, {CAP_CUP}},
        {terminfo::colour_string, {CAP_SETAF, CAP_SETAB}},
        {terminfo::cup_third_parameter, {CAP_CUP}},
        {terminfo::colour_too_long, {CAP_SETAF}},
        {terminfo::cup_division, {CAP_CUP}},
        {terminfo::colour_division, {CAP_SETAF, CAP_SETAB}},
        {terminfo::malformed_moves, {CAP_HPA, CAP_VPA, CAP_CUF, CAP_ECH, CAP_DL, CAP_IL}},
        {terminfo::malformed_colour, {CAP_SETAB}},
        {terminfo::long_rmcup, {CAP_RMCUP, CAP_SMCUP}},
        {terminfo::long_cnorm, {CAP_CNORM, CAP_CIVIS, CAP_SMCUP, CAP_RMCUP}},
        {terminfo::rmcup_at_limit, {}},
        {terminfo::rmcup_over_limit, {CAP_RMCUP, CAP_SMCUP}},
        {terminfo::no_rmcup, {CAP_RMCUP, CAP_SMCUP}},
        {terminfo::no_cnorm, {CAP_CNORM, CAP_CIVIS, CAP_SMCUP, CAP_RMCUP}},
        {terminfo::no_rmkx, {CAP_RMKX, CAP_SMKX}},
        {terminfo::no_rmacs, {CAP_RMACS, CAP_SMACS, CAP_ENACS}},
        {terminfo::no_smam, {CAP_SMAM, CAP_RMAM}},
        {terminfo::no_sgr0, {CAP_SGR0, CAP_BOLD, CAP_BLINK, CAP_REV, CAP_SETAF, CAP_SETAB}},
    };
    std::vector<terminfo::Entry> entries;
    for (const Case& c : cases) {
        entries.push_back(c.entry);
    }
    terminfo::Database database(entries);
    ASSERT_TRUE(database.compiled);
    const ScopedVariable terminfo_directory("TERMINFO", database.path().c_str());
    int fd = STDOUT_FILENO;
    TerminalCaps base;
    ASSERT_TRUE(base.load("xterm-256color", fd));
    std::set<Capability> in_base;
    for (int c = 0; c < CAP_COUNT; ++c) {
        if (base.has(static_cast<Capability>(c))) {
            in_base.insert(static_cast<Capability>(c));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        TerminalCaps caps;
        ASSERT_TRUE(caps.load(c.entry.name, fd));
        for (int i = 0; i < CAP_COUNT; ++i) {
            auto capability = static_cast<Capability>(i);
            bool kept = in_base.count(capability) != 0 && c.absent.count(capability) == 0;
            EXPECT_EQ(caps.has(capability), kept) << "capability " << i;
        }
    }
    TerminalCaps at_limit;
    ASSERT_TRUE(at_limit.load(terminfo::rmcup_at_limit.name, fd));
    EXPECT_EQ(at_limit[CAP_RMCUP].size(), TerminalCaps::LONGEST);
}

// The parameter check and the limit on length refuse nothing of the
// descriptions that the system has.
TEST(TerminalCaps, EveryDescriptionOnTheSystemPassesTheChecks)
{
    struct Use {
        const char* name;
        int parameters;
    };
    const Use uses[] = {
        {"clear", 0}, {"cup", 2},   {"hpa", 1},   {"vpa", 1},   {"cuf", 1},   {"ech", 1},   {"dl", 1},
        {"il", 1},    {"dl1", 0},   {"il1", 0},   {"sgr0", 0},  {"bold", 0},  {"blink", 0}, {"rev", 0},
        {"setaf", 1}, {"setab", 1}, {"op", 0},    {"smacs", 0}, {"rmacs", 0}, {"enacs", 0}, {"acsc", 0},
        {"civis", 0}, {"cnorm", 0}, {"rmam", 0},  {"smam", 0},  {"smcup", 0}, {"rmcup", 0}, {"smkx", 0},
        {"rmkx", 0},  {"bel", 0},
    };
    ASSERT_EQ(std::size(uses), static_cast<std::size_t>(CAP_COUNT));
    int descriptions = 0;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code absent;
        for (const auto& file : std::filesystem::recursive_directory_iterator(directory, absent)) {
            std::string name = file.path().filename().string();
            int error = 0;
            if (!file.is_regular_file() || file.path().parent_path().filename().string().size() > 2 ||
                setupterm(name.c_str(), STDOUT_FILENO, &error) != 0) {
                continue;  // not a description, or one for a printing terminal
            }
            ++descriptions;
            for (const Use& use : uses) {
                const char* string = tigetstr(use.name);
                if (string == nullptr || string == reinterpret_cast<const char*>(-1)) {
                    continue;
                }
                if (use.parameters == 0) {
                    EXPECT_LE(std::strlen(string), TerminalCaps::LONGEST) << name << " " << use.name;
                    continue;
                }
                std::optional<std::size_t> length = filled_length(string, use.parameters);
                EXPECT_TRUE(length && *length <= Seq::CAPACITY) << name << " " << use.name << "=" << string;
            }
            del_curterm(cur_term);
        }
    }
    EXPECT_GT(descriptions, 0);
}

} // namespace
