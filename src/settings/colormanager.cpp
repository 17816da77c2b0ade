// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/colormanager.h"

#include "audio/realtimeanalyzer.h"
#include "settings/settingsreader.h"
#include "settings/systemcolors.h"

#include <QStandardPaths>

#include <algorithm>
#include <climits>

namespace {

// Keeps the program's settings in observables backed by one INI file. The stored... helpers turn a
// file entry into a usable value or nullopt, and both the constructor and adoptFile() go through
// them, so a start and a reload judge an entry alike. A change made by the user travels from the
// observable's callback through persist() into the file. A change made on disk comes back through
// adoptFile(), which sets m_adopting so that persist() holds values instead of saving them.
// Presets and the selected index have no such callback: code that changes them must also call
// save() or persist().
const QString modeKey = QStringLiteral("sl_visualizerMode");
const QString sourceKey = QStringLiteral("sl_audioSource");
const QString autoHueKey = QStringLiteral("sl_autoHue");
const QString lineThicknessKey = QStringLiteral("sl_lineThickness");
const QString fullBarKey = QStringLiteral("sl_fullBar");
const QString barCountKey = QStringLiteral("sl_barCount");
const QString screenKey = QStringLiteral("sl_stripScreen");
const QString edgeKey = QStringLiteral("sl_stripEdge");
const QString widthKey = QStringLiteral("sl_stripWidth");
const QString reserveKey = QStringLiteral("sl_reserveSpace");
const QString sensitivityKey = QStringLiteral("sl_sensitivity");
const QString autoSensitivityKey = QStringLiteral("sl_autoSensitivity");
const QString captureOutputKey = QStringLiteral("sl_captureOutput");
const QString captureAppKey = QStringLiteral("sl_captureApp");
const QString captureInputKey = QStringLiteral("sl_captureInput");
const QString versionKey = QStringLiteral("sl_presetsVersion");
// Changing this text makes the constructor replace the stored presets with the built-in ones at
// the next start. That is how a new built-in list reaches an existing file, at the cost of the
// presets that file held.
const QString currentVersion = QStringLiteral("v3");

// Each call makes a new id, so two calls with the same name and stops give different presets. The
// name is read as Latin-1, so a name outside that set would come out garbled.
ColorPreset builtIn(const char *name, std::vector<CodableColor> stops)
{
    return {QUuid::createUuid(), QString::fromLatin1(name), std::move(stops)};
}

// Each setting as the file gives it, or nullopt where the file has none or
// junk; construction falls back to the default, a reload keeps the value in use.
std::optional<VisualizerMode> storedMode(const SettingsReader &read)
{
    return visualizer_mode::fromRawValue(read.string(modeKey).value_or(QString()));
}

std::optional<AudioSource> storedSource(const SettingsReader &read)
{
    // An absent entry stays an empty optional, which equals neither text below and so ends at
    // nullopt, just as an unknown word does.
    const std::optional<QString> text = read.string(sourceKey);
    if (text == QStringLiteral("microphone"))
        return AudioSource::microphone;
    if (text == audio_source::rawValue(AudioSource::systemAudio))
        return AudioSource::systemAudio;
    return std::nullopt;
}

std::optional<QString> storedScreen(const SettingsReader &read)
{
    // Spaces around a hand-typed name would keep it from matching a connector, so " DP-1 " becomes
    // "DP-1". A name that is there but blank becomes the empty name, which stands for the primary
    // screen, while an absent entry stays nullopt.
    const std::optional<QString> name = read.string(screenKey);
    return name ? std::optional<QString>(name->trimmed()) : std::nullopt;
}

std::optional<StripEdge> storedEdge(const SettingsReader &read)
{
    return strip_edge::fromRawValue(read.string(edgeKey).value_or(QString()));
}

std::optional<StripWidth> storedWidth(const SettingsReader &read)
{
    return strip_width::fromRawValue(read.string(widthKey).value_or(QString()));
}

std::optional<double> storedThickness(const SettingsReader &read)
{
    const std::optional<double> thickness = read.real(lineThicknessKey);
    // An empty optional compares as less than any number, so this one test turns away a missing
    // entry along with zero and negative ones.
    return thickness > 0.0 ? thickness : std::nullopt;
}

std::optional<int> storedBarCount(const SettingsReader &read)
{
    const std::optional<qint64> count = read.integer(barCountKey);
    // The cap is applied while the count is still 64 bits wide: 5000000000 becomes maxBarCount,
    // where narrowing to int first would give an unrelated number. Zero, negative and missing
    // counts give nullopt rather than the nearest valid count.
    return count > 0 ? std::optional<int>(int(std::min<qint64>(*count, ColorManager::maxBarCount))) : std::nullopt;
}

// Beyond the slider's ends is read as the nearer end.
std::optional<float> storedSensitivity(const SettingsReader &read)
{
    const std::optional<double> gain = read.real(sensitivityKey);
    if (!gain)
        return std::nullopt;
    // With the range 0.5 to 4.0, a stored 9 is read as 4.0 and a stored 0.1 as 0.5. Unlike a bad
    // thickness, a gain out of range still counts as a good value.
    return float(std::clamp(*gain, double(ColorManager::minSensitivity), double(ColorManager::maxSensitivity)));
}

} // namespace

