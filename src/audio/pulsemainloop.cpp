#include "audio/pulsemainloop.h"

#include "audio/sanitizerorder.h"

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace {

// One token for every loop: a callback cannot know its loop without reading
// the very object whose hand-over is in question. Writable memory: the
// sanitizer keeps no order for read-only addresses.
char lockOrder;

} // namespace

PulseMainLoop::PulseMainLoop()
    : m_loop(pa_threaded_mainloop_new())
{
    if (!m_loop)
        return;
    // The thread plays the part of the program's audio queue, so it carries its name.
    pa_threaded_mainloop_set_name(m_loop, "sonolume.audio");
    m_started = pa_threaded_mainloop_start(m_loop) == 0;
}

PulseMainLoop::~PulseMainLoop()
{
    if (!m_loop)
        return;
    if (m_started)
        pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

pa_mainloop_api *PulseMainLoop::api() const
{
    return pa_threaded_mainloop_get_api(m_loop);
}

PulseMainLoop::Lock::Lock(PulseMainLoop &loop)
    : m_loop(loop.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
    sanitizer_order::acquire(&lockOrder);
}

PulseMainLoop::Lock::~Lock()
{
    sanitizer_order::release(&lockOrder);
    pa_threaded_mainloop_unlock(m_loop);
}

PulseMainLoop::CallbackScope::CallbackScope()
{
    sanitizer_order::acquire(&lockOrder);
}

PulseMainLoop::CallbackScope::~CallbackScope()
{
    sanitizer_order::release(&lockOrder);
}

void closePulseStream(pa_stream *stream)
{
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void closePulseContext(pa_context *context)
{
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}
