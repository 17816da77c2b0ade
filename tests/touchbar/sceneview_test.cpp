// SPDX-License-Identifier: GPL-3.0-or-later
// The view draws its scene in place, in its own part of whatever image its
// window is painted into: the window's backing store, or a grab of it.

#include "scenes/scene.h"
#include "scenes/spritenode.h"
#include "touchbar/sceneview.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

// Red on its left half, blue on its right half.
class HalvesScene : public Scene {
public:
    explicit HalvesScene(QSizeF size) : Scene(size)
    {
        for (const auto &[color, left] : {std::pair{QColor(Qt::red), 0.0}, std::pair{QColor(Qt::blue), 0.5}}) {
            auto half = std::make_unique<SpriteNode>(color, QSizeF(size.width() / 2, size.height()));
            half->anchorPoint = QPointF(0, 0);
            half->position = QPointF(size.width() * left, 0);
            addChild(std::move(half));
        }
    }

protected:
    void colorsDidChange() override {}
};

TEST(SceneViewTest, DrawsItsSceneWithinItsOwnPartOfTheWindow)
{
    const QColor around(Qt::magenta);
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, around);
    window.setPalette(palette);
    window.setFixedSize(120, 50);
    const QRect place(13, 7, 80, 30);
    auto *view = new SceneView(place.size(), &window);
    view->move(place.topLeft());
    view->presentScene(std::make_shared<HalvesScene>(QSizeF(place.size())));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->repaint();

    // What the window shows, and a grab of it painted afresh into a picture.
    const std::pair<const char *, std::function<QImage()>> readers[] = {
        {"screen", [&] { return window.screen()->grabWindow(window.winId()).toImage(); }},
        {"grab", [&] { return window.grab().toImage(); }},
    };
    for (const auto &[name, read] : readers) {
        const QImage image = read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), window.size()) << name;
        const int middle = place.center().y();
        const int halfway = place.left() + place.width() / 2; // the first blue column
        EXPECT_EQ(image.pixelColor(place.left(), middle), QColor(Qt::red)) << name;
        EXPECT_EQ(image.pixelColor(place.right(), middle), QColor(Qt::blue)) << name;
        EXPECT_EQ(image.pixelColor(halfway, place.top()), QColor(Qt::blue)) << name;
        EXPECT_EQ(image.pixelColor(halfway - 1, place.bottom()), QColor(Qt::red)) << name;
        // Nothing beyond the view's edges.
        EXPECT_EQ(image.pixelColor(place.left() - 1, middle), around) << name;
        EXPECT_EQ(image.pixelColor(place.right() + 1, middle), around) << name;
        EXPECT_EQ(image.pixelColor(halfway, place.top() - 1), around) << name;
        EXPECT_EQ(image.pixelColor(halfway, place.bottom() + 1), around) << name;
    }
}

} // namespace
