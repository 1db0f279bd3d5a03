/*
 * Compares DLList with a simple model, a std::list with a cursor, through long random runs, and
 * then checks the messages for failed node allocations. Each step applies one kind of operation to
 * both sides, compares the return values, and walks the real list's links in both directions.
 * Blocks released by delete[] are recorded during the step, which shows whether the list frees
 * data exactly when it owns it. The suite runs once for an owning list and once for one that is
 * not.
 */
#include "dllist.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <list>
#include <new>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "failing_new.h"
#include "fatal_child.h"

// While g_released is set, each block that delete[] releases is recorded
// in it.
namespace {
std::vector<const void*>* g_released;

void record_release(const void* memory)
{
    // Outside a watched stretch the pointer is null and releases pass unrecorded. The vector's own
    // storage does not come from new[], so growing it here does not call back into this function.
    if (g_released != nullptr) {
        g_released->push_back(memory);
    }
}

// The comma expression registers the callback while statics are initialised, before a test runs;
// the value itself does not matter.
const bool watching = (watch_array_releases(record_release), true);
} // namespace

namespace {

struct Entry {
    void* data;
    // The node's address is kept too, so that the checks can tell that an element still sits in
    // the same node, not just that its data is right.
    DLNode* node;
};

// The list as it should be: its elements in order and the cursor.
struct Model {
    std::list<Entry> entries;
    // Equals end() exactly while the list is empty. It must be declared after entries, which its
    // initialiser uses.
    std::list<Entry>::iterator cursor = entries.end();
};

// A failed ASSERT leaves just this function; the caller's loop then stops through HasFailure.
void expect_matches(DLList& list, const Model& model, std::uint8_t owns)
{
    ASSERT_EQ(list.owns_data, owns);
    ASSERT_EQ(list.count(), static_cast<std::int32_t>(model.entries.size()));
    ASSERT_EQ(list.node_count, list.count());
    if (model.entries.empty()) {
        ASSERT_EQ(list.head_node, nullptr);
        ASSERT_EQ(list.tail_node, nullptr);
        ASSERT_EQ(list.current_node, nullptr);
        ASSERT_TRUE(list.at_tail());
        return;
    }
    ASSERT_EQ(list.head_node->prev, nullptr);
    ASSERT_EQ(list.tail_node->next, nullptr);
    // Forwards from the head, then backwards from the tail.
    DLNode* node = list.head_node;
    for (const Entry& entry : model.entries) {
        // Comparing the address first also guards the line below: if the list is too short, node
        // is null here and the function returns before reading through it.
        ASSERT_EQ(node, entry.node);
        ASSERT_EQ(node->data, entry.data);
        if (node->next != nullptr) {
            ASSERT_EQ(node->next->prev, node);
        }
        node = node->next;
    }
    // The walk must end with the model, so an extra node at the end is found.
    ASSERT_EQ(node, nullptr);
    node = list.tail_node;
    for (auto entry = model.entries.rbegin(); entry != model.entries.rend(); ++entry) {
        ASSERT_EQ(node, entry->node);
        node = node->prev;
    }
    ASSERT_EQ(list.current_node, model.cursor->node);
    ASSERT_EQ(list.at_tail(), std::next(model.cursor) == model.entries.end());
}

std::vector<const void*> data_of(const Model& model)
{
    std::vector<const void*> data;
    for (const Entry& entry : model.entries) {
        data.push_back(entry.data);
    }
    // The order in which elements are released is left open, so both sides are sorted before they
    // are compared.
    std::sort(data.begin(), data.end());
    return data;
}

class DLListModel : public ::testing::TestWithParam<std::uint8_t> {};

// Long random runs of every operation against a std::list with a cursor.
// Releases are checked step by step: only clearing an owning list (or
// destroying it) may release data, and then exactly its elements, once each.
TEST_P(DLListModel, AgreesWithAStdListAfterEveryStep)
{
    const std::uint8_t owns = GetParam();
    // A fixed seed, 1234 or 1235, makes a failing step come back on the next run.
    std::mt19937 random(1234u + owns);
    // Gives 0 to n - 1, so n must not be 0: the upper bound would wrap round.
    auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::vector<const void*> released;
    std::vector<char*> owned_by_test;  // freed here at the end, never by the list
    // On the heap, so that the test chooses the moment of destruction and can watch it.
    auto* list = new DLList(owns);
    Model model;
    auto append = [&] {
        char* data = new char[1];
        list->append(data);
        // set_current with null returns the current node without moving. The new element must be
        // current after an append, so this yields its node.
        model.entries.push_back({data, list->set_current(nullptr)});
        model.cursor = std::prev(model.entries.end());
        if (!owns) {
            owned_by_test.push_back(data);
        }
    };

    for (int step = 0; step < 30000 && !HasFailure(); ++step) {
        std::vector<const void*> expected_releases;
        released.clear();
        g_released = &released;
        // Of 100 draws, 30 append, 15 remove, 26 step, 9 jump, 12 query, 1 clears and 7 append up
        // to 39 elements at once. Clearing is rare, so that lists have time to grow.
        std::size_t op = pick(100);
        SCOPED_TRACE(::testing::Message() << "step " << step << ", operation " << op);
        if (op < 30) {
            append();
        } else if (op < 45) {
            void* data = list->remove_current();
            if (model.entries.empty()) {
                EXPECT_EQ(data, nullptr);
            } else {
                EXPECT_EQ(data, model.cursor->data);
                // The cursor goes to the element after the removed one, or to the new last one if
                // there is none: in A B C, removing B leaves it on C, and removing C leaves it on
                // B.
                model.cursor = model.entries.erase(model.cursor);
                if (model.cursor == model.entries.end() && !model.entries.empty()) {
                    model.cursor = std::prev(model.entries.end());
                }
                // Removing hands the data to the caller even when the list owns its elements, so
                // the test must free it. A non-owning list's data is already noted for freeing by
                // append.
                if (owns) {
                    owned_by_test.push_back(static_cast<char*>(data));
                }
            }
        } else if (op < 58) {
            bool moves = !model.entries.empty() && model.cursor != model.entries.begin();
            EXPECT_EQ(list->prev(), moves);
            if (moves) {
                --model.cursor;
            }
        } else if (op < 71) {
            // The test for empty comes first, as std::next must not step past end().
            bool moves = !model.entries.empty() && std::next(model.cursor) != model.entries.end();
            EXPECT_EQ(list->next(), moves);
            if (moves) {
                ++model.cursor;
            }
        } else if (op < 80) {
            if (!model.entries.empty()) {
                auto target = std::next(model.entries.begin(), static_cast<long>(pick(model.entries.size())));
                EXPECT_EQ(list->set_current(target->node), target->node);
                EXPECT_EQ(list->data(target->node), target->data);
                model.cursor = target;
            }
        } else if (op < 92) {
            bool empty = model.entries.empty();
            EXPECT_EQ(list->set_current(nullptr), empty ? nullptr : model.cursor->node);
            EXPECT_EQ(list->data(nullptr), empty ? nullptr : model.cursor->data);
            EXPECT_EQ(list->head(), empty ? nullptr : model.entries.front().node);
            EXPECT_EQ(list->tail(), empty ? nullptr : model.entries.back().node);
        } else if (op < 93) {
            // Taken before the clear, while the model still knows the elements.
            if (owns) {
                expected_releases = data_of(model);
            }
            list->clear();
            model.entries.clear();
            model.cursor = model.entries.end();
        } else {
            // Build up long lists as well as short ones.
            for (std::size_t i = pick(40); i > 0; --i) {
                append();
            }
        }
        // Recording stops before the checks, so that just the list's own releases are judged.
        g_released = nullptr;
        std::sort(released.begin(), released.end());
        EXPECT_EQ(released, expected_releases);
        expect_matches(*list, model, owns);
    }

    released.clear();
    g_released = &released;
    delete list;
    g_released = nullptr;
    std::sort(released.begin(), released.end());
    // Destroying an owning list must release what is still in it, and no element that was removed
    // or cleared earlier.
    EXPECT_EQ(released, owns ? data_of(model) : std::vector<const void*>{});
    for (char* data : owned_by_test) {
        delete[] data;
    }
}

INSTANTIATE_TEST_SUITE_P(OwningAndNot, DLListModel, ::testing::Values(0, 1),
                         [](const auto& test) { return test.param ? "Owning" : "NonOwning"; });

TEST(DLList, FailedNodeAllocationNamesTheFirstOrALaterNode)
{
    expect_fatal_cases({
        {"first node",
         [] {
             DLList list(0);
             // Set after the list is built, so that the allocation to fail is the one inside
             // append. Null data keeps the test from allocating anything itself.
             fail_allocation(1);
             list.append(nullptr);
         },
         "Not enough memory \xAE" "76 dllist\xAF"},
        {"later node",
         [] {
             DLList list(0);
             list.append(nullptr);
             // The first append has succeeded by now, so the failure meets a list that already has
             // a node; the number in the message tells the two cases apart.
             fail_allocation(1);
             list.append(nullptr);
         },
         "Not enough memory \xAE" "88 dllist\xAF"},
    });
}

} // namespace
