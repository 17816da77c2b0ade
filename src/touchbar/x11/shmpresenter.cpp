// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/x11/shmpresenter.h"

#include <xcb/shm.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

// Shows pictures in an X11 window through memory shared with the X server. open() returns a
// presenter only if the server can take that memory as a file descriptor and the window's pixels
// are laid out like QImage's. present() makes a new segment when the size changes, lets the caller
// paint straight into it and asks the server to copy it to the window. There is a single segment,
// so painting again has to wait until the server has finished the copy before.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// xcb's replies are allocated with malloc and belong to the caller. A null reply may be passed
// too, as unique_ptr then calls no deleter.
template <typename Reply>
ReplyPointer<Reply> owned(Reply *reply)
{
    return {reply, &std::free};
}

bool sharesMemoryByDescriptor(xcb_connection_t *c)
{
    // This data belongs to xcb's own cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    const auto version = owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    // Attaching by descriptor came with version 1.2 of the extension: 1.1 is refused, 1.2 and 2.0
    // pass.
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

// The result points into the connection's setup data, so it is not freed and lasts as long as the
// connection.
const xcb_visualtype_t *visualOf(xcb_connection_t *c, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

// Whether a picture in QImage's 32-bit premultiplied format is the window's
// own pixels, byte for byte: true colour with red, green and blue in the
// low three bytes (an alpha byte above, if the depth has one) and 32 bits
// a pixel, least significant byte first as on the machines Sonolume runs on.
bool takesQImagePixels(xcb_connection_t *c, xcb_window_t window, std::uint8_t depth)
{
    const auto attributes = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    const xcb_visualtype_t *visual = attributes ? visualOf(c, attributes->visual) : nullptr;
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000u ||
        visual->green_mask != 0xff00u || visual->blue_mask != 0xffu)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // Depth does not settle the size of a pixel: a server may pack depth 24 into 24 bits, which
    // would not fit QImage's rows.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32;
    }
    return false;
}

} // namespace

std::unique_ptr<ShmPresenter> ShmPresenter::open(xcb_connection_t *connection, xcb_window_t window)
{
    if (!connection || !window || !sharesMemoryByDescriptor(connection))
        return nullptr;
    const auto geometry = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32) ||
        !takesQImagePixels(connection, window, geometry->depth))
        return nullptr;
    return std::unique_ptr<ShmPresenter>(new ShmPresenter(connection, window, geometry->depth));
}

ShmPresenter::ShmPresenter(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth)
    : m_connection(connection), m_window(window), m_depth(depth)
{
    m_context = xcb_generate_id(m_connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(m_connection, m_context, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

// The connection must still be open here, since release() may wait for a reply on it.
ShmPresenter::~ShmPresenter()
{
    release();
    xcb_free_gc(m_connection, m_context);
    xcb_flush(m_connection);
}

bool ShmPresenter::present(QPoint at, QSize size, qreal devicePixelRatio, const Paint &paint)
{
    if (size.isEmpty())
        return true;
    // A failed reserve() leaves no segment and an empty m_size, so the next call tries again even
    // at the same size.
    if (size != m_size && !reserve(size))
        return false;
    waitUntilCopied();
    // The image merely wraps the segment, so paint must not keep it, or a shallow copy of it,
    // beyond the call.
    QImage picture(static_cast<uchar *>(m_memory), size.width(), size.height(), size.width() * 4,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    paint(picture);
    const auto width = std::uint16_t(size.width());
    const auto height = std::uint16_t(size.height());
    xcb_shm_put_image(m_connection, m_window, m_context, width, height, 0, 0, width, height, std::int16_t(at.x()),
                      std::int16_t(at.y()), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
    // The server handles requests in order, so the reply to this small question shows that the
    // copy before it is done. It is collected before the next painting, which spares this call the
    // wait.
    m_afterPicture = xcb_get_input_focus(m_connection);
    m_copyPending = true;
    xcb_flush(m_connection);
    return true;
}

void ShmPresenter::waitUntilCopied()
{
    // The flag is cleared along with the wait, so each reply is collected once.
    if (std::exchange(m_copyPending, false))
        std::free(xcb_get_input_focus_reply(m_connection, m_afterPicture, nullptr));
}

bool ShmPresenter::reserve(QSize size)
{
    release();
    // Widened before multiplying, so the product is not formed in int; 1920 by 60 needs 460800
    // bytes.
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    const int descriptor = memfd_create("sonolume-strip", MFD_CLOEXEC);
    if (descriptor < 0)
        return false;
    // A new memory file is empty and has to be given its length first, as touching a mapping
    // beyond the file's end raises SIGBUS.
    void *memory = ftruncate(descriptor, off_t(bytes)) == 0
        ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0)
        : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(descriptor);
        return false;
    }
    // The descriptor goes to the server, and the connection closes our copy.
    const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
    // The final 1 lets the server map the memory read-only, which is enough for copying from it.
    const xcb_void_cookie_t attached = xcb_shm_attach_fd_checked(m_connection, segment, descriptor, 1);
    if (xcb_generic_error_t *error = xcb_request_check(m_connection, attached)) {
        std::free(error);
        munmap(memory, bytes);
        return false;
    }
    // The members are set only once everything has succeeded, so release() finds either a complete
    // segment or none.
    m_segment = segment;
    m_memory = memory;
    m_bytes = bytes;
    m_size = size;
    return true;
}

// Does nothing without a segment, so it may be called before the first reserve() and more than
// once. Waiting first also collects the outstanding reply, so that no pending copy is carried over
// to the next segment.
void ShmPresenter::release()
{
    if (!m_memory)
        return;
    waitUntilCopied();
    xcb_shm_detach(m_connection, m_segment);
    munmap(m_memory, m_bytes);
    m_memory = nullptr;
    m_bytes = 0;
    m_size = QSize();
}
