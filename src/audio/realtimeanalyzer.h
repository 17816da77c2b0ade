// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/analysismailbox.h"
#include "audio/audiosource.h"
#include "audio/autosensitivity.h"
#include "audio/bandlayout.h"
#include "audio/captureselection.h"
#include "audio/capturesession.h"
#include "audio/capturestatus.h"
#include "audio/frameschedule.h"
#include "audio/packedrealfft.h"
#include "common/observable.h"

#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class PulseMainLoop;

// Turns captured audio into the two streams every style draws from: a band
// spectrum (log-spaced from 40 Hz to 16 kHz, each value 0..1) and the latest
// 1024 raw samples. Capture threads feed it; results are assigned to the
// observable properties on the main thread, spectrum first, in the order of
// the analyses (deliverAnalyses()). Capture runs on one PulseAudio thread for
// both sources, so feeds never overlap, and follows the server: the default
// device as it changes, a chosen device or application as it comes and goes,
// the server itself as it goes away and comes back.
class RealtimeAnalyzer : public QObject {
    Q_OBJECT

public:
    static constexpr int fftSize = PackedRealFft::frameSize;
    static constexpr int hopSize = 512;
    static constexpr int waveformSize = 1024;
    static constexpr int binCount = PackedRealFft::binCount;
    static constexpr float defaultSensitivity = 2.2f;
    static constexpr int defaultBandCount = 100;

    explicit RealtimeAnalyzer(QObject *parent = nullptr);
    ~RealtimeAnalyzer() override;

    // Runs what the capture thread posts: wake-ups for results and capture events.
    bool event(QEvent *event) override;

    ChangeNotifier objectWillChange;
    Observable<std::vector<float>> spectrumData{objectWillChange, std::vector<float>(defaultBandCount, 0.0f)};
    Observable<std::vector<float>> waveformData{objectWillChange, std::vector<float>(waveformSize, 0.0f)};
    // True while capture runs, and while it waits for a sound server to come
    // back (keepTrying); captureStatus tells which.
    Observable<bool> isRunning{objectWillChange, false};
    Observable<CaptureStatus> captureStatus{objectWillChange, CaptureStatus::off};
    // The server's own words for what keeps capture from running; empty while it runs.
    Observable<QString> captureError{objectWillChange, QString()};
    // Every assignment is copied into _sens for the analysis to read.
    Observable<float> sensitivity;
    // Auto: the analysis moves the sensitivity itself (AutoSensitivity),
    // starting from the one set when Auto goes on. Copied into _autoSens.
    Observable<bool> autoSensitivity;
    // The sensitivity of the latest analysis delivered: the set one while
    // Auto is off (also before any analysis), else where Auto has moved it.
    // Assigned only when it changes.
    Observable<float> sensitivityInUse{objectWillChange, defaultSensitivity};

    // What the scenes are given: Auto's moves are for the band values alone,
    // so the waveform styles, which keep their own gain, draw at the default
    // sensitivity while it is on.
    float sceneSensitivity() const { return autoSensitivity.get() ? defaultSensitivity : sensitivity.get(); }

    std::atomic<float> _sens{defaultSensitivity};
    std::atomic<bool> _autoSens{false};
    // Written by the main thread; read once per analysis. Values outside
    // 0..maxBandCount are clamped by the analysis.
    std::atomic<int> _bandCount{defaultBandCount};

    // When no sound server answers, or the one there goes away: true (the
    // program), keep trying with a growing pause, print one line when it is
    // lost and one when it is back, and show silence meanwhile; false, such a
    // start fails (one line, startFailed()) and such a loss ends capture
    // (isRunning false). Read at each start.
    bool keepTrying = true;
    // While nothing plays (a whole window of zeros), repeat no analysis of
    // silence and read capture less often: the program's wake-ups at rest.
    // A tool that prints every analysis turns it off, so its lines keep
    // their count and their times. Set before the first feed.
    bool restsInSilence = true;

    // Capture control, main thread only. Both return at once and act in a later
    // turn of the event loop; nothing happens if the analyzer is gone by then.
    //
    // start does nothing while isRunning is true, nor while an earlier start is
    // still waiting for the server. isRunning becomes true once the stream
    // delivers audio (or, keeping trying, once the server is found missing).
    // Errors go to standard error, one line each.
    void start(AudioSource source);
    // What each source captures; a capture under way moves at once.
    void select(const CaptureSelection &selection);
    // Closes capture (also a start still under way), then sets isRunning false
    // and spectrumData to _bandCount zeros; waveformData keeps its samples.
    void stop();

