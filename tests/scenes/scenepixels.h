// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"
#include "render/scenerenderer.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

// Renders scenes offscreen and reads pixels back in scene terms: points,
// y counted up from the bottom edge.
class ScenePixels {
public:
    explicit ScenePixels(const Scene &scene, double devicePixelRatio = 2.0)
        : m_image(SceneRenderer::makeTarget(scene.size(), devicePixelRatio)), m_ratio(devicePixelRatio)
    {
        SceneRenderer().render(scene, m_image);
    }

    // The pixel whose area holds the point (x, y) in points.
    QColor at(double x, double y) const
    {
        const int column = int(std::floor(x * m_ratio));
        const int row = m_image.height() - 1 - int(std::floor(y * m_ratio));
        return m_image.pixelColor(column, row);
    }
    // The pixel in device pixels, row 0 at the bottom.
    QColor device(int column, int rowFromBottom) const
    {
        return m_image.pixelColor(column, m_image.height() - 1 - rowFromBottom);
    }
    bool isBlack(double x, double y) const { return at(x, y).rgb() == QColor(Qt::black).rgb(); }

    const QImage &image() const { return m_image; }

private:
    QImage m_image;
    double m_ratio;
};

// Each of red, green and blue within tolerance (0..255).
inline ::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected, int tolerance = 3)
{
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got rgb(" << actual.red() << ", " << actual.green() << ", " << actual.blue()
                                         << "), expected rgb(" << expected.red() << ", " << expected.green() << ", "
                                         << expected.blue() << ") within " << tolerance;
}
