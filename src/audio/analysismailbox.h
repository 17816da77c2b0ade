// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

// The analyses on their way from the audio thread to the main thread, in
// the order they were made. The audio thread puts each one in without a
// lock or a system call; the main thread takes all that have arrived when
// it is about to draw a frame. Waking the main thread for every analysis
// would cost more than the analysis itself, and a frame shows only the
// newest one: put() asks for a wake-up only once several have waited.
class AnalysisMailbox {
public:
    struct Analysis {
        std::vector<float> bands;
        std::vector<float> waveform;
        std::chrono::steady_clock::time_point madeAt;
        float sensitivity; // the one its bands were scaled with
    };

    // Analyses waiting before put() asks for the main thread to be woken:
    // more than arrive between two frames at 60 Hz (one every 10.7 ms), so a
    // drawing strip takes them without a wake-up, and a wait of at most
    // about 32 ms where nothing draws.
    static constexpr int wakeAfter = 3;

    AnalysisMailbox() = default;
    ~AnalysisMailbox();
    AnalysisMailbox(const AnalysisMailbox &) = delete;
    AnalysisMailbox &operator=(const AnalysisMailbox &) = delete;

    // One thread puts: true once per run of wakeAfter analyses left waiting,
    // when the taker should be woken to take them.
    bool put(Analysis analysis);

    // Any one thread: hands every analysis put so far to deliver, oldest
    // first, and forgets them.
    template <typename Deliver>
    void takeAll(Deliver deliver)
    {
        Node *node = reversed(m_newest.exchange(nullptr, std::memory_order_acquire));
        while (node) {
            deliver(node->analysis);
            delete std::exchange(node, node->next);
        }
    }

private:
    // Linked newest first as put, oldest first once taken.
    struct Node {
        Analysis analysis;
        Node *next;
    };
    static Node *reversed(Node *list);

    std::atomic<Node *> m_newest{nullptr};
    int m_waiting = 0; // the putter's own count of what waits since the box was last found empty
};
