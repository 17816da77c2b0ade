#pragma once

struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_stream;

// The one PulseAudio event thread of the analyzer. Every record stream runs on
// it, so buffers of both sources are delivered by the same thread and their
// feeds never overlap. Code on other threads touches PulseAudio objects only
// while holding a Lock.
class PulseMainLoop {
public:
    // Starts the thread. isValid() is false when it could not be started;
    // then nothing may be connected to it.
    PulseMainLoop();
    // Stops the thread; everything connected to it must be gone by then.
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop &) = delete;
    PulseMainLoop &operator=(const PulseMainLoop &) = delete;

    bool isValid() const { return m_started; }
    pa_mainloop_api *api() const;

    class Lock {
    public:
        explicit Lock(PulseMainLoop &loop);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Opened first by every callback of ours that the loop runs (it holds the
    // lock then). The lock lives in a library built without the thread
    // sanitizer, which does not always see what it orders when the thread has
    // just started; in such a build Lock and CallbackScope tell it. Elsewhere
    // they cost nothing.
    class CallbackScope {
    public:
        CallbackScope();
        ~CallbackScope();
        CallbackScope(const CallbackScope &) = delete;
        CallbackScope &operator=(const CallbackScope &) = delete;
    };

private:
    pa_threaded_mainloop *m_loop = nullptr;
    bool m_started = false;
};

// With the loop's lock held: detach every callback, close and release, so that
// nothing of the object calls back again. Null does nothing.
void closePulseStream(pa_stream *stream);
// Closing a context also cancels the queries still on their way.
void closePulseContext(pa_context *context);
