// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/audiosourcecard.h"

#include "audio/realtimeanalyzer.h"
#include "audio/soundserverwatch.h"
#include "preferences/linkbutton.h"
#include "preferences/preferencesstyle.h"
#include "preferences/segmentedpicker.h"
#include "preferences/soundsettings.h"
#include "preferences/symbolimage.h"
#include "settings/colormanager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

// What an entry of the device list stands for: a kind and a server name
// (empty for the default).
const QString outputKind = QStringLiteral("output");
const QString appKind = QStringLiteral("app");
const QString inputKind = QStringLiteral("input");

QString segmentTitle(AudioSource source)
{
    switch (source) {
    case AudioSource::systemAudio:
        return QStringLiteral("System Audio");
    case AudioSource::microphone:
        return QStringLiteral("Microphone");
    }
    return {};
}

// Titles follow the order of allCases, so a segment's index is also the index of its source there.
// positionOf and the picked handler both rely on that.
QStringList segmentTitles()
{
    QStringList titles;
    for (AudioSource source : audio_source::allCases)
        titles.append(segmentTitle(source));
    return titles;
}

// Gives the size of allCases, one past the last segment, for a source that is not listed.
int positionOf(AudioSource source)
{
    return int(std::find(audio_source::allCases.begin(), audio_source::allCases.end(), source)
               - audio_source::allCases.begin());
}

// The pointer leads into the caller's vector, so it holds only while that vector is alive and
// unchanged.
const SoundDevice *deviceNamed(const std::vector<SoundDevice> &devices, const QString &name)
{
    const auto found =
        std::find_if(devices.begin(), devices.end(), [&name](const SoundDevice &device) { return device.name == name; });
    return found == devices.end() ? nullptr : &*found;
}

bool offers(const std::vector<SoundDevice> &devices, const QString &name)
{
    return deviceNamed(devices, name) != nullptr;
}

// What keeps capture from running, in the user's words; empty while it runs.
QString trouble(CaptureStatus status, const QString &error)
{
    switch (status) {
    case CaptureStatus::off:
        return QStringLiteral("Capture is off");
    case CaptureStatus::noServer:
        return QStringLiteral("No sound server");
    case CaptureStatus::failing:
        // refresh hides the warning whenever this text is empty, so a failure shows up only if it
        // comes with an error message.
        return error;
    case CaptureStatus::starting:
    // A start in progress counts as no trouble, so no warning shows while capture is coming up.
    case CaptureStatus::live:
        break;
    }
    return {};
}

// A faint orange panel behind the warning's row.
class WarningPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(preferences_style::faded(preferences_style::orange(), 0.08));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

} // namespace

// Builds the controls, connects them and fills them once. No server has been asked yet, so until
// the card is shown the device list holds just the default entry and the stored choice.
AudioSourceCard::AudioSourceCard(ColorManager &colorManager, RealtimeAnalyzer &analyzer, QWidget *parent)
    : CardSection(QStringLiteral("mic.fill"), QStringLiteral("Audio Source"), parent)
    , m_colorManager(colorManager)
    , m_analyzer(analyzer)
    , m_picker(new SegmentedPicker(segmentTitles()))
    , m_devices(new QComboBox)
    , m_note(preferences_style::label({}, 11, QFont::Normal, preferences_style::secondary()))
    , m_warning(new WarningPanel)
{
    namespace style = preferences_style;
    m_note->setWordWrap(true);
    QHBoxLayout *row = style::row(m_warning, 6, {8, 8, 8, 8});
    row->addWidget(symbol_image::label(QStringLiteral("exclamationmark.triangle.fill"), 10, style::orange()));
    m_warningText = style::label({}, 11, QFont::Normal, style::secondary());
    // Wider fonts and long server errors wrap rather than push the card past the window's edge.
    m_warningText->setWordWrap(true);
    row->addWidget(m_warningText, 1);
    auto *open = new LinkButton(QStringLiteral("Open"), {{}, 11, QFont::Medium, style::accent()});
    open->setToolTip(QStringLiteral("Open the desktop's sound settings"));
    connect(open, &LinkButton::clicked, [] { sound_settings::open(); });
    row->addWidget(open);
    // Hidden where no sound settings program is installed: nothing to open.
    open->setVisible(sound_settings::command().has_value());
    m_open = open;

    addControl(m_picker);
    addControl(m_devices);
    addControl(m_note);
    addControl(m_warning);
    // at() throws for an index outside allCases; the cast turns -1 into a huge number, so that is
    // caught too.
    connect(m_picker, &SegmentedPicker::picked, this,
            [this](int index) { m_colorManager.audioSource = audio_source::allCases.at(std::size_t(index)); });
    // activated fires for the user's picks but not for changes made in code, so refilling the list
    // in fillDevices never writes to the settings.
    connect(m_devices, &QComboBox::activated, this, &AudioSourceCard::pickDevice);
    // The analyzer tells a change before it holds the new value.
    const auto later = [this] { QMetaObject::invokeMethod(this, &AudioSourceCard::refresh, Qt::QueuedConnection); };
    // Subscribing delivers the current value at once, so each of these lines also queues one
    // refresh. The queued form lets the new value be stored before refresh reads it, and Qt drops
    // a queued call whose card has been destroyed.
    m_subscriptions.push_back(m_analyzer.captureStatus.subscribe([later](CaptureStatus) { later(); }));
    m_subscriptions.push_back(m_analyzer.captureError.subscribe([later](const QString &) { later(); }));
    refresh();
}

