// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/sounddevices.h"

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <QString>

#include <cstdint>
#include <vector>

// What the capture thread knows of a sound server: its defaults, sinks,
// sources and the streams playing into the sinks, kept current from the
// server's change notifications.
struct ServerPicture {
    struct Sink {
        std::uint32_t index;
        QString name;
        QString description;
        QString monitor; // the name of the source that records it
        bool playing;    // something plays into it (it is neither idle nor suspended)
    };
    struct Source {
        std::uint32_t index;
        QString name;
        QString description;
        pa_sample_spec spec;
        pa_channel_map map;
        bool isMonitor;
    };
    struct Playback {
        std::uint32_t index; // of the sink input
        std::uint32_t sink;
        QString app;
    };

    QString defaultSink;
    QString defaultSource;
    std::vector<Sink> sinks;
    std::vector<Source> sources;
    std::vector<Playback> playbacks;

    const Sink *sinkNamed(const QString &name) const;
    const Sink *sinkAt(std::uint32_t index) const;
    const Source *sourceNamed(const QString &name) const;
    // The newest stream of the application (a player's next track, which
    // may open before the last one closes), or null when it plays nothing.
    const Playback *playbackOf(const QString &app) const;

    // Replaces the entry with the same index, or adds it.
    template <typename Entry>
    static void store(std::vector<Entry> &entries, Entry entry);
    template <typename Entry>
    static void forget(std::vector<Entry> &entries, std::uint32_t index);

    SoundDevices devices() const;
};

template <typename Entry>
void ServerPicture::store(std::vector<Entry> &entries, Entry entry)
{
    for (Entry &existing : entries) {
        if (existing.index == entry.index) {
            existing = std::move(entry);
            return;
        }
    }
    entries.push_back(std::move(entry));
}

template <typename Entry>
void ServerPicture::forget(std::vector<Entry> &entries, std::uint32_t index)
{
    std::erase_if(entries, [index](const Entry &entry) { return entry.index == index; });
}
