/*
 * Hands out the built-in DOS program's bytes and decodes the record it leaves.
 */
#include "errorlevel.h"

#include <string>

namespace play {

std::string_view errorlevel_program()
{
    // ERRORLVL.COM, assembled from errorlevel.asm at build time.
    static constexpr char bytes[] = {
#include "errorlevel_bytes.inc"
    };
    return {bytes, sizeof bytes};
}

std::optional<CommandRecord> read_command_record(std::string_view bytes)
{
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    CommandRecord record{byte(0), byte(1), {byte(2), byte(3), std::string(bytes.substr(4))}};
    // A screen of 80 by 25 needs 4000 bytes of cells; any other count drops the screen but keeps
    // code and mode.
    if (record.screen.cells.size() != static_cast<std::size_t>(record.screen.columns * record.screen.rows) * 2) {
        record.screen = {};
    }
    return record;
}

} // namespace play