    // Stores count samples of one channel; every 512th sample runs an analysis
    // on the calling thread. Called by one thread at a time; a caller on the
    // analyzer's own thread calls deliverAnalyses() for the results.
    void feedRingBuffer(const float *samples, int count, float sampleRate);

    // Main thread: assigns the results of the analyses made since the last
    // call, spectrumData then waveformData for each, oldest first. Whoever
    // draws frames calls it before each; without that, the analyses made on
    // the capture thread arrive a few at a time, in a later turn of the event
    // loop, and a stop or a capture event delivers those before it.
    void deliverAnalyses();
    // The same, called by a frame drawn at a steady rate just before it
    // draws: the capture thread then wakes once per frame, just before it.
    void deliverAnalysesToFrame();
    // While deliverAnalyses() assigns an analysis: when it was made. A
    // subscriber that takes the analyses later than they are made (a few at
    // a time) stamps each with its own time.
    using AnalysisTime = std::chrono::steady_clock::time_point;
    AnalysisTime analysisTime() const { return m_deliveringMadeAt; }

    // Band values from a decibel spectrum: the maximum over each band's bins,
    // mapped from -80..0 dB to 0..1, scaled by sens and clamped to 0..1.
    // Non-finite values map to 0; a count above maxBandCount is clamped.
    static std::vector<float> computeBands(std::span<const float> decibels, float sampleRate, float sens,
                                           int count);

Q_SIGNALS:
    // A start failed for want of a server (keepTrying false); its error line has been printed.
    void startFailed();

private:
    struct Capture {
        std::unique_ptr<CaptureSession> session;
        std::uint64_t id = 0; // tells its events apart from those of earlier captures
        AudioSource source = AudioSource::systemAudio;
        bool keepTrying = true;
        bool delivered = false; // a stream delivered since the start
    };

    void runFFT(float sampleRate);
    // The sensitivity for this analysis's bands, given their peak powers.
    float sensitivityFor(std::span<const float> peakPowers, float sampleRate);
    // Frames the capture thread may let gather before it reads them.
    int framesWanted() const;
    // The latest fftSize samples, oldest first, times the window, into the FFT's frame.
    void windowLatestSamples();
    std::vector<float> latestWaveform() const;
    // The ring from hop block `block` on, counted from the oldest sample: an
    // analysis runs when a block fills, so the oldest sample starts one.
    const float *ringBlock(int block) const;
    void startCapture(AudioSource source);
    void onCaptureEvent(std::uint64_t id, CaptureSession::Event event, const QString &error);
    // Capture runs (or waits for its server) with this status from now on.
    void carryOn(CaptureStatus status, const QString &error);
    void closeCapture();
    // Both streams show silence: what is captured went quiet or away.
    void restInSilence();

    std::array<float, fftSize> m_hannWindow{};
    std::array<float, fftSize> m_ringBuffer{};
    // ringHead and hopCount advance together from 0, and the ring holds a
    // whole number of hops, so ringHead % hopSize == hopCount.
    int m_ringHead = 0;
    int m_hopCount = 0;
    // Zero samples at the end of the ring, counted up to silenceBeforeRest
    // (about a second): from a whole window of them on, analyses see silence.
    static constexpr int silenceBeforeRest = 48000;
    int m_silentSamples = 0;
    // The band count of the latest analysis if it analysed silence, else -1.
    int m_silentBandCount = -1;
    // Analyses after silence that still wake the taker each.
    int m_onsetWakes = 0;

    // Working buffers of the analysis, made once.
    PackedRealFft m_fftSetup;
    std::array<float, binCount> m_powers{};
    BandLayout m_layout; // recomputed only when the rate or the band count changes
    // Capture thread only: Auto's state, and whether it ran at the last analysis.
    AutoSensitivity m_auto;
    bool m_autoRan = false;

    // Both outlive the capture thread, which puts into one and reads the other.
    AnalysisMailbox m_analyses;
    AnalysisTime m_deliveringMadeAt{};
    FrameSchedule m_frames;
    // Made at the first start, so that analysing files never starts a thread.
    std::unique_ptr<PulseMainLoop> m_mainLoop;
    Capture m_capture;
    CaptureSelection m_selection;
    std::uint64_t m_lastCaptureId = 0;
};
