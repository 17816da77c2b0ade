// SPDX-License-Identifier: GPL-3.0-or-later
// Filling outlines by coverage: the same picture as the painter's
// anti-aliased fill of the same outline, edge pixels included.

#include "render/coveragefill.h"
#include "render/rectanglefill.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <random>

namespace {

// Draws the same outlines with CoverageFill and with QPainter and compares the pictures pixel by
// pixel. Both paint opaque white on black through the same DeviceMapping, so a channel's value is
// the pixel's coverage from 0 to 255. RectangleFill is then held against CoverageFill, which makes
// the painter the reference for both. Paths without a closed outline must leave the background as
// it was.
constexpr QRgb background = 0xff000000;

// Coverage of each pixel by the painter's anti-aliased fill in white.
QImage painterFill(const ScenePath &path, const DeviceMapping &mapping, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainterPath painterPath;
    for (const ScenePath::Subpath &subpath : path.subpaths()) {
        const std::span<const QPointF> points = path.pointsOf(subpath);
        // Points are mapped before they enter the painter's path, so the painter needs no
        // transform of its own. The first point is read without a check: a subpath must not be
        // empty.
        painterPath.moveTo(mapping.map(points[0]));
        for (std::size_t i = 1; i < points.size(); ++i)
            painterPath.lineTo(mapping.map(points[i]));
        // Closes the subpath even if the scene path left it open, so this reference suits closed
        // outlines.
        painterPath.closeSubpath();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(painterPath, Qt::white);
    return image;
}

QImage coverageFill(const ScenePath &path, const DeviceMapping &mapping, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    CoverageFill().fill(image, path, mapping, Paint{nullptr, 0xffffffff, 1.0, BlendMode::alpha});
    return image;
}

// The pictures are grey, so red stands for the other channels. ASSERT leaves this function at the
// first differing pixel, which keeps a mismatch to one message; the calling test goes on.
void expectSamePicture(const QImage &actual, const QImage &expected, int tolerance)
{
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            ASSERT_NEAR(qRed(actual.pixel(x, y)), qRed(expected.pixel(x, y)), tolerance) << x << ", " << y;
}

TEST(CoverageFill, MatchesThePaintersAntialiasedFillOfATraceOverTheBottom)
{
    // The area under a wave, as the filled scope draws it: points in
    // points, y up, at device pixel ratio 2.
    ScenePath path;
    // A fixed seed gives the same trace on each run.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> level(1.0, 29.0);
    for (int k = 0; k < 80; ++k)
        k == 0 ? path.moveTo({0, level(random)}) : path.lineTo({200.0 * k / 79, level(random)});
    // The trace ends at x = 200; the two bottom corners turn it into an area.
    path.lineTo({200, 0});
    path.lineTo({0, 0});
    path.closeSubpath();
    // At scale 2 the 200 by 30 points fill the 400 by 60 image exactly.
    const DeviceMapping mapping{QPointF(), 2.0, 30.0};
    expectSamePicture(coverageFill(path, mapping, QSize(400, 60)), painterFill(path, mapping, QSize(400, 60)), 4);
}

TEST(CoverageFill, ShapesWithHolesAndEdgesOffTheImage)
{
    struct Case {
        const char *name;
        std::vector<std::vector<QPointF>> outlines;
    };
    // The hole runs the opposite way round to its square, so it stays a hole under the winding
    // rule as well as the odd-even one. The last triangle has corners beyond the left, right, top
    // and bottom edges.
    const Case cases[] = {
        {"triangle", {{{3.3, 2.2}, {37.9, 8.1}, {12.5, 27.6}}}},
        {"square with a square hole", {{{4, 4}, {36, 4}, {36, 26}, {4, 26}}, {{10.5, 10.5}, {10.5, 20.5}, {30.5, 20.5}, {30.5, 10.5}}}},
        {"beyond every edge", {{{-10, -5}, {55, 3.7}, {20, 45}}}},
    };
    for (const Case &c : cases) {
        ScenePath path;
        for (const std::vector<QPointF> &outline : c.outlines) {
            path.moveTo(outline[0]);
            for (std::size_t i = 1; i < outline.size(); ++i)
                path.lineTo(outline[i]);
            path.closeSubpath();
        }
        // The shift of 1.5 puts the hole's upright edges on whole pixels and the square's on half
        // pixels, so both kinds are compared.
        const DeviceMapping mapping{QPointF(1.5, 0), 1.0, 30.0};
        SCOPED_TRACE(c.name);
        expectSamePicture(coverageFill(path, mapping, QSize(40, 30)), painterFill(path, mapping, QSize(40, 30)), 4);
    }
}

TEST(CoverageFill, RectanglesCoverAsTheirOutlineDoes)
{
    // Pixel-aligned, within one column, fractional on every side, partly off the image.
    const QRectF rects[] = {{10, 4, 2, 18}, {7.3, 2.0, 0.4, 10.5}, {3.25, 5.6, 20.9, 13.3}, {-4.5, -2.2, 12.7, 40}};
    for (const QRectF &rect : rects) {
        ScenePath outline;
        outline.moveTo(rect.topLeft());
        outline.lineTo(rect.topRight());
        outline.lineTo(rect.bottomRight());
        outline.lineTo(rect.bottomLeft());
        outline.closeSubpath();
        // Scale 1 and a scene 30 high: the outline's y counts up, the rectangle's down.
        const DeviceMapping mapping{QPointF(), 1.0, 30.0};
        QImage rectFill(QSize(40, 30), QImage::Format_ARGB32_Premultiplied);
        rectFill.fill(background);
        // The mapping turns y over, which leaves the mapped rectangle with a negative height. For
        // the first one, 4 and 22 become 26 and 8; normalized() makes that top 8, height 18.
        RectangleFill().fill(rectFill, QRectF(mapping.map(rect.topLeft()), mapping.map(rect.bottomRight())).normalized(),
                             Paint{nullptr, 0xffffffff, 1.0, BlendMode::alpha});
        SCOPED_TRACE(testing::Message() << rect.x() << ", " << rect.y());
        // Tolerance is one level here, against four with the painter.
        expectSamePicture(rectFill, coverageFill(outline, mapping, QSize(40, 30)), 1);
    }
}

// Pixel (10, 15) lies inside the triangle these three points would enclose if closed, so a fill
// that closed the path itself would light it.
TEST(CoverageFill, AnOpenOrEmptyPathFillsNothing)
{
    ScenePath open;
    open.moveTo({1, 1});
    open.lineTo({30, 20});
    open.lineTo({5, 25});
    QImage image = coverageFill(open, DeviceMapping{QPointF(), 1.0, 30.0}, QSize(40, 30));
    EXPECT_EQ(image.pixel(10, 15), background);
    image = coverageFill(ScenePath(), DeviceMapping{QPointF(), 1.0, 30.0}, QSize(40, 30));
    EXPECT_EQ(image.pixel(10, 15), background);
}

} // namespace
