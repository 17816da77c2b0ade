#pragma once

#include <QPainter>

// How a node's pixels combine with what is already drawn beneath them.
enum class BlendMode {
    alpha,   // normal "source over" blending
    add,     // the node's colour is added to what lies beneath, brightening it
    replace, // the node's pixels overwrite what lies beneath
};

inline QPainter::CompositionMode compositionMode(BlendMode mode)
{
    switch (mode) {
    case BlendMode::alpha:
        return QPainter::CompositionMode_SourceOver;
    case BlendMode::add:
        return QPainter::CompositionMode_Plus;
    case BlendMode::replace:
        return QPainter::CompositionMode_Source;
    }
    return QPainter::CompositionMode_SourceOver;
}
