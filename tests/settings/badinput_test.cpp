// SPDX-License-Identifier: GPL-3.0-or-later
// Every setting, one at a time, spoiled in every way a hand edit, a crash or
// another version can spoil it, in a file whose other settings are all good
// and none at its default: the spoiled one gets its safe value and no other
// setting is lost.

#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <map>

namespace {

// Three presets of our own, so that a reset to the built-ins shows.
const QByteArray ownPresets =
    R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Mine","stops":[{"r":0.1,"g":0.2,"b":0.3},{"r":1,"g":1,"b":1}]},)"
    R"({"id":"7F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Two","stops":[{"r":0,"g":0,"b":0},{"r":0.5,"g":0.5,"b":0.5}]},)"
    R"({"id":"8F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Three","stops":[{"r":1,"g":0,"b":0},{"r":0,"g":0,"b":1}]}])";

// Each setting's value in the good file.
const std::map<QString, QVariant> goodFile{
    {"sl_visualizerMode", "rain"},
    {"sl_audioSource", "microphone"},
    {"sl_autoHue", true},
    {"sl_lineThickness", 1.35},
    {"sl_fullBar", true},
    {"sl_barCount", 173},
    {"sl_selectedIndex", 2},
    {"sl_presetsVersion", "v3"},
    {"sl_colorPresets", ownPresets},
};

std::string presetNames(const ColorManager &store)
{
    QStringList names;
    for (const ColorPreset &preset : store.presets.get())
        names << preset.name;
    return names.join(", ").toStdString();
}

// What the store makes of the good file, setting by setting; a case replaces
// the entry of the setting it spoils with what that setting must read as.
using Outcome = std::function<void(const ColorManager &)>;
std::map<QString, Outcome> goodOutcomes()
{
    return {
        {"sl_visualizerMode", [](const ColorManager &s) { EXPECT_EQ(s.visualizerMode.get(), VisualizerMode::rain); }},
        {"sl_audioSource", [](const ColorManager &s) { EXPECT_EQ(s.audioSource.get(), AudioSource::microphone); }},
        {"sl_autoHue", [](const ColorManager &s) { EXPECT_TRUE(s.autoHue.get()); }},
        {"sl_lineThickness", [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 1.35); }},
        {"sl_fullBar", [](const ColorManager &s) { EXPECT_TRUE(s.fullBar.get()); }},
        {"sl_barCount", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 173); }},
        {"sl_selectedIndex", [](const ColorManager &s) { EXPECT_EQ(s.selectedIndex.get(), 2); }},
        {"sl_colorPresets", [](const ColorManager &s) { EXPECT_EQ(presetNames(s), "Mine, Two, Three"); }},
    };
}

const std::string builtInNames = "Classic, Ocean, Sunset, Forest, Purple Rain, Fire, Rainbow, Ice";

struct Spoil {
    const char *what;
    std::optional<QByteArray> text; // nothing: the key is absent
};

// The ways a value goes bad, as the INI file holds them.
const Spoil spoils[] = {
    {"absent", std::nullopt},
    {"empty", ""},
    {"junk", "\\x1 garbage \\0 ;"},
    {"negative", "-5"},
    {"huge", "1e308"},
    {"huge integer", "99999999999999999999"},
    {"NaN", "nan"},
    {"infinity", "inf"},
    {"a list", "1, 2, 3"},
    {"a binary variant", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)"},
    {"a byte array", "@ByteArray(xyz)"},
    {"quoted", "\"rain\""},
};

// How each setting must read after each spoil (when it differs from the
// setting's fallback, given first).
struct SettingCase {
    const char *key;
    Outcome fallback;
    std::map<std::string, Outcome> exceptions = {};
    const char *shows = nullptr; // the setting where the outcome shows, when not the spoiled one
};

const SettingCase settingCases[] = {
    // INI quotes are only quoting: "rain" is rain.
    {"sl_visualizerMode", [](const ColorManager &s) { EXPECT_EQ(s.visualizerMode.get(), VisualizerMode::lineWave); },
     {{"quoted", [](const ColorManager &s) { EXPECT_EQ(s.visualizerMode.get(), VisualizerMode::rain); }}}},
    {"sl_audioSource", [](const ColorManager &s) { EXPECT_EQ(s.audioSource.get(), AudioSource::systemAudio); }},
    {"sl_autoHue", [](const ColorManager &s) { EXPECT_FALSE(s.autoHue.get()); }},
    {"sl_fullBar", [](const ColorManager &s) { EXPECT_FALSE(s.fullBar.get()); }},
    {"sl_lineThickness",
     [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), ColorManager::defaultLineThickness); },
     {{"huge", [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 1e308); }},
      {"huge integer", [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 1e20); }}}},
    {"sl_barCount", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), ColorManager::defaultBarCount); },
     {{"huge", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), ColorManager::maxBarCount); }},
      {"huge integer", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), ColorManager::maxBarCount); }}}},
    // Three presets: an index past them selects the last.
    {"sl_selectedIndex", [](const ColorManager &s) { EXPECT_EQ(s.selectedIndex.get(), 0); },
     {{"huge", [](const ColorManager &s) { EXPECT_EQ(s.selectedIndex.get(), 2); }},
      {"huge integer", [](const ColorManager &s) { EXPECT_EQ(s.selectedIndex.get(), 2); }}}},
    {"sl_colorPresets", [](const ColorManager &s) { EXPECT_EQ(presetNames(s), builtInNames); }},
    // Without the current version marker the built-ins replace the list.
    {"sl_presetsVersion", [](const ColorManager &s) { EXPECT_EQ(presetNames(s), builtInNames); }, {}, "sl_colorPresets"},
};

// The good file with one setting spoiled: left out, or its line written as
// the INI text given, the way an editor would leave it.
void writeSpoiledFile(const TempSettings &file, const QString &spoiledKey, const std::optional<QByteArray> &text)
{
    {
        QSettings settings(file.path(), QSettings::IniFormat);
        for (const auto &[key, value] : goodFile) {
            if (key != spoiledKey)
                settings.setValue(key, value);
        }
    }
    if (!text)
        return;
    QFile raw(file.path());
    ASSERT_TRUE(raw.open(QIODevice::Append));
    raw.write(spoiledKey.toLatin1() + '=' + *text + '\n');
}

TEST(SettingsBadInput, EachSpoiledSettingReadsSafelyAndNoOtherIsLost)
{
    for (const SettingCase &setting : settingCases) {
        for (const Spoil &spoil : spoils) {
            SCOPED_TRACE(std::string(setting.key) + " " + spoil.what);
            TempSettings file;
            writeSpoiledFile(file, setting.key, spoil.text);

            std::map<QString, Outcome> expected = goodOutcomes();
            const auto exception = setting.exceptions.find(spoil.what);
            expected[setting.shows ? setting.shows : setting.key] = exception != setting.exceptions.end() ? exception->second : setting.fallback;
            {
                ColorManager store(file.path());
                for (const auto &[key, check] : expected) {
                    SCOPED_TRACE(key.toStdString());
                    check(store);
                }
            }
            // What the first start settled on is what the next start reads.
            ColorManager again(file.path());
            for (const auto &[key, check] : expected) {
                SCOPED_TRACE("after a restart: " + key.toStdString());
                check(again);
            }
        }
    }
}

} // namespace
