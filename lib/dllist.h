// A doubly linked list of untyped elements with a built-in cursor.
#pragma once

#include <cstdint>

struct DLNode {
    DLNode* next;
    DLNode* prev;
    void* data;
};

class DLList {
public:
    explicit DLList(std::uint8_t owns_data);
    ~DLList();
    DLList(const DLList&) = delete;
    DLList& operator=(const DLList&) = delete;

    void clear();
    void append(void* data);
    void* remove_current();
    bool prev();
    bool next();
    void* data(DLNode* node);
    DLNode* head();
    DLNode* tail();
    // Null leaves the cursor where it is, so passing it just reads the position.
    DLNode* set_current(DLNode* node);
    std::int32_t count();
    bool at_tail();

    DLNode* head_node;
    DLNode* tail_node;
    // Null only while the list is empty; append moves it to the new node.
    DLNode* current_node;
    // Nonzero makes clear free each element as a char array.
    std::uint8_t owns_data;
    std::int32_t node_count;
};
