// The window layer's raw key queue: ordinary keys may be dropped in a burst, Pause and Break
// (presses and releases) never, and what remains keeps the order of arrival.
#include <gtest/gtest.h>

#include <string>

#include "window/key_queue.h"

namespace ulm {
namespace {

// Events are letters; upper case stands for a Pause or Break event that must be kept.
template <std::size_t N>
std::string push_all(KeyEventQueue<char, N>& queue, const std::string& events) {
    std::string dropped;
    for (char c : events) {
        if (!queue.push(c, c >= 'A' && c <= 'Z')) dropped += c;
    }
    return dropped;
}

template <std::size_t N>
std::string drain(KeyEventQueue<char, N>& queue) {
    std::string out;
    char c;
    while (queue.pop(c)) out += c;
    return out;
}

TEST(KeyEventQueue, BurstsKeepPauseAndBreakInTheirPlace) {
    struct Case {
        const char* events;
        const char* kept;
        const char* dropped;
    };
    const Case cases[] = {
        {"abc", "abc", ""},
        // Full: ordinary keys after the fourth are dropped.
        {"abcdef", "abcd", "ef"},
        // A kept event takes the place of the newest ordinary one, once and again.
        {"abcdPef", "abcP", "ef"},
        {"abcdPQ", "abPQ", ""},
        {"aPbQcRdS", "PQRS", "cd"},
        // Full of kept events: only then is a kept one dropped.
        {"PQRST", "PQRS", "T"},
        {"PaQRSb", "PQRS", "b"},
    };
    for (const Case& c : cases) {
        KeyEventQueue<char, 4> queue;
        EXPECT_EQ(push_all(queue, c.events), c.dropped) << c.events;
        EXPECT_EQ(drain(queue), c.kept) << c.events;
    }
}

TEST(KeyEventQueue, WrapsRoundWhileEvictingAndDraining) {
    // The eviction shifts events across the end of the ring.
    KeyEventQueue<char, 4> queue;
    EXPECT_EQ(push_all(queue, "abc"), "");
    char c;
    ASSERT_TRUE(queue.pop(c));
    ASSERT_TRUE(queue.pop(c));               // head now at slot 2: c in slot 2
    EXPECT_EQ(push_all(queue, "defP"), "");  // d, e, f in slots 3, 0, 1; P evicts f
    EXPECT_EQ(queue.size(), 4u);
    EXPECT_EQ(push_all(queue, "gQ"), "g");  // Q evicts e
    EXPECT_EQ(drain(queue), "cdPQ");
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_FALSE(queue.pop(c));

    // A burst of 2,000 keys with a Break press and release at the end, the queue drained only
    // now and then: both Break events arrive, after every key that was kept.
    KeyEventQueue<char, 128> big;
    std::string kept;
    for (int i = 0; i < 2000; ++i) {
        push_all(big, "kk");
        if (i % 300 == 0) kept += drain(big);
    }
    push_all(big, "BB");
    kept += drain(big);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.substr(kept.size() - 2), "BB");
    EXPECT_EQ(kept.find('B'), kept.size() - 2);
}

}  // namespace
}  // namespace ulm
