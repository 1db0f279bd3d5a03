// The least that this design does to open a file: read it into blocks of
// 16 KiB, each an allocation of its own as the memory file keeps them, find
// every line, and copy each line into an allocation of its length with a
// list node of its own, from the allocator the launcher is linked with. The
// end-to-end benchmark times the launcher's open against it. Built with
// FLOOR_PREPARED, it first tells the heap of the file as the DOS file layer
// does, so that the heap makes the load's memory ready.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

#include "heap_hints.h"
#include "key_gate.h"

namespace {

constexpr std::size_t BLOCK = 0x4000;

struct Node {
    Node* next;
    Node* prev;
    void* data;
};

// A list as the launcher's: a node allocated for every element.
struct List {
    Node* tail = nullptr;
    std::size_t count = 0;

    bool append(void* data)
    {
        auto* node = new (std::nothrow) Node{nullptr, tail, data};
        if (node == nullptr) {
            return false;
        }
        if (tail != nullptr) {
            tail->next = node;
        }
        tail = node;
        ++count;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    KeyGate gate;
    std::size_t size = 0;
    int fd = gate.open_file(argc, argv, size);
    if (FLOOR_PREPARED) {
        heap_hint_file(fd);
    }
    // As in the memory file, a block stands after the content even when the
    // content fills its last one.
    List block_list;
    std::vector<char*> blocks;
    for (std::size_t offset = 0; offset <= size; offset += BLOCK) {
        auto* block = new (std::nothrow) char[BLOCK];
        if (block == nullptr || !block_list.append(block)) {
            std::fprintf(stderr, "out of memory\n");
            return 1;
        }
        blocks.push_back(block);
        std::size_t want = std::min(BLOCK, size - offset);
        if (want != 0 && read(fd, block, want) != static_cast<ssize_t>(want)) {
            std::perror(argv[1]);
            return 1;
        }
    }
    close(fd);

    // Every line up to and with its line feed; the launcher's list holds
    // one line even for an empty file.
    List lines;
    std::size_t start = 0;
    do {
        std::size_t end = start;
        while (end < size) {
            const char* at = blocks[end / BLOCK] + end % BLOCK;
            std::size_t room = std::min(BLOCK - end % BLOCK, size - end);
            const auto* line_feed = static_cast<const char*>(std::memchr(at, '\n', room));
            if (line_feed != nullptr) {
                end += static_cast<std::size_t>(line_feed - at) + 1;
                break;
            }
            end += room;
        }
        auto* line = new (std::nothrow) char[end - start + 1];
        if (line == nullptr || !lines.append(line)) {
            std::fprintf(stderr, "out of memory\n");
            return 1;
        }
        for (std::size_t from = start, to = 0; from < end;) {
            std::size_t n = std::min(BLOCK - from % BLOCK, end - from);
            std::memcpy(line + to, blocks[from / BLOCK] + from % BLOCK, n);
            from += n;
            to += n;
        }
        line[end - start] = '\0';
        start = end;
    } while (start < size);

    // The process's end gives the memory back: the launcher's Esc is timed
    // on its own.
    return KeyGate::answer(lines.count) ? 0 : 1;
}
