// The interrupts that reach the program: the vectors it sets and reads
// through DOS (functions 25h and 35h), and the Ctrl-Break key, which is
// SIGINT on the host.
#include <csignal>

#include "console.h"
#include "dos.h"
#include "pc.h"

namespace {

constexpr std::uint16_t CODE_SELECTOR = 0x0170;
constexpr std::uint16_t DATA_SELECTOR = 0x0178;
// The BIOS's own Ctrl-Break vector: an IRET in the system ROM.
constexpr InterruptVector BIOS_BREAK_VECTOR{0xF000, 0xFF53};

InterruptVector program_vectors[256];
// What SIGINT did before the program took it over.
struct sigaction host_sigint;
bool sigint_taken;

// What the BIOS keyboard interrupt does on Ctrl-Break: the key into the
// buffer, then interrupt 1Bh, then the console woken to hand the key over.
void on_sigint(int)
{
    pc_store_break_key();
    dos_run_vector(0x1B);
    pc_console().wake();
}

bool is_program_vector(InterruptVector v) { return v.selector == CODE_SELECTOR && v.offset != 0; }

InterruptVector get_break_vector()
{
    if (sigint_taken) {
        return program_vectors[0x1B];
    }
    struct sigaction current;
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN) {
        return {0, 0};
    }
    return BIOS_BREAK_VECTOR;
}

void set_break_vector(InterruptVector vector)
{
    if (is_program_vector(vector)) {
        program_vectors[0x1B] = vector;
        if (!sigint_taken) {
            struct sigaction take {};
            take.sa_handler = on_sigint;
            sigemptyset(&take.sa_mask);
            take.sa_flags = SA_RESTART;
            sigaction(SIGINT, &take, &host_sigint);
            sigint_taken = true;
        }
        return;
    }
    program_vectors[0x1B] = {0, 0};
    if (sigint_taken) {
        sigaction(SIGINT, &host_sigint, nullptr);
        sigint_taken = false;
    }
    if (is_null(vector)) {
        std::signal(SIGINT, SIG_IGN);
    }
}

} // namespace

std::uint16_t dos_code_selector() { return CODE_SELECTOR; }
std::uint16_t dos_data_selector() { return DATA_SELECTOR; }

InterruptVector dos_get_vector(std::uint8_t number)
{
    return number == 0x1B ? get_break_vector() : program_vectors[number];
}

void dos_set_vector(std::uint8_t number, InterruptVector vector)
{
    if (number == 0x1B) {
        set_break_vector(vector);
    } else {
        program_vectors[number] = vector;
    }
}

void dos_run_vector(std::uint8_t number)
{
    InterruptVector vector = program_vectors[number];
    if (is_program_vector(vector)) {
        reinterpret_cast<void (*)()>(vector.offset)();
    }
}
