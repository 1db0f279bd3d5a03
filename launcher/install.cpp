/*
 * Takes the launcher from start-up through the record check and the menu to the end of the
 * process. A valid install record ends the run before the menu appears; otherwise main_menu loops
 * over keys and either opens a text viewer or leaves with a status. The viewer loads a whole file
 * into a list of lines and redraws a page from whichever node is on top. g_main_window ties the
 * endings together: exit_with_status and fatal_error both call restore_screen, which acts only
 * while that pointer is set.
 */
#include "install.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bios_keys.h"
#include "break_guard.h"
#include "dos.h"
#include "keyboard.h"
#include "memfile.h"
#include "pc.h"
#include "screen.h"

Window* g_main_window = nullptr;
std::uint16_t g_start_cursor_column = 0;
std::uint16_t g_start_cursor_row = 0;

const char g_title[] = "PC BRUMVEL.\t\t\t\t\tWIN95 INSTALL V1.0b  2 Nov 1995.";

// The first entry must stay the longest, because main_menu centres the whole list by its length.
// The bracketed letters are only text: main_menu has its own cases for the keys.
const char g_menu_entries[5][MENU_ENTRY_SIZE] = {
    "[I] Install & Play Brumvel.   [Recomended]",
    "[P] Play Brumvel.             [NO Sound]",
    "[R] Read README file.",
    "[B] Read BOOTDISK file.",
    "[E] Exit.",
};

namespace {

// What the emulated PC cannot do ends the run as the program's own
// failures do.
void platform_failure(const char* message) { fatal_error("%s", message); }

} // namespace

int main()
{
    // Set before the other start-up calls, so that a failure reported during them already ends
    // through fatal_error.
    pc_set_failure_handler(platform_failure);
    setbuf(stdout, nullptr);
    std::printf("\n%s\n", g_title);
    install_break_guard();
    screen_init(0);
    screen_hide_cursor();
    // Kept before the first screen_set_cursor below moves the cursor; restore_screen returns to
    // this position.
    g_start_cursor_column = g_screen.cursor_column;
    g_start_cursor_row = g_screen.cursor_row;

    check_install_record();

    g_main_window = new (std::nothrow) Window(FRAME_NONE, 0, 0, static_cast<std::uint8_t>(g_screen.columns),
                                              static_cast<std::uint8_t>(g_screen.last_row + 1), 0x1F,
                                              nullptr, 0);
    check_alloc(g_main_window, 83, "install");
    // The second fill overwrites the top row of this one with blanks for the title, so their order
    // matters.
    screen_fill(0, 0, g_screen.columns, static_cast<std::uint16_t>(g_screen.last_row + 1), 0x1F, 0xB0);
    screen_fill(0, 0, g_screen.columns, 1, 0x1F, 0x20);
    screen_set_cursor(0, 0);
    screen_printf("%s", g_title);

    // Tested once the window exists, so that restore_screen does its work and the message lands on
    // the restored screen.
    if (g_screen.columns < 80) {
        restore_screen();
        std::printf("Must be in at least 80 column mode");
        std::exit(0);
    }

    main_menu();
    exit_with_status(STATUS_QUIT, "");
}

// Clearing the pointer makes a second call harmless, so an ending may call this without knowing
// how far start-up came.
void restore_screen()
{
    if (g_main_window == nullptr) {
        return;
    }
    delete g_main_window;
    g_main_window = nullptr;
    // Sets the count to one, whatever it had reached, ahead of the single show call.
    g_screen.hide_count = 1;
    screen_show_cursor();
    screen_set_cursor(static_cast<std::uint8_t>(g_start_cursor_column),
                      static_cast<std::uint8_t>(g_start_cursor_row));
    screen_place_cursor();
    screen_restore_mode();
}

// Restores the screen before printing anything. Codes 1 to 3 end with their own number after an
// optional message, quit and break both end with 0, and the rest wrap the message in a lead and a
// trail.
void exit_with_status(int code, const char* format, ...)
{
    restore_screen();

    // Both buffers are bounded: a message that does not fit is cut, and the
    // composed line keeps its closing "!" and line ends.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    if (code == STATUS_QUIT) {
        std::printf("%s", message);
        std::exit(0);
    }
    const char* lead;
    const char* trail = "!\n\n";
    switch (code) {
    case STATUS_INSTALL_AND_PLAY:
    case STATUS_PLAY_NO_SOUND:
    case STATUS_INSTALLED:
        if (message[0] != '\0') {
            // puts adds the line end, so an installed game on drive D prints "D:" on a line of its
            // own. An empty message prints no blank line.
            std::puts(message);
        }
        std::exit(code);
    case STATUS_BREAK:
        std::exit(0);
    case STATUS_NO_MEMORY:
        lead = "Not enough memory for malloc of ";
        trail = " bytes!\n\n";
        break;
    case STATUS_READ_FAILED:
        lead = "Reading ";
        break;
    case STATUS_WRITE_FAILED:
        lead = "Writing ";
        break;
    default:
        lead = "Undefined error ";
        break;
    }
    char line[512];
    // For a failed read the lead takes 8 bytes and the trail 3, so 512 - 1 - 8 - 3 leaves 500 for
    // the message.
    int room = static_cast<int>(sizeof line - 1 - std::strlen(lead) - std::strlen(trail));
    std::snprintf(line, sizeof line, "%s%.*s%s", lead, room, message, trail);
    std::puts(line);
    std::exit(code);
}