// Defined here because the header only declares SoundServerWatch, and unique_ptr needs the
// complete type to delete it.
AudioSourceCard::~AudioSourceCard() = default;

void AudioSourceCard::showEvent(QShowEvent *event)
{
    CardSection::showEvent(event);
    // A show event can come again without a hide that dropped the watch; the existing connection
    // and its signal handlers are then kept.
    if (m_watch)
        return;
    m_watch = std::make_unique<SoundServerWatch>();
    const auto take = [this] {
        m_offered = m_watch->devices();
        refresh();
    };
    connect(m_watch.get(), &SoundServerWatch::changed, this, take);
    // A lost connection is handled like a change: the list is taken again, and missingNote finds
    // the watch disconnected and stays silent.
    connect(m_watch.get(), &SoundServerWatch::lost, this, take);
}

// m_offered keeps its last contents after this, so a refresh while hidden still lists the devices
// seen last, but missingNote returns nothing without a watch.
void AudioSourceCard::hideEvent(QHideEvent *event)
{
    CardSection::hideEvent(event);
    // Nothing is listed, and no connection kept, while nobody looks.
    m_watch.reset();
}

// Brings every control in line with the settings, the offered devices and the capture state. The
// card subscribes only to the analyzer, so a change in ColorManager appears at the next call of
// this method.
void AudioSourceCard::refresh()
{
    m_picker->setCurrentIndex(positionOf(m_colorManager.audioSource));
    fillDevices();
    const QString note = missingNote();
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    const QString problem = trouble(m_analyzer.captureStatus, m_analyzer.captureError);
    m_warningText->setText(problem);
    m_warning->setVisible(!problem.isEmpty());
}

