// The launcher: start-up, the install record check, the main menu, the text
// file viewer, and the operations through which every run ends.
#pragma once

#include <cstdint>

#include "diagnostics.h"
#include "dllist.h"
#include "launcher_status.h"
#include "memfile.h"
#include "window.h"

enum : int {
    STATUS_QUIT = 0,
    STATUS_INSTALL_AND_PLAY = 1,
    STATUS_PLAY_NO_SOUND = 2,
    STATUS_INSTALLED = 3,
    STATUS_NO_MEMORY = 4,
    STATUS_READ_FAILED = 5,
    STATUS_WRITE_FAILED = 6,
    STATUS_BREAK = 7,
};

// The leave codes that end with their own number are the statuses that the
// hand-over names; a Ctrl-Break ends as an exit does, and a fatal error
// with the failure status.
static_assert(STATUS_QUIT == handover::LAUNCHER_EXITED);
static_assert(STATUS_INSTALL_AND_PLAY == handover::LAUNCHER_INSTALL_AND_PLAY);
static_assert(STATUS_PLAY_NO_SOUND == handover::LAUNCHER_PLAY_NO_SOUND);
static_assert(STATUS_INSTALLED == handover::LAUNCHER_INSTALLED);

constexpr int INSTALL_RECORD_SIZE = 67;
constexpr int MENU_ENTRY_SIZE = 50;

extern Window* g_main_window;
extern std::uint16_t g_start_cursor_column;
extern std::uint16_t g_start_cursor_row;
extern const char g_title[];
extern const char g_menu_entries[5][MENU_ENTRY_SIZE];

void restore_screen();
[[noreturn]] void exit_with_status(int code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void check_install_record();
// The record check up to the hand-over: finds the record and makes its
// directory and drive current, leaving the drive designator ("D:"). False
// when there is no valid record; a hand-over that cannot be made true ends
// the process through fatal_error.
bool enter_install_record(char designator[3]);
void main_menu();
void view_text_file(const char* name);
// Splits the whole memory file into lines appended to lines, one string
// per line; the first read always happens, so an empty file gives one line.
void read_lines(MemFile* file, DLList* lines);
void draw_text_page(Window* window, DLList* lines, DLNode* top);
DLNode* move_lines(DLList* lines, DLNode* from, int count);
