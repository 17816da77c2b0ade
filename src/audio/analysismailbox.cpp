#include "audio/analysismailbox.h"

AnalysisMailbox::~AnalysisMailbox()
{
    takeAll([](Analysis &) {});
}

bool AnalysisMailbox::put(Analysis analysis)
{
    auto *node = new Node{std::move(analysis), m_newest.load(std::memory_order_relaxed)};
    // The taker only ever empties the box, so a failed exchange means it is empty now.
    while (!m_newest.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
    m_waiting = node->next ? m_waiting + 1 : 1;
    return m_waiting == wakeAfter;
}

AnalysisMailbox::Node *AnalysisMailbox::reversed(Node *list)
{
    Node *done = nullptr;
    while (list) {
        Node *rest = list->next;
        list->next = done;
        done = list;
        list = rest;
    }
    return done;
}
