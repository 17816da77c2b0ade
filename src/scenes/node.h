// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/blendmode.h"

#include <QPointF>

// Something a scene draws. Positions are in points in scene coordinates
// (origin at the bottom left, y up). Nodes are drawn in order of
// zPosition; nodes with equal zPosition in the order they were added.
class Node {
public:
    enum class Kind { sprite, shape };

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    virtual ~Node() = default;

    Kind kind() const { return m_kind; }

    QPointF position;
    double zPosition = 0.0;
    double alpha = 1.0;
    BlendMode blendMode = BlendMode::alpha;

protected:
    explicit Node(Kind kind) : m_kind(kind) {}

private:
    Kind m_kind;
};
