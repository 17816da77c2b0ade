// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/pixelcanvas.h"

#include "scenes/scene.h"

namespace {

// Holds a pixel image and the sprite that shows it. allocate() makes a new image, which reaches
// the sprite only with the next upload(); before attach() there is no sprite, and fit() and
// upload() do nothing.
QPointF centreOf(const Scene &scene)
{
    return {scene.width() / 2, scene.height() / 2};
}

} // namespace

int PixelCanvas::columnsFor(double width)
{
    // Compared first, so that no width converts out of an int's range (a NaN fails both tests).
    constexpr int widest = 1 << 16;
    if (!(width >= 1.0))
        return 1;
    // Fractions are cut off: 812.7 gives 812 columns, and 65536 or more gives 65536.
    return width < widest ? int(width) : widest;
}

std::span<const uchar> PixelCanvas::pixels() const
{
    if (!m_texture)
        return {};
    return std::as_const(*m_texture).data();
}

void PixelCanvas::allocate(int width, int height)
{
    m_texture = std::make_shared<Texture>(width, height);
    m_texture->filteringMode = m_filtering;
}

void PixelCanvas::attach(Scene &scene, QSizeF size)
{
    // The scene takes ownership of the node; m_sprite only points to it.
    m_sprite = scene.addChild(std::make_unique<SpriteNode>(Qt::black, size));
    m_sprite->blendMode = BlendMode::replace;
    m_sprite->position = centreOf(scene);
}

void PixelCanvas::fit(const Scene &scene)
{
    if (!m_sprite)
        return;
    m_sprite->position = centreOf(scene);
    m_sprite->size = scene.size();
}

void PixelCanvas::upload(const Scene &scene)
{
    if (!m_sprite)
        return;
    m_sprite->texture = m_texture;
    m_sprite->size = scene.size();
}
