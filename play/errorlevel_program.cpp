#include "errorlevel.h"

namespace play {

std::string_view errorlevel_program()
{
    // ERRORLVL.COM, assembled from errorlevel.asm at build time.
    static constexpr char bytes[] = {
#include "errorlevel_bytes.inc"
    };
    return {bytes, sizeof bytes};
}

} // namespace play
