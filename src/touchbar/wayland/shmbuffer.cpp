// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/wayland/shmbuffer.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Gives the painter pixel memory that the compositor reads directly: one anonymous mapping per
// buffer, seen as a wl_buffer on one side and a QImage on the other. The pair hands out a buffer
// that is not busy, making or replacing it when its slot is empty or the size differs. The
// compositor's release event clears the busy flag through the pointer given as listener data.
const wl_buffer_listener releaseListener = {
    .release = [](void *data, wl_buffer *) { *static_cast<bool *>(data) = false; },
};

} // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm *shm, QSize pixels)
{
    if (!shm || pixels.isEmpty())
        return nullptr;
    // Four bytes a pixel with no padding between rows: 685 by 30 pixels give a stride of 2740 and
    // 82200 bytes.
    const int stride = pixels.width() * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(pixels.height());
    // An anonymous file: nothing to remove afterwards, nothing to find.
    const int fd = memfd_create("sonolume-strip", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A new memfd has length zero, and touching mapped pages past its end would raise SIGBUS.
    if (ftruncate(fd, off_t(bytes)) < 0) {
        close(fd);
        return nullptr;
    }
    void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<ShmBuffer> buffer(new ShmBuffer);
    buffer->m_memory = memory;
    buffer->m_bytes = bytes;
    wl_shm_pool *pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    buffer->m_buffer = wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride,
                                                 WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    // The mapping outlives the descriptor, and libwayland duplicated it for the pool request.
    close(fd);
    // The listener keeps the flag's address, so the object must stay where it was allocated;
    // moving the unique_ptr does not move it.
    wl_buffer_add_listener(buffer->m_buffer, &releaseListener, &buffer->m_busy);
    // XRGB8888 in memory is what Qt calls RGB32 on a little-endian machine.
    buffer->m_image = QImage(static_cast<uchar *>(memory), pixels.width(), pixels.height(), stride,
                             QImage::Format_RGB32);
    return buffer;
}

ShmBuffer::~ShmBuffer()
{
    if (m_buffer)
        wl_buffer_destroy(m_buffer);
    // The image only borrows the mapping, so it goes before the memory does.
    m_image = QImage();
    munmap(m_memory, m_bytes);
}

ShmBuffer *ShmBufferPair::freeBuffer(wl_shm *shm, QSize pixels)
{
    for (std::unique_ptr<ShmBuffer> &buffer : m_buffers) {
        if (buffer && buffer->busy())
            continue;
        // If creation fails the slot is left empty, null is returned, and a later call tries
        // again.
        if (!buffer || buffer->size() != pixels)
            buffer = ShmBuffer::create(shm, pixels);
        return buffer.get();
    }
    return nullptr;
}
