#include "preferences/audiosourcecard.h"

#include "audio/realtimeanalyzer.h"
#include "preferences/linkbutton.h"
#include "preferences/preferencesstyle.h"
#include "preferences/segmentedpicker.h"
#include "preferences/symbolimage.h"
#include "settings/colormanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace {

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

QStringList segmentTitles()
{
    QStringList titles;
    for (AudioSource source : audio_source::allCases)
        titles.append(segmentTitle(source));
    return titles;
}

int positionOf(AudioSource source)
{
    return int(std::find(audio_source::allCases.begin(), audio_source::allCases.end(), source)
               - audio_source::allCases.begin());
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

QWidget *makePermissionWarning()
{
    namespace style = preferences_style;
    auto *panel = new WarningPanel;
    QHBoxLayout *row = style::row(panel, 6, {8, 8, 8, 8});
    row->addWidget(symbol_image::label(QStringLiteral("exclamationmark.triangle.fill"), 10, style::orange()));
    QLabel *text = style::label(QStringLiteral("Grant Screen & System Audio Recording permission"), 11, QFont::Normal,
                                style::secondary());
    // Wider fonts wrap it rather than push the card past the window's edge.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *open = new LinkButton(QStringLiteral("Open"), {{}, 11, QFont::Medium, style::accent()});
    QObject::connect(open, &LinkButton::clicked, &AudioSourceCard::openSoundSettings);
    row->addWidget(open);
    return panel;
}

} // namespace

AudioSourceCard::AudioSourceCard(ColorManager &colorManager, RealtimeAnalyzer &analyzer, QWidget *parent)
    : CardSection(QStringLiteral("mic.fill"), QStringLiteral("Audio Source"), parent)
    , m_colorManager(colorManager)
    , m_analyzer(analyzer)
    , m_picker(new SegmentedPicker(segmentTitles()))
    , m_warning(makePermissionWarning())
{
    addControl(m_picker);
    addControl(m_warning);
    connect(m_picker, &SegmentedPicker::picked, this,
            [this](int index) { m_colorManager.audioSource = audio_source::allCases.at(std::size_t(index)); });
    refresh();
}

void AudioSourceCard::refresh()
{
    m_picker->setCurrentIndex(positionOf(m_colorManager.audioSource));
    m_warning->setVisible(!m_analyzer.isRunning);
}

void AudioSourceCard::openSoundSettings()
{
    const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (!mixer.isEmpty())
        QProcess::startDetached(mixer, {});
}
