// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures put on an X window through shared memory, on the virtual display
// that the test command starts, read back from the server pixel for pixel.

#include "touchbar/x11/shmpresenter.h"

#include "x11display.h"

#include <gtest/gtest.h>

namespace {

// A colour of its own for every pixel of a picture, opaque.
QRgb patternAt(int x, int y, int seed)
{
    return qRgb((x + seed) & 0xff, (y * 7 + seed) & 0xff, (x ^ y) & 0xff);
}

TEST(ShmPresenterTest, PutsEachPictureWhereAskedPixelForPixel)
{
    const QString name = qEnvironmentVariable("SONOLUME_TEST_X11_DISPLAY");
    if (name.isEmpty())
        GTEST_SKIP() << "needs SONOLUME_TEST_X11_DISPLAY: scripts/test starts Xvfb with openbox";
    X11Display display(name);
    ASSERT_TRUE(display.opened());
    const QRect windowArea(0, 0, 320, 90);
    const xcb_window_t window = display.openWindow(windowArea);
    const std::unique_ptr<ShmPresenter> presenter = ShmPresenter::open(display.connection(), window);
    ASSERT_NE(presenter, nullptr) << "Xvfb shares memory";

    struct Case {
        const char *name;
        QPoint at;
        QSize size;
        qreal ratio;
    };
    // A size again after another takes new memory each time.
    const Case cases[] = {
        {"the whole window", {0, 0}, {320, 90}, 1.0},
        {"a part of it, at ratio 2", {41, 13}, {200, 60}, 2.0},
        {"the next frame of the same size", {41, 13}, {200, 60}, 2.0},
        {"the whole window again", {0, 0}, {320, 90}, 1.0},
    };
    int seed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++seed;
        QImage painted;
        ASSERT_TRUE(presenter->present(c.at, c.size, c.ratio, [&](QImage &picture) {
            EXPECT_EQ(picture.size(), c.size);
            EXPECT_EQ(picture.devicePixelRatio(), c.ratio);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, patternAt(x, y, seed));
            painted = picture.copy();
        }));
        const QImage shown = display.grab(QRect(c.at, c.size), window);
        ASSERT_EQ(shown.size(), c.size);
        EXPECT_TRUE(shown == painted.convertToFormat(QImage::Format_RGB32));
    }
}

} // namespace
