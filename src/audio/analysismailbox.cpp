// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/analysismailbox.h"

AnalysisMailbox::~AnalysisMailbox()
{
    takeAll([](Analysis &) {});
}

bool AnalysisMailbox::put(Analysis analysis)
{
    Node *newest = m_newest.load(std::memory_order_relaxed);
    auto *node = new Node{std::move(analysis), newest};
    // The taker only ever empties the box, so a failed exchange means it is
    // empty now. Once in, the node is the taker's: only the local copy of
    // what it was linked to says whether the box was empty.
    while (!m_newest.compare_exchange_weak(newest, node, std::memory_order_release, std::memory_order_relaxed))
        node->next = newest;
    m_waiting = newest ? m_waiting + 1 : 1;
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
