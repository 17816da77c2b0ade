#pragma once

#include "preferences/cardsection.h"

class ColorManager;
class RealtimeAnalyzer;
class SegmentedPicker;

// Which audio is captured, and a hint with a way to the desktop's sound
// settings whenever capture is not running.
class AudioSourceCard : public CardSection {
    Q_OBJECT

public:
    AudioSourceCard(ColorManager &colorManager, RealtimeAnalyzer &analyzer, QWidget *parent = nullptr);

    void refresh();
    SegmentedPicker *picker() const { return m_picker; }
    QWidget *permissionWarning() const { return m_warning; }

    // Opens the desktop's sound settings where the usual tool for them is
    // installed; does nothing otherwise.
    static void openSoundSettings();

private:
    ColorManager &m_colorManager;
    RealtimeAnalyzer &m_analyzer;
    SegmentedPicker *m_picker;
    QWidget *m_warning;
};
