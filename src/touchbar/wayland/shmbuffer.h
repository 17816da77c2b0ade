// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

#include <memory>

struct wl_buffer;
struct wl_shm;

// One picture in memory shared with the compositor: opaque 32-bit pixels in
// an anonymous file, seen here as a QImage. Busy from the moment it is
// attached to a surface until the compositor releases it; only a free
// buffer may be drawn into.
class ShmBuffer {
public:
    // Null when the memory cannot be had.
    static std::unique_ptr<ShmBuffer> create(wl_shm *shm, QSize pixels);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer &) = delete;
    ShmBuffer &operator=(const ShmBuffer &) = delete;

    QSize size() const { return m_image.size(); }
    QImage &image() { return m_image; }
    wl_buffer *buffer() const { return m_buffer; }
    bool busy() const { return m_busy; }
    void markBusy() { m_busy = true; }
    // Whoever paints into the buffer notes here what its pixels hold, so
    // that the next picture need paint only what changed since; 0 when new.
    int &stamp() { return m_stamp; }

private:
    ShmBuffer() = default;

    wl_buffer *m_buffer = nullptr;
    void *m_memory = nullptr;
    std::size_t m_bytes = 0;
    QImage m_image;
    bool m_busy = false;
    int m_stamp = 0;
};

// Two buffers, so that one can be drawn while the compositor still shows
// the other.
class ShmBufferPair {
public:
    // A free buffer of that size (made anew when the size changed); null
    // while both are busy or when no memory can be had.
    ShmBuffer *freeBuffer(wl_shm *shm, QSize pixels);

private:
    std::unique_ptr<ShmBuffer> m_buffers[2];
};