void fatal_error(const char* format, ...)
{
    restore_screen();
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "\n  ERROR\t%s!\n", message);
    std::exit(handover::LAUNCHER_FAILED);
}

bool enter_install_record(char designator[3])
{
    char record[INSTALL_RECORD_SIZE];
    std::FILE* file = dos_fopen("c:\\brumvel.dir", "r");
    if (file == nullptr) {
        return false;
    }
    // One element of 67 bytes must arrive whole: a 66-byte file is refused, and bytes after the
    // 67th are ignored.
    if (std::fread(record, INSTALL_RECORD_SIZE, 1, file) != 1) {
        std::fclose(file);
        return false;
    }
    std::fclose(file);
    if (record[0] < 'A' || record[0] > 'Z' || record[1] != ':') {
        return false;
    }
    // The path must end within the record: 67 bytes without a NUL are a
    // longer path cut short, which may name some other directory.
    if (std::memchr(record, '\0', INSTALL_RECORD_SIZE) == nullptr) {
        return false;
    }
    // Changing directory comes before the drive command and before designator is filled, so a
    // false result leaves the caller's array untouched.
    if (dos_chdir(record) != 0) {
        return false;
    }
    designator[0] = record[0];
    designator[1] = ':';
    designator[2] = '\0';
    // Status 3 tells the calling script that the directory is current and
    // kept for it: a drive change that did not take, or a state that could
    // not be kept, is a failure, not an installed game.
    if (dos_system(designator) != 0) {
        fatal_error("%s", dos_failure());
    }
    return true;
}

// Returns only when there is no valid record; otherwise the process ends here with status 3.
void check_install_record()
{
    char designator[3];
    if (enter_install_record(designator)) {
        exit_with_status(STATUS_INSTALLED, "%s", designator);
    }
}

namespace {

// The first entry row; the entries stand every other row from there. A
// screen of fewer than 10 rows has no room for that: the entries then stand
// on consecutive rows below the title bar, and those that would fall off
// the screen are left out.
struct MenuPlacement {
    int first_row;
    int step;
};

// Five entries on every other row span 9 rows. With last_row 24 the first stands on (24 - 9) / 2 =
// 7 and the last on 15. On consecutive rows they need last_row 5 to start on row 1; below that
// they start on row 0.
MenuPlacement place_menu()
{
    int last_row = g_screen.last_row;
    if (last_row >= 9) {
        return {(last_row - 9) / 2, 2};
    }
    return {last_row >= 5 ? 1 : 0, 1};
}

} // namespace

void main_menu()
{
    // The first entry has 42 characters, so 80 columns give (80 - 42) / 2 = 19. main has already
    // refused narrower screens, which keeps the unsigned subtraction from wrapping.
    std::uint8_t x = static_cast<std::uint8_t>(
        static_cast<unsigned>(g_screen.columns - std::strlen(g_menu_entries[0])) / 2);
    MenuPlacement placement = place_menu();
    int y = placement.first_row;
    for (const char* entry : g_menu_entries) {
        // An entry left out here can still be chosen, since the key loop does not depend on what
        // was drawn.
        if (y <= g_screen.last_row) {
            screen_set_attribute(g_main_window->text_attribute);
            g_main_window->goto_xy(x, static_cast<std::uint8_t>(y));
            g_main_window->printf("%s", entry);
        }
        y += placement.step;
    }

    bool done = false;
    while (!done) {
        if (g_break_pressed) {
            exit_with_status(STATUS_BREAK, "");
        }
        switch (static_cast<std::uint8_t>(read_key())) {
        case 'I':
        case 'i':
            exit_with_status(STATUS_INSTALL_AND_PLAY, "");
        case 'P':
        case 'p':
            exit_with_status(STATUS_PLAY_NO_SOUND, "");
        case 'R':
        case 'r':
            view_text_file("readme.txt");
            break;
        case 'B':
        case 'b':
            view_text_file("bootdisk.txt");
            break;
        case 'E':
        case 'e':
            done = true;
            break;
        default:
            break;
        }
    }
}

