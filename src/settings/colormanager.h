// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiosource.h"
#include "audio/bandlimits.h"
#include "audio/captureselection.h"
#include "common/observable.h"
#include "settings/colorpreset.h"
#include "settings/settingsfile.h"
#include "settings/stripplacement.h"
#include "settings/visualizermode.h"

#include <optional>
#include <vector>

// The program's one settings store. Reads every setting at construction,
// writes each one back the moment it is assigned, and tells observers first
// (see Observable for the order of events).
class ColorManager {
public:
    // A stored bar count above this is read as this.
    static constexpr int maxBarCount = maxBandCount;
    static constexpr int defaultBarCount = 80;
    static constexpr double defaultLineThickness = 0.05;
    // The analyzer's gain as the preferences window offers it; a stored value
    // outside this range is read as the nearer end.
    static constexpr float minSensitivity = 0.5f;
    static constexpr float maxSensitivity = 4.0f;

    // The settings file: INI text under the XDG config directory by default.
    explicit ColorManager(const QString &settingsPath = defaultSettingsPath());
    ColorManager(const ColorManager &) = delete;
    ColorManager &operator=(const ColorManager &) = delete;

    static QString defaultSettingsPath();
    static std::vector<ColorPreset> builtInPresets();

    const QString presetsKey = QStringLiteral("sl_colorPresets");
    const QString indexKey = QStringLiteral("sl_selectedIndex");

    // Fires before any property below changes, and once more after select().
    ChangeNotifier objectWillChange;

    Observable<std::vector<ColorPreset>> presets{objectWillChange, {}};
    Observable<int> selectedIndex{objectWillChange, 0};
    Observable<VisualizerMode> visualizerMode;
    Observable<AudioSource> audioSource;
    Observable<bool> autoHue;
    Observable<double> lineThickness;
    Observable<bool> fullBar;
    Observable<int> barCount;
    // Where the strip lives: the screen by its connector name (empty for
    // the primary one), its edge, its width and whether it reserves the edge.
    Observable<QString> stripScreen;
    Observable<StripEdge> stripEdge;
    Observable<StripWidth> stripWidth;
    Observable<bool> reserveSpace;
    // The analyzer follows it (see SensitivityLink); while autoSensitivity
    // is on, it follows the analyzer's value in use now and then.
    Observable<float> sensitivity;
    Observable<bool> autoSensitivity;
    // What each source captures, by the server's stable names; empty for
    // the default output, the whole output, the default input.
    Observable<QString> captureOutput;
    Observable<QString> captureApp;
    Observable<QString> captureInput;

    CaptureSelection captureSelection() const { return {captureOutput, captureApp, captureInput}; }
    // The selected preset's colours, or blue and purple when nothing valid is selected.
    ColorList currentColors() const;
    void select(int index);
    // Replaces the presets with the built-in ones (new ids) and saves them.
    void resetDefaults();

    // Why settings are not being saved (a read-only folder, a full disk):
    // changes still apply until the program quits. Empty while saves work;
    // a change sends objectWillChange.
    QString saveProblem() const { return m_file.saveProblem(); }

private:
    void save();
    void load();
    std::optional<std::vector<ColorPreset>> storedPresets() const;
    void persist(const QString &key, const QVariant &value);
    void adoptFile();
    // A good value from the file is assigned where it differs; the value in
    // use, whichever it is, is what the file will hold for a key it has.
    template <typename T>
    void adopt(Observable<T> &setting, const std::optional<T> &stored, const QString &key, const QVariant &inUse)
    {
        if (stored && *stored != setting.get())
            setting = *stored;
        else if (m_file.values().contains(key))
            persist(key, inUse);
    }

    SettingsFile m_file;
    bool m_adopting = false;
};
