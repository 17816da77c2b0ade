// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/colortable.h"
#include "scenes/spritenode.h"
#include "scenes/texture.h"

#include <QSizeF>

#include <memory>
#include <span>

class Scene;

// The picture of a pixel style: a small RGBA image of the style's own pixels
// (4 bytes each, red, green, blue, alpha; row 0 at the bottom) that the
// style writes in place every frame, shown by one sprite stretched over the
// whole scene. The sprite replaces what lies beneath, so pixels the style
// never painted (alpha 0) show the strip's own black rather than blending.
class PixelCanvas {
public:
    explicit PixelCanvas(TextureFiltering filtering) : m_filtering(filtering) {}

    // Pixels for a width in points: one per whole point, at least one.
    static int columnsFor(double width);

    // A fresh image of width x height pixels (at least 1 x 1), all zero
    // bytes. The only place the pixel styles allocate pixel memory.
    void allocate(int width, int height);
    bool isAllocated() const { return m_texture != nullptr; }
    int width() const { return m_texture ? m_texture->width() : 0; }
    int height() const { return m_texture ? m_texture->height() : 0; }

    std::span<uchar> pixels() { return m_texture ? m_texture->data() : std::span<uchar>{}; }
    std::span<const uchar> pixels() const;
    // The 4 bytes of pixel (x, y), y counted from the bottom row.
    uchar *pixel(int x, int y) { return m_texture->data().data() + 4 * (std::size_t(y) * std::size_t(width()) + std::size_t(x)); }
    // An opaque pixel of the colour.
    static void paint(uchar *pixel, ColorTableEntry color)
    {
        pixel[0] = color.r;
        pixel[1] = color.g;
        pixel[2] = color.b;
        pixel[3] = 255;
    }

    // Adds the sprite to scene: a black rectangle of the size, its centre in
    // the middle of the scene, replacing what lies beneath.
    void attach(Scene &scene, QSizeF size);
    // Centres the sprite in the scene again and gives it the scene's size
    // (nothing before attach()).
    void fit(const Scene &scene);
    // Shows the current pixels over the whole scene from the next frame on.
    void upload(const Scene &scene);

    SpriteNode *sprite() const { return m_sprite; }

private:
    TextureFiltering m_filtering;
    std::shared_ptr<Texture> m_texture;
    SpriteNode *m_sprite = nullptr;
};