// A file that cannot be opened ends the process inside the MemFile constructor, before the window
// is created. The list is made as owner of its elements, so deleting it frees the strings that
// read_lines allocates.
void view_text_file(const char* name)
{
    MemFile* file = new (std::nothrow) MemFile(name, 0, "rb", 0x4000);
    check_alloc(file, 349, "install");
    Window* window = new (std::nothrow)
        Window(FRAME_DOUBLE, 0, 0, static_cast<std::uint8_t>(g_screen.columns),
               static_cast<std::uint8_t>(g_screen.last_row + 1), 0x1F, name, 0);
    check_alloc(window, 354, "install");
    DLList* lines = new (std::nothrow) DLList(1);
    check_alloc(lines, 358, "install");

    read_lines(file, lines);

    DLNode* top = lines->head();
    draw_text_page(window, lines, top);
    bool done = false;
    while (!done) {
        if (g_break_pressed) {
            exit_with_status(STATUS_BREAK, "");
        }
        int move;
        switch (read_key()) {
        case KEY_ESC:
            done = true;
            // Here continue goes back to the while test, skipping the move and the redraw, for
            // which move has no value.
            continue;
        case KEY_PAD_UP:
        case KEY_UP:
            move = -1;
            break;
        case KEY_PAD_DOWN:
        case KEY_DOWN:
            move = 1;
            break;
        case KEY_PAGE_UP:
            move = -window->inner_height;
            break;
        case KEY_PAGE_DOWN:
            move = window->inner_height;
            break;
        default:
            continue;
        }
        top = move_lines(lines, top, move);
        draw_text_page(window, lines, top);
    }

    delete lines;
    delete window;
    delete file;
}

void read_lines(MemFile* file, DLList* lines)
{
    char buffer[1024];
    do {
        // Takes at most 1023 bytes and keeps the line feed. A line of 1500 bytes becomes two
        // elements, of 1023 and 477.
        file->read_line(sizeof buffer, buffer);
        std::size_t length = std::strlen(buffer);
        char* line = new (std::nothrow) char[length + 1];
        check_alloc(line, 365, "install");
        std::memcpy(line, buffer, length + 1);
        lines->append(line);
    } while (!file->at_end());
}

// Writes every row at full inner width, so text from the previous page is overwritten. Longer
// lines are cut at the edge. The list must not be empty, as the first row reads the cursor's
// element without a test.
void draw_text_page(Window* window, DLList* lines, DLNode* top)
{
    char row[1024];
    screen_set_attribute(window->text_attribute);
    lines->set_current(top);
    bool exhausted = false;
    for (int r = 0; r < window->inner_height; ++r) {
        window->goto_xy(0, static_cast<std::uint8_t>(r));
        if (exhausted) {
            std::snprintf(row, sizeof row, "%*c", window->inner_width, ' ');
            window->put_string(row);
            continue;
        }
        const char* text = static_cast<const char*>(lines->data(nullptr));
        int column = 0;
        while (column < window->inner_width) {
            char byte = *text;
            // The pointer stays on the terminator, so the rest of the row fills with blanks.
            if (byte == '\0') {
                row[column++] = ' ';
            } else if (byte == '\t') {
                // Tabs run to the next multiple of 8: column 3 goes to 8, and column 8 to 16.
                int stop = (column / 8 + 1) * 8;
                while (column < stop && column < window->inner_width) {
                    row[column++] = ' ';
                }
                ++text;
            } else if (byte == '\r' || byte == '\n') {
                row[column++] = ' ';
                ++text;
            } else {
                row[column++] = byte;
                ++text;
            }
        }
        row[column] = '\0';
        window->put_string(row);
        // At the tail next leaves the cursor in place; without the flag the last line would repeat
        // down the page.
        if (!lines->next()) {
            exhausted = true;
        }
    }
    lines->set_current(top);
}

// Steps until count is used up or an end is reached, so a page up from the third line stops at the
// first. The final set_current(nullptr) changes nothing and returns the cursor.
DLNode* move_lines(DLList* lines, DLNode* from, int count)
{
    lines->set_current(from);
    if (count > 0) {
        for (int i = 0; i < count && lines->next(); ++i) {
        }
    } else {
        for (int i = 0; i < -count && lines->prev(); ++i) {
        }
    }
    return lines->set_current(nullptr);
}
