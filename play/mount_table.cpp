/*
 * Splits a mount table line into fields and decodes the octal escapes in one of them.
 */
#include "mount_table.h"

namespace play {

std::vector<std::string_view> mount_fields(std::string_view line)
{
    // The fields are views into line, so its characters must outlive them.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        // Skips the empty stretches that repeated or leading blanks leave.
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

std::string unescaped_mount_field(std::string_view field)
{
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 to keep the value within a byte: "\040" gives 0*64 + 4*8 + 0
        // = 32, a blank. Anything else, a cut-off escape included, is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

} // namespace play
