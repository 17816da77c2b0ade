// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>

// Puts pictures on an X window through memory shared with the X server: a
// picture is painted straight into memory the server reads, and the program
// waits for no reply. The server copies the picture while it handles the
// request, so a reply to a request sent after it says the memory may be
// painted again; by the next frame that reply has long arrived.
//
// This spares each frame what a window's painting costs on X11: a round trip
// to the server before every paint, and the painting machinery around it.
class ShmPresenter {
public:
    using Paint = std::function<void(QImage &)>;

    // Null where the server cannot share memory with the program (a remote
    // display, no MIT-SHM 1.2), or where the window's pixels are not
    // 32-bit BGRX in the machine's byte order.
    static std::unique_ptr<ShmPresenter> open(xcb_connection_t *connection, xcb_window_t window);
    ~ShmPresenter();
    ShmPresenter(const ShmPresenter &) = delete;
    ShmPresenter &operator=(const ShmPresenter &) = delete;

    // Has paint draw a picture of size device pixels (an image with the
    // device pixel ratio given) and puts it on the window with its top-left
    // corner at device pixel `at`. False where the server refused memory of
    // that size: nothing was shown.
    bool present(QPoint at, QSize size, qreal devicePixelRatio, const Paint &paint);

private:
    ShmPresenter(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth);
    // Memory for a picture of the size, shared with the server.
    bool reserve(QSize size);
    void release();
    // Returns once the server has copied the picture put last.
    void waitUntilCopied();

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    std::uint8_t m_depth;
    xcb_gcontext_t m_context = 0;
    std::uint32_t m_segment = 0; // the server's name for the shared memory
    void *m_memory = nullptr;
    std::size_t m_bytes = 0;
    QSize m_size;
    // A request sent after the latest picture, whose reply is not read yet.
    bool m_copyPending = false;
    xcb_get_input_focus_cookie_t m_afterPicture{};
};