// Works in two steps: it collects the entries the list should have, then touches the combo box
// only if they or the current position differ from what is shown.
void AudioSourceCard::fillDevices()
{
    const bool system = m_colorManager.audioSource.get() == AudioSource::systemAudio;
    const CaptureSelection chosen = m_colorManager.captureSelection();
    struct Entry {
        QString text, kind, name;
    };
    std::vector<Entry> entries;
    // unlisted: what the server has without the list offering it (an
    // output's monitor chosen as an input), shown only when it is the choice.
    const auto add = [&](const std::vector<SoundDevice> &devices, const QString &kind, const QString &stored,
                         const QString &shown, const QString &missing, const std::vector<SoundDevice> &unlisted = {}) {
        // The name identifies the device and the description is what the user reads: a description
        // "Player" under the pattern "%1 (application)" becomes "Player (application)".
        for (const SoundDevice &device : devices)
            entries.push_back({shown.arg(device.description), kind, device.name});
        // An empty stored name means the default, which already stands first, and an offered
        // device was added by the loop above. Without this check either would appear twice.
        if (stored.isEmpty() || offers(devices, stored))
            return;
        // What the store names stays choosable while the server lacks it.
        const SoundDevice *present = deviceNamed(unlisted, stored);
        // For a stored input "hdmi.monitor", a match in unlisted shows that monitor's description;
        // without one the entry reads "hdmi.monitor (not connected)". Kind and name are the same
        // either way.
        entries.push_back({present ? shown.arg(present->description) : missing.arg(stored), kind, stored});
    };
    if (system) {
        entries.push_back({QStringLiteral("Default output"), outputKind, {}});
        add(m_offered.outputs, outputKind, chosen.output, QStringLiteral("%1"), QStringLiteral("%1 (not connected)"));
        add(m_offered.apps, appKind, chosen.app, QStringLiteral("%1 (application)"), QStringLiteral("%1 (not playing)"));
    } else {
        entries.push_back({QStringLiteral("Default input"), inputKind, {}});
        add(m_offered.inputs, inputKind, chosen.input, QStringLiteral("%1"), QStringLiteral("%1 (not connected)"),
            m_offered.monitors);
    }
    // A chosen application outranks a chosen output, the same order missingNote uses. With app
    // "player" and output "hdmi", the current entry is the app "player".
    const QString currentKind = system ? (chosen.app.isEmpty() ? outputKind : appKind) : inputKind;
    const QString currentName = system ? (chosen.app.isEmpty() ? chosen.output : chosen.app) : chosen.input;

    // Rebuilt only when it changes, so that a list the user has open stays open.
    QStringList listed;
    int current = 0;
    for (const Entry &entry : entries) {
        // Kind and name must both match, since an output and an application could share a name.
        // The default entry has an empty name, which equals an empty choice.
        if (entry.kind == currentKind && entry.name == currentName)
            current = int(listed.size());
        // Kind and name are part of the compared text, so two devices with the same description
        // swapping places still counts as a change.
        listed << entry.text + u'\n' + entry.kind + u'\n' + entry.name;
    }
    // The index is compared as well because the choice can change while the entries stay the same.
    // After a user's pick the box already stands on the new index, so no rebuild follows.
    if (listed == m_listed && current == m_devices->currentIndex())
        return;
    m_listed = listed;
    // Clearing and refilling moves the current index several times; listeners of the box must not
    // take those steps for choices.
    const QSignalBlocker quiet(m_devices);
    m_devices->clear();
    // Each item carries its kind and name, so pickDevice can act on it after entries is gone.
    for (const Entry &entry : entries)
        m_devices->addItem(entry.text, QStringList{entry.kind, entry.name});
    m_devices->setCurrentIndex(current);
}

void AudioSourceCard::pickDevice(int index)
{
    const QStringList entry = m_devices->itemData(index).toStringList();
    // An index without an item yields an empty list, which ends here before the two parts are
    // read.
    if (entry.size() != 2)
        return;
    const QString &kind = entry[0], &name = entry[1];
    // Only the input setting is written, so the output or application chosen for system audio is
    // still there when the source is switched back.
    if (kind == inputKind) {
        m_colorManager.captureInput = name;
        return;
    }
    // One application is heard wherever it plays, so it replaces the output.
    m_colorManager.captureApp = kind == appKind ? name : QString();
    // Every pick writes both settings: application "player" gives app "player" and an empty
    // output, while "Default output" empties both. An app name left behind would keep outranking
    // the picked output.
    m_colorManager.captureOutput = kind == outputKind ? name : QString();
}

QString AudioSourceCard::missingNote() const
{
    // Without a live connection the offered lists say nothing about what is missing, and every
    // stored choice could be reported as gone.
    if (!m_watch || !m_watch->isConnected())
        return {};
    const CaptureSelection chosen = m_colorManager.captureSelection();
    // Monitors count as present here although the device list does not offer them, matching how
    // fillDevices treats a stored monitor.
    if (m_colorManager.audioSource.get() == AudioSource::microphone)
        return chosen.input.isEmpty() || offers(m_offered.inputs, chosen.input) ||
                       offers(m_offered.monitors, chosen.input)
                   ? QString()
                   : QStringLiteral("“%1” is not connected: the default input stands in until it returns.").arg(chosen.input);
    if (!chosen.app.isEmpty())
        return offers(m_offered.apps, chosen.app)
                   ? QString()
                   : QStringLiteral("“%1” plays nothing now: silence until it plays.").arg(chosen.app);
    return chosen.output.isEmpty() || offers(m_offered.outputs, chosen.output)
               ? QString()
               : QStringLiteral("“%1” is not connected: the default output stands in until it returns.").arg(chosen.output);
}
