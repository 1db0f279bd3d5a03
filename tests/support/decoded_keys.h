// The keys a terminal key decoder makes of bytes, collected in order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "key_decoder.h"

using Keys = std::vector<std::uint16_t>;

inline void drain(KeyQueue& queue, Keys& keys)
{
    for (; !queue.empty(); queue.pop()) {
        keys.push_back(queue.front());
    }
}

// Fed a queue's worth at a time, as the console reads them.
inline Keys fed(KeyDecoder& decoder, std::string_view bytes)
{
    Keys keys;
    KeyQueue queue;
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, KeyQueue::CAPACITY);
        decoder.feed(piece, queue);
        drain(queue, keys);
        bytes.remove_prefix(piece.size());
    }
    return keys;
}

inline Keys expired(KeyDecoder& decoder)
{
    Keys keys;
    KeyQueue queue;
    decoder.expire(queue);
    drain(queue, keys);
    return keys;
}
