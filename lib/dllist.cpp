#include "dllist.h"

#include <new>

#include "diagnostics.h"

DLList::DLList(std::uint8_t owns_data_)
    : head_node(nullptr), tail_node(nullptr), current_node(nullptr), owns_data(owns_data_),
      node_count(0)
{
}

DLList::~DLList() { clear(); }

void DLList::clear()
{
    if (head_node == nullptr) {
        return;
    }
    // The count, not a null next, bounds the walk: the chain is trusted no
    // further than the invariants promise.
    for (std::int32_t i = 0; i < node_count; ++i) {
        DLNode* following = head_node->next;
        if (owns_data) {
            // Owned elements are always byte arrays from the array allocator.
            delete[] static_cast<char*>(head_node->data);
        }
        delete head_node;
        head_node = following;
    }
    head_node = tail_node = current_node = nullptr;
    node_count = 0;
}

void DLList::append(void* data_)
{
    auto* node = new (std::nothrow) DLNode;
    // The message's fixed numbers: one for a list's first node, one for the rest.
    check_alloc(node, head_node == nullptr ? 76 : 88, "dllist");
    node->next = nullptr;
    node->prev = tail_node;
    node->data = data_;
    if (tail_node == nullptr) {
        head_node = node;
    } else {
        tail_node->next = node;
    }
    tail_node = current_node = node;
    ++node_count;
}

void* DLList::remove_current()
{
    if (head_node == nullptr) {
        return nullptr;
    }
    DLNode* removed = current_node;
    DLNode* before = removed->prev;
    DLNode* after = removed->next;
    if (before != nullptr) {
        before->next = after;
    } else {
        head_node = after;
    }
    if (after != nullptr) {
        after->prev = before;
        current_node = after;
    } else {
        tail_node = current_node = before;
    }
    --node_count;
    void* removed_data = removed->data;
    delete removed;
    return removed_data;
}

bool DLList::prev()
{
    if (current_node == nullptr || current_node->prev == nullptr) {
        return false;
    }
    current_node = current_node->prev;
    return true;
}

bool DLList::next()
{
    if (current_node == nullptr || current_node->next == nullptr) {
        return false;
    }
    current_node = current_node->next;
    return true;
}

void* DLList::data(DLNode* node)
{
    if (node == nullptr) {
        node = current_node;
    }
    // An empty list has no element to give.
    return node == nullptr ? nullptr : node->data;
}

DLNode* DLList::head() { return head_node; }

DLNode* DLList::tail() { return tail_node; }

DLNode* DLList::set_current(DLNode* node)
{
    if (node != nullptr) {
        current_node = node;
    }
    return current_node;
}

std::int32_t DLList::count() { return node_count; }

bool DLList::at_tail() { return current_node == tail_node; }