// The initialisers give the settings their defaults and callbacks, and the body then reads the
// file over them. The callbacks reach m_file through persist(), yet m_file is built after the
// observables, so no callback may run before the body starts. They also capture this, which is why
// the class cannot be copied.
ColorManager::ColorManager(const QString &settingsPath)
    : visualizerMode(objectWillChange, VisualizerMode::lineWave, [this](VisualizerMode mode) {
          persist(modeKey, visualizer_mode::rawValue(mode));
      })
    , audioSource(objectWillChange, AudioSource::systemAudio, [this](AudioSource source) {
          persist(sourceKey, audio_source::rawValue(source));
      })
    , autoHue(objectWillChange, false, [this](bool on) { persist(autoHueKey, on); })
    , lineThickness(objectWillChange, defaultLineThickness,
                    [this](double thickness) { persist(lineThicknessKey, thickness); })
    , fullBar(objectWillChange, false, [this](bool on) { persist(fullBarKey, on); })
    , barCount(objectWillChange, defaultBarCount, [this](int count) { persist(barCountKey, count); })
    , stripScreen(objectWillChange, QString(), [this](const QString &name) { persist(screenKey, name); })
    , stripEdge(objectWillChange, StripEdge::bottom,
                [this](StripEdge edge) { persist(edgeKey, strip_edge::rawValue(edge)); })
    , stripWidth(objectWillChange, StripWidth::strip,
                 [this](StripWidth width) { persist(widthKey, strip_width::rawValue(width)); })
    , reserveSpace(objectWillChange, false, [this](bool on) { persist(reserveKey, on); })
    , sensitivity(objectWillChange, RealtimeAnalyzer::defaultSensitivity,
                  [this](float gain) { persist(sensitivityKey, gain); })
    , autoSensitivity(objectWillChange, false, [this](bool on) { persist(autoSensitivityKey, on); })
    , captureOutput(objectWillChange, QString(), [this](const QString &name) { persist(captureOutputKey, name); })
    , captureApp(objectWillChange, QString(), [this](const QString &name) { persist(captureAppKey, name); })
    , captureInput(objectWillChange, QString(), [this](const QString &name) { persist(captureInputKey, name); })
    , m_file(settingsPath)
{
    const SettingsReader read(m_file.values());

    visualizerMode.setSilently(storedMode(read).value_or(VisualizerMode::lineWave));
    audioSource.setSilently(storedSource(read).value_or(AudioSource::systemAudio));
    autoHue = read.boolean(autoHueKey).value_or(false);
    fullBar = read.boolean(fullBarKey).value_or(false);

    // A screen name is kept as written (a screen may be unplugged now); an
    // edge or width that is not one of ours reads as the default.
    stripScreen.setSilently(storedScreen(read).value_or(QString()));
    stripEdge.setSilently(storedEdge(read).value_or(StripEdge::bottom));
    stripWidth.setSilently(storedWidth(read).value_or(StripWidth::strip));
    reserveSpace.setSilently(read.boolean(reserveKey).value_or(false));
    // Device and application names are kept as written: a device may be
    // unplugged now, and capture falls back to the default meanwhile.
    captureOutput.setSilently(read.string(captureOutputKey).value_or(QString()));
    captureApp.setSilently(read.string(captureAppKey).value_or(QString()));
    captureInput.setSilently(read.string(captureInputKey).value_or(QString()));

    lineThickness = storedThickness(read).value_or(defaultLineThickness);
    barCount = storedBarCount(read).value_or(defaultBarCount);

    sensitivity = storedSensitivity(read).value_or(RealtimeAnalyzer::defaultSensitivity);
    autoSensitivity.setSilently(read.boolean(autoSensitivityKey).value_or(false));

    // Must come before the check below, which takes an empty list as the sign that nothing
    // readable was stored.
    load();
    // A new file has no version entry, and an empty optional differs from any text, so a first
    // start takes this path too. The stored index is left alone and is fitted to the new list
    // further down.
    if (presets.get().empty() || read.string(versionKey) != currentVersion) {
        resetDefaults();
        // Written after the presets: a start cut short between the two finds the old version next
        // time and resets again, instead of taking the old presets for current ones.
        persist(versionKey, currentVersion);
    }

    // A negative stored index is raised to the first preset.
    selectedIndex = int(std::clamp<qint64>(read.integer(indexKey).value_or(0), 0, INT_MAX));
    const int last = presets.get().size() >= 2 ? int(presets.get().size()) - 1 : 0;
    // With the eight built-in presets, a stored 20 is first taken as 20 and then lowered to 7. The
    // file keeps its 20 until select() or a reload replaces it, as this assignment does not
    // persist.
    selectedIndex = std::min(last, selectedIndex.get());

    // Connected last, so that the saves made above cannot call back while settings are still being
    // read. m_file is declared after the notifier and the observables and so is destroyed before
    // them: a save problem met in its destructor can still send.
    m_file.onChangedOnDisk([this] { adoptFile(); });
    m_file.onSaveProblemChanged([this] { objectWillChange.send(); });
}

