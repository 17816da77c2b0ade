// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store reading a settings file that anyone may have edited, or
// that a crash may have cut short. Whatever the file holds, every setting must
// come out usable, and what the store writes back must read as the same
// settings at the next start: nothing lost, nothing changed on the way.

#include "fuzzsupport.h"

#include "settings/colormanager.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Settings {
    std::vector<ColorPreset> presets;
    int selectedIndex = 0;
    VisualizerMode visualizerMode = VisualizerMode::lineWave;
    AudioSource audioSource = AudioSource::systemAudio;
    bool autoHue = false;
    double lineThickness = 0.0;
    bool fullBar = false;
    int barCount = 0;
};

Settings readSane(const QString &path)
{
    const ColorManager store(path);
    const Settings s{store.presets.get(),   store.selectedIndex.get(), store.visualizerMode.get(),
                     store.audioSource.get(), store.autoHue.get(),     store.lineThickness.get(),
                     store.fullBar.get(),     store.barCount.get()};

    fuzzRequire(s.barCount >= 1 && s.barCount <= ColorManager::maxBarCount, "bar count within 1..maxBarCount");
    fuzzRequire(s.lineThickness > 0.0 && std::isfinite(s.lineThickness), "line thickness finite and above 0");
    fuzzRequire(!s.presets.empty(), "at least one preset");
    fuzzRequire(s.selectedIndex >= 0 && std::size_t(s.selectedIndex) < s.presets.size(),
                "selection within the presets");
    // A stored preset may have no stops; the scenes bring their own colours for that.
    fuzzRequire(store.currentColors() == s.presets[std::size_t(s.selectedIndex)].nsColors(),
                "current colours are the selected preset's");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A directory of its own per input: the store also writes a lock file
    // beside the settings, and nothing may carry over to the next input.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sonolume.conf"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write a settings file under %s\n", qPrintable(dir.path()));
        std::abort();
    }
    file.close();

    const Settings first = readSane(path);

    // QSettings answers a later reader of the same path from what it last
    // wrote there, not from the file; a copy under a new name is read from its
    // bytes, as the next start of the program reads them.
    const QString restartPath = dir.filePath(QStringLiteral("restart.conf"));
    fuzzRequire(QFile::copy(path, restartPath), "the written settings file can be copied");
    const Settings next = readSane(restartPath);

    fuzzRequireSamePresets(first.presets, next.presets, "presets survive a restart");
    fuzzRequire(first.selectedIndex == next.selectedIndex, "selection survives a restart");
    fuzzRequire(first.visualizerMode == next.visualizerMode, "mode survives a restart");
    fuzzRequire(first.audioSource == next.audioSource, "audio source survives a restart");
    fuzzRequire(first.autoHue == next.autoHue, "auto hue survives a restart");
    fuzzRequire(fuzzSameBits(first.lineThickness, next.lineThickness), "line thickness survives a restart");
    fuzzRequire(first.fullBar == next.fullBar, "full bar survives a restart");
    fuzzRequire(first.barCount == next.barCount, "bar count survives a restart");
    return 0;
}
