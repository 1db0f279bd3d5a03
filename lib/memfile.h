// A whole file held in memory as a list of fixed-size blocks, with a byte
// position for reading by line or by block, overwriting and extending.
#pragma once

#include <cstdint>

#include "dllist.h"
#include "file.h"

class MemFile : public File {
public:
    MemFile(std::uint16_t block_size, std::uint8_t trace);
    MemFile(const char* name, std::uint8_t trace, const char* mode, std::uint16_t block_size);
    ~MemFile();

    void init_blocks(std::uint16_t block_size);
    void load();
    void save();
    bool at_end();
    void read_line(std::uint32_t max, char* buffer);
    void read(std::uint32_t element_size, std::uint32_t count, void* buffer);
    void write(std::uint32_t element_size, std::uint32_t count, const void* buffer);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void copy_from(MemFile& source);
    void copy_from(MemFile& source, std::uint32_t element_size, std::uint32_t count);
    std::uint32_t seek(std::int32_t offset, std::uint8_t origin);
    void select_block(std::uint32_t index);

    DLList* blocks;
    std::uint32_t size;
    std::uint32_t position;
    std::uint32_t block_index;
    std::uint16_t block_size;
    std::uint16_t tail_fill;
};