QString ColorManager::defaultSettingsPath()
{
    // The generic location adds no organisation or application name, so the path is spelled out
    // here and does not depend on how the application object is set up.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/sonolume/sonolume.conf");
}

// The order matters: index 0, the fallback for a missing stored index, is the first entry here. An
// edit to this list does not reach a file that already holds presets of the current version.
std::vector<ColorPreset> ColorManager::builtInPresets()
{
    const CodableColor blue = systemColor(SystemColor::blue);
    const CodableColor cyan = systemColor(SystemColor::cyan);
    const CodableColor red = systemColor(SystemColor::red);
    const CodableColor orange = systemColor(SystemColor::orange);
    const CodableColor yellow = systemColor(SystemColor::yellow);
    const CodableColor green = systemColor(SystemColor::green);
    const CodableColor mint = systemColor(SystemColor::mint);
    const CodableColor purple = systemColor(SystemColor::purple);
    const CodableColor indigo = systemColor(SystemColor::indigo);
    const CodableColor white = systemColor(SystemColor::white);
    const CodableColor gold{1.0, 0.88, 0.0};

    return {
        builtIn("Classic", {{0.18, 0.02, 0.0}, {0.9, 0.28, 0.0}, {1.0, 0.6, 0.0}, gold, {0.5, 1.0, 0.1}}),
        builtIn("Ocean", {blue, cyan}),
        builtIn("Sunset", {red, orange, yellow}),
        builtIn("Forest", {green, mint}),
        builtIn("Purple Rain", {purple, indigo}),
        builtIn("Fire", {red, orange, gold}),
        builtIn("Rainbow", {red, orange, yellow, green, blue, purple}),
        builtIn("Ice", {blue, cyan, white}),
    };
}

ColorList ColorManager::currentColors() const
{
    const int index = selectedIndex.get();
    // The sign is tested before the cast, which would turn -1 into a huge index. The fallback
    // below also covers an empty list, but a preset without stops passes this test and gives an
    // empty list of colours.
    if (index >= 0 && std::size_t(index) < presets.get().size())
        return presets.get()[std::size_t(index)].nsColors();
    return {systemColor(SystemColor::blue).toColor(), systemColor(SystemColor::purple).toColor()};
}

// The index is stored as given, without a range check: currentColors() answers an index outside
// the list with its fallback colours, and the next start fits it to the list.
void ColorManager::select(int index)
{
    selectedIndex = index;
    persist(indexKey, index);
    // The assignment notifies before the value changes, so an observer that reads at that moment
    // still sees the old index. This second notice comes with the new one in place.
    objectWillChange.send();
}

// The selected index stays as it is, so the same position now names a built-in preset.
void ColorManager::resetDefaults()
{
    presets = builtInPresets();
    save();
}

void ColorManager::save()
{
    // A list with a component that is not finite cannot be encoded. Nothing is persisted then: the
    // file keeps its last good list while the one in memory stays in use.
    if (const std::optional<QByteArray> json = preset_json::encode(presets.get()))
        persist(presetsKey, *json);
}

