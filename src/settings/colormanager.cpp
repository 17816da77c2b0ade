#include "settings/colormanager.h"

#include "settings/settingsreader.h"
#include "settings/systemcolors.h"

#include <QStandardPaths>

#include <algorithm>
#include <climits>

namespace {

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
const QString versionKey = QStringLiteral("sl_presetsVersion");
const QString currentVersion = QStringLiteral("v3");

ColorPreset builtIn(const char *name, std::vector<CodableColor> stops)
{
    return {QUuid::createUuid(), QString::fromLatin1(name), std::move(stops)};
}

} // namespace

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
    , m_settings(settingsPath, QSettings::IniFormat)
{
    const SettingsReader read(m_settings);

    visualizerMode.setSilently(
        visualizer_mode::fromRawValue(read.string(modeKey).value_or(QString())).value_or(VisualizerMode::lineWave));
    audioSource.setSilently(read.string(sourceKey) == QStringLiteral("microphone") ? AudioSource::microphone
                                                                                    : AudioSource::systemAudio);
    autoHue = read.boolean(autoHueKey).value_or(false);
    fullBar = read.boolean(fullBarKey).value_or(false);

    // A screen name is kept as written (a screen may be unplugged now); an
    // edge or width that is not one of ours reads as the default.
    stripScreen.setSilently(read.string(screenKey).value_or(QString()).trimmed());
    stripEdge.setSilently(strip_edge::fromRawValue(read.string(edgeKey).value_or(QString())).value_or(StripEdge::bottom));
    stripWidth.setSilently(
        strip_width::fromRawValue(read.string(widthKey).value_or(QString())).value_or(StripWidth::strip));
    reserveSpace.setSilently(read.boolean(reserveKey).value_or(false));

    const double thickness = read.real(lineThicknessKey).value_or(0.0);
    lineThickness = thickness > 0.0 ? thickness : defaultLineThickness;

    const qint64 count = read.integer(barCountKey).value_or(0);
    barCount = count > 0 ? int(std::min<qint64>(count, maxBarCount)) : defaultBarCount;

    load();
    if (presets.get().empty() || read.string(versionKey) != currentVersion) {
        resetDefaults();
        persist(versionKey, currentVersion);
    }

    // A negative stored index is raised to the first preset.
    selectedIndex = int(std::clamp<qint64>(read.integer(indexKey).value_or(0), 0, INT_MAX));
    const int last = presets.get().size() >= 2 ? int(presets.get().size()) - 1 : 0;
    selectedIndex = std::min(last, selectedIndex.get());

    // A section whose name is empty ("[]", or a header cut short by ';') hides
    // its keys from every read, yet Qt writes them back under [General] at the
    // next save, where the next start would find them. The settings above that
    // are not written at start-up get the value in use written over such a
    // twin, so that the next start reads what this one chose.
    const QStringList keys = m_settings.allKeys();
    const auto hasHiddenTwin = [&keys](const QString &key) { return keys.contains(u'/' + key); };
    if (hasHiddenTwin(modeKey))
        persist(modeKey, visualizer_mode::rawValue(visualizerMode.get()));
    if (hasHiddenTwin(sourceKey))
        persist(sourceKey, audio_source::rawValue(audioSource.get()));
    if (hasHiddenTwin(indexKey))
        persist(indexKey, selectedIndex.get());
    if (hasHiddenTwin(screenKey))
        persist(screenKey, stripScreen.get());
    if (hasHiddenTwin(edgeKey))
        persist(edgeKey, strip_edge::rawValue(stripEdge.get()));
    if (hasHiddenTwin(widthKey))
        persist(widthKey, strip_width::rawValue(stripWidth.get()));
    if (hasHiddenTwin(reserveKey))
        persist(reserveKey, reserveSpace.get());
}

QString ColorManager::defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/sonolume/sonolume.conf");
}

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
    if (index >= 0 && std::size_t(index) < presets.get().size())
        return presets.get()[std::size_t(index)].nsColors();
    return {systemColor(SystemColor::blue).toColor(), systemColor(SystemColor::purple).toColor()};
}

void ColorManager::select(int index)
{
    selectedIndex = index;
    persist(indexKey, index);
    objectWillChange.send();
}

void ColorManager::resetDefaults()
{
    presets = builtInPresets();
    save();
}

void ColorManager::save()
{
    if (const std::optional<QByteArray> json = preset_json::encode(presets.get()))
        persist(presetsKey, *json);
}

void ColorManager::load()
{
    const std::optional<QByteArray> data = SettingsReader(m_settings).bytes(presetsKey);
    if (!data)
        return;
    if (std::optional<std::vector<ColorPreset>> decoded = preset_json::decode(*data))
        presets = std::move(*decoded);
}

void ColorManager::persist(const QString &key, const QVariant &value)
{
    // Written through at once: a setting survives even if the program is killed.
    m_settings.setValue(key, value);
    m_settings.sync();
}
