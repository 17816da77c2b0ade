// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/serverpicture.h"

#include <algorithm>

namespace {

// Answers lookups in the lists of a sound server's entries and turns them into lists of what can
// be captured. A lookup scans from the front and returns a pointer into the vector itself, or null
// when nothing matches, so the result holds only until store() or forget() next changes that
// vector. devices() instead copies names and descriptions into a value independent of the picture.
template <typename Entry>
const Entry *findNamed(const std::vector<Entry> &entries, const QString &name)
{
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&name](const Entry &entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

const ServerPicture::Sink *ServerPicture::sinkNamed(const QString &name) const
{
    return findNamed(sinks, name);
}

const ServerPicture::Sink *ServerPicture::sinkAt(std::uint32_t index) const
{
    const auto found = std::find_if(sinks.begin(), sinks.end(), [index](const Sink &sink) { return sink.index == index; });
    return found == sinks.end() ? nullptr : &*found;
}

const ServerPicture::Source *ServerPicture::sourceNamed(const QString &name) const
{
    return findNamed(sources, name);
}

const ServerPicture::Playback *ServerPicture::playbackOf(const QString &app) const
{
    // The index decides, not the place in the list: of streams 7, 12 and 9 of one application, 12
    // is returned.
    const Playback *newest = nullptr;
    for (const Playback &playback : playbacks)
        if (playback.app == app && (!newest || playback.index > newest->index))
            newest = &playback;
    return newest;
}

SoundDevices ServerPicture::devices() const
{
    SoundDevices devices;
    devices.defaultOutput = defaultSink;
    devices.defaultInput = defaultSource;
    for (const Sink &sink : sinks)
        devices.outputs.push_back({sink.name, sink.description});
    for (const Source &source : sources)
        (source.isMonitor ? devices.monitors : devices.inputs).push_back({source.name, source.description});
    for (const Playback &playback : playbacks) {
        // Several streams of one application make one entry: playbacks of A, B and A list A, then
        // B. Streams without an application name are left out.
        const bool listed = std::any_of(devices.apps.begin(), devices.apps.end(),
                                        [&playback](const SoundDevice &app) { return app.name == playback.app; });
        if (!playback.app.isEmpty() && !listed)
            devices.apps.push_back({playback.app, playback.app});
    }
    return devices;
}
