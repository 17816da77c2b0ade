// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/captureroute.h"

namespace {

// Everything the computer plays is taken as 48 kHz stereo, whatever the sink runs at.
constexpr pa_sample_spec systemAudioSpec{PA_SAMPLE_FLOAT32NE, 48000, 2};

CaptureRoute systemAudioRoute(const CaptureSelection &selection, const ServerPicture &server)
{
    CaptureRoute route;
    route.spec = systemAudioSpec;
    pa_channel_map_init_stereo(&route.map);
    const ServerPicture::Sink *sink = nullptr;
    if (!selection.app.isEmpty()) {
        // The application's stream, on whichever sink it plays to now.
        const ServerPicture::Playback *playback = server.playbackOf(selection.app);
        sink = playback ? server.sinkAt(playback->sink) : nullptr;
        if (sink) {
            route.playback = playback->index;
            route.recorded = selection.app;
        }
    } else {
        if (!selection.output.isEmpty())
            sink = server.sinkNamed(selection.output);
        if (!sink)
            sink = server.sinkNamed(server.defaultSink);
    }
    if (sink) {
        route.source = sink->monitor;
        route.silent = !sink->playing;
        if (route.recorded.isEmpty())
            route.recorded = sink->description;
    }
    return route;
}

CaptureRoute microphoneRoute(const CaptureSelection &selection, const ServerPicture &server)
{
    CaptureRoute route;
    const ServerPicture::Source *source = selection.input.isEmpty() ? nullptr : server.sourceNamed(selection.input);
    if (!source)
        source = server.sourceNamed(server.defaultSource);
    if (!source)
        return route;
    // The source's own rate and channel layout, so the server neither
    // resamples nor remixes; only the sample format is ours.
    route.source = source->name;
    route.recorded = source->description;
    route.spec = source->spec;
    route.spec.format = PA_SAMPLE_FLOAT32NE;
    route.map = source->map;
    return route;
}

} // namespace

bool CaptureRoute::sameStream(const CaptureRoute &other) const
{
    // An application's playback is recorded wherever it plays: a server that
    // keeps the recording as the application moves to another output
    // (PipeWire) needs no new stream, and a gap, for it.
    const bool sameDevice = playback == PA_INVALID_INDEX ? source == other.source : true;
    return sameDevice && playback == other.playback && spec.rate == other.spec.rate &&
           spec.channels == other.spec.channels;
}

CaptureRoute CaptureRoute::of(AudioSource source, const CaptureSelection &selection, const ServerPicture &server)
{
    return source == AudioSource::systemAudio ? systemAudioRoute(selection, server)
                                              : microphoneRoute(selection, server);
}