void ColorManager::load()
{
    // A missing or unreadable list leaves the presets untouched, which at construction means
    // empty.
    if (std::optional<std::vector<ColorPreset>> stored = storedPresets())
        presets = std::move(*stored);
}

std::optional<std::vector<ColorPreset>> ColorManager::storedPresets() const
{
    // A missing entry and one that does not decode both give nullopt, so adoptFile() looks for the
    // key itself to tell them apart. The text "[]" decodes well, to an empty list: a start
    // replaces it with the built-in presets, a reload takes it over.
    const std::optional<QByteArray> data = SettingsReader(m_file.values()).bytes(presetsKey);
    return data ? preset_json::decode(*data) : std::nullopt;
}

// The value must already be in its stored form, such as the raw text of an enum, because the
// stored... helpers read it back from that form.
void ColorManager::persist(const QString &key, const QVariant &value)
{
    // Written through at once: a setting survives even if the program is killed.
    if (m_adopting)
        m_file.hold(key, value);
    else
        m_file.set(key, value);
}

// The file changed on disk (an edit by hand, another program): each setting
// it gives a good value takes it, as though the user had chosen it; one it
// lacks or spoils keeps the value in use, and that is what the next save
// writes. Nothing is written now: the file already says what it says.
void ColorManager::adoptFile()
{
    // Set before the first adopt(), because an assignment there runs the setting's callback, which
    // ends in persist() and would otherwise save.
    m_adopting = true;
    const SettingsReader read(m_file.values());
    // The last argument matters when the setting is not assigned. If the file says 9 for the
    // sensitivity and 4.0 is in use, the entry reads as 4.0, nothing changes, and 4.0 is held in
    // place of the 9.
    adopt(visualizerMode, storedMode(read), modeKey, visualizer_mode::rawValue(visualizerMode.get()));
    adopt(audioSource, storedSource(read), sourceKey, audio_source::rawValue(audioSource.get()));
    adopt(autoHue, read.boolean(autoHueKey), autoHueKey, autoHue.get());
    adopt(fullBar, read.boolean(fullBarKey), fullBarKey, fullBar.get());
    adopt(lineThickness, storedThickness(read), lineThicknessKey, lineThickness.get());
    adopt(barCount, storedBarCount(read), barCountKey, barCount.get());
    adopt(stripScreen, storedScreen(read), screenKey, stripScreen.get());
    adopt(stripEdge, storedEdge(read), edgeKey, strip_edge::rawValue(stripEdge.get()));
    adopt(stripWidth, storedWidth(read), widthKey, strip_width::rawValue(stripWidth.get()));
    adopt(reserveSpace, read.boolean(reserveKey), reserveKey, reserveSpace.get());
    adopt(sensitivity, storedSensitivity(read), sensitivityKey, sensitivity.get());
    adopt(autoSensitivity, read.boolean(autoSensitivityKey), autoSensitivityKey, autoSensitivity.get());
    adopt(captureOutput, read.string(captureOutputKey), captureOutputKey, captureOutput.get());
    adopt(captureApp, read.string(captureAppKey), captureAppKey, captureApp.get());
    adopt(captureInput, read.string(captureInputKey), captureInputKey, captureInput.get());

    std::optional<std::vector<ColorPreset>> stored = storedPresets();
    // Presets have no equality of their own, so their encoded texts are compared, which covers
    // ids, names, stops and order. An unchanged list is not assigned again and sends no notice.
    if (stored && preset_json::encode(*stored) != preset_json::encode(presets.get()))
        presets = std::move(*stored);
    // The key is there but its list is unreadable, so the list in use is held in its place. A file
    // without the key is not given one.
    if (!stored && m_file.values().contains(presetsKey))
        save();
    const std::optional<qint64> index = read.integer(indexKey);
    // Worked out after the presets are taken over, since the new list sets the range. An empty
    // list would give -1, and std::clamp must not get an upper bound below its lower one.
    const int last = std::max(int(presets.get().size()) - 1, 0);
    // An index of 12 in a list of eight becomes 7, and a negative one becomes 0. Without an index
    // in the file the current selection stays.
    const int wanted = index ? int(std::clamp<qint64>(*index, 0, last)) : selectedIndex.get();
    if (wanted != selectedIndex.get())
        selectedIndex = wanted;
    // Replaces an index that was out of range, so that the next save writes the 7 in use and not
    // the 12 that was read.
    if (m_file.values().contains(indexKey))
        persist(indexKey, selectedIndex.get());
    // Cleared last, as save() and persist() above rely on it. From here on a change is saved
    // again.
    m_adopting = false;
}
