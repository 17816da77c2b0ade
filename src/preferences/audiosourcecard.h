// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/sounddevices.h"
#include "common/observable.h"
#include "preferences/cardsection.h"

#include <QStringList>

#include <memory>
#include <vector>

class ColorManager;
class QComboBox;
class QLabel;
class RealtimeAnalyzer;
class SegmentedPicker;
class SoundServerWatch;

// Which audio is captured: the source, and for it the default device, a
// chosen one, or (system audio) one application, listed by description as
// the sound server offers them while the card is shown. A note says when a
// chosen device or application is missing, and a warning what keeps capture
// from running, with a way to the desktop's sound settings where it has any.
class AudioSourceCard : public CardSection {
    Q_OBJECT

public:
    AudioSourceCard(ColorManager &colorManager, RealtimeAnalyzer &analyzer, QWidget *parent = nullptr);
    ~AudioSourceCard() override;

    void refresh();
    SegmentedPicker *picker() const { return m_picker; }
    QComboBox *devicePicker() const { return m_devices; }
    QLabel *note() const { return m_note; }
    QWidget *captureWarning() const { return m_warning; }
    QLabel *warningText() const { return m_warningText; }
    QWidget *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fillDevices();
    void pickDevice(int index);
    QString missingNote() const;

    ColorManager &m_colorManager;
    RealtimeAnalyzer &m_analyzer;
    SegmentedPicker *m_picker;
    QComboBox *m_devices;
    QLabel *m_note;
    QWidget *m_warning;
    QLabel *m_warningText;
    QWidget *m_open;
    std::unique_ptr<SoundServerWatch> m_watch; // while shown
    SoundDevices m_offered;
    QStringList m_listed; // what the device list shows, to tell a change
    std::vector<Subscription> m_subscriptions;
};
