// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/realtimeanalyzer.h"

#include "audio/bandscale.h"
#include "audio/crossthreadcall.h"
#include "audio/pulsemainloop.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <utility>

namespace {

const char *captureName(AudioSource source)
{
    return source == AudioSource::systemAudio ? "System audio" : "Microphone";
}

void printCaptureError(AudioSource source, const QString &error)
{
    std::cerr << "[Sonolume] " << captureName(source) << " capture error: " << error.toStdString() << std::endl;
}

// One hop of samples times its stretch of the window; unaliased and of fixed
// length, so that it vectorises.
void windowHop(const float *__restrict samples, const float *__restrict window, float *__restrict out)
{
    for (int i = 0; i < RealtimeAnalyzer::hopSize; ++i)
        out[i] = samples[i] * window[i];
}

} // namespace

RealtimeAnalyzer::RealtimeAnalyzer(QObject *parent)
    : QObject(parent)
    , sensitivity(objectWillChange, defaultSensitivity,
                  [this](float value) {
                      _sens.store(value, std::memory_order_relaxed);
                      if (!autoSensitivity.get())
                          sensitivityInUse = value;
                  })
    // Released after the sensitivity it starts from, which the analysis reads after it.
    , autoSensitivity(objectWillChange, false, [this](bool on) { _autoSens.store(on, std::memory_order_release); })
{
    // The normalised Hann window over the full length (denominator N, not N - 1).
    for (int n = 0; n < fftSize; ++n)
        m_hannWindow[n] = float(0.8165 * (1.0 - std::cos(2.0 * std::numbers::pi * n / fftSize)));
}

RealtimeAnalyzer::~RealtimeAnalyzer()
{
    // Capture goes first: after this no PulseAudio callback can feed or post
    // to this object, and queued calls still pending die with the QObject.
    closeCapture();
    m_mainLoop.reset();
}

bool RealtimeAnalyzer::event(QEvent *event)
{
    return CrossThreadCall::deliver(event) || QObject::event(event);
}

void RealtimeAnalyzer::feedRingBuffer(const float *samples, int count, float sampleRate)
{
    // A hop at a time: the ring holds whole hops, so one never wraps round its end.
    while (count > 0) {
        const int run = std::min(count, hopSize - m_hopCount);
        std::copy_n(samples, run, m_ringBuffer.begin() + m_ringHead);
        const bool silent = std::all_of(samples, samples + run, [](float sample) { return sample == 0.0f; });
        m_silentSamples = silent ? std::min(m_silentSamples + run, silenceBeforeRest) : 0;
        samples += run;
        count -= run;
        m_ringHead = (m_ringHead + run) & (fftSize - 1);
        m_hopCount += run;
        if (m_hopCount == hopSize) {
            m_hopCount = 0;
            runFFT(sampleRate);
        }
    }
}

void RealtimeAnalyzer::runFFT(float sampleRate)
{
    if (!m_fftSetup.isValid())
        return;

    m_layout.configure(sampleRate, _bandCount.load(std::memory_order_relaxed), binCount);
    // Silence analysed once is silence again at any sensitivity: while
    // nothing plays, the thread makes no analysis and wakes nobody.
    const bool silent = m_silentSamples >= fftSize;
    const bool silenceEnds = m_silentBandCount >= 0 && !silent;
    if (silent && restsInSilence && m_silentBandCount == m_layout.count())
        return;
    m_silentBandCount = silent ? m_layout.count() : -1;
    windowLatestSamples();
    // Bins above the top band (16 kHz) are never shown.
    m_fftSetup.powers(m_powers, m_layout.binsUsed());

    // Decibels only rise with the power, so a band's loudest bin is its
    // largest power: take the peaks first and the logarithm of each band's
    // peak alone, rather than of all 2048 bins.
    std::vector<float> bands(std::size_t(m_layout.count()));
    m_layout.gatherPeaks(m_powers, bands);
    const float sens = sensitivityFor(bands, sampleRate);
    const BandScale scale(sens);
    for (float &band : bands)
        band = scale.valueOfPower(band);

    // The first analyses of a sound after silence wake the main thread each,
    // since no frames run yet to take them: the sound shows as soon as one
    // of them holds enough of it. A feed on this object's own thread (a
    // file, a test) delivers for itself. The wake-up is posted to this
    // object: if the analyzer is gone by then, Qt drops the call.
    if (silenceEnds)
        m_onsetWakes = AnalysisMailbox::wakeAfter;
    const bool onset = m_onsetWakes > 0;
    m_onsetWakes -= int(onset);
    const bool wake = m_analyses.put({std::move(bands), latestWaveform(), AnalysisTime::clock::now(), sens}) || onset;
    if (wake && QThread::currentThread() != thread())
        CrossThreadCall::post(this, [this] { deliverAnalyses(); });
}

float RealtimeAnalyzer::sensitivityFor(std::span<const float> peakPowers, float sampleRate)
{
    const bool autoOn = _autoSens.load(std::memory_order_acquire);
    const float set = _sens.load(std::memory_order_relaxed);
    if (!autoOn) {
        m_autoRan = false;
        return set;
    }
    if (!std::exchange(m_autoRan, true))
        m_auto.restart(set);
    // NaN peaks (from non-finite samples) fail every comparison and are passed over.
    float loudest = 0.0f;
    for (float power : peakPowers)
        loudest = power > loudest ? power : loudest;
    return m_auto.next(loudest, double(hopSize) / double(sampleRate));
}

void RealtimeAnalyzer::deliverAnalyses()
{
    m_analyses.takeAll([this](AnalysisMailbox::Analysis &analysis) {
        m_deliveringMadeAt = analysis.madeAt;
        spectrumData = std::move(analysis.bands);
        waveformData = std::move(analysis.waveform);
        if (analysis.sensitivity != sensitivityInUse.get())
            sensitivityInUse = analysis.sensitivity;
    });
}

void RealtimeAnalyzer::deliverAnalysesToFrame()
{
    m_frames.taken(FrameSchedule::Clock::now());
    deliverAnalyses();
}

int RealtimeAnalyzer::framesWanted() const
{
    // What completes the hop. Once silence has lasted a while (nothing
    // plays), two hops more: the capture thread wakes a third as often as
    // while music plays, and a sound that starts is read up to two hops
    // later. A pause within music is not rest: its next note is read as
    // soon as any sound.
    constexpr int hopsMoreAtRest = 2;
    const bool resting = restsInSilence && m_silentSamples == silenceBeforeRest;
    return hopSize - m_hopCount + (resting ? hopsMoreAtRest * hopSize : 0);
}

const float *RealtimeAnalyzer::ringBlock(int block) const
{
    return m_ringBuffer.data() + ((m_ringHead + block * hopSize) & (fftSize - 1));
}

void RealtimeAnalyzer::windowLatestSamples()
{
    float *frame = m_fftSetup.frame().data();
    for (int block = 0; block < fftSize / hopSize; ++block)
        windowHop(ringBlock(block), m_hannWindow.data() + block * hopSize, frame + block * hopSize);
}

std::vector<float> RealtimeAnalyzer::latestWaveform() const
{
    std::vector<float> waveform;
    waveform.reserve(waveformSize);
    for (int block = (fftSize - waveformSize) / hopSize; block < fftSize / hopSize; ++block)
        waveform.insert(waveform.end(), ringBlock(block), ringBlock(block) + hopSize);
    return waveform;
}

std::vector<float> RealtimeAnalyzer::computeBands(std::span<const float> decibels, float sampleRate, float sens,
                                                  int count)
{
    BandLayout layout;
    layout.configure(sampleRate, count, int(decibels.size()));
    std::vector<float> bands(std::size_t(layout.count()));
    layout.gatherPeaks(decibels, bands);
    for (float &band : bands)
        band = BandScale::valueOfDecibels(band, sens);
    return bands;
}

void RealtimeAnalyzer::start(AudioSource source)
{
    if (isRunning.get())
        return;
    QMetaObject::invokeMethod(this, [this, source] { startCapture(source); }, Qt::QueuedConnection);
}

void RealtimeAnalyzer::select(const CaptureSelection &selection)
{
    m_selection = selection;
    if (m_capture.session) {
        const PulseMainLoop::Lock lock(*m_mainLoop);
        m_capture.session->select(selection);
    }
}

void RealtimeAnalyzer::stop()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            closeCapture();
            // Coming to rest after the analyses made before the stream
            // closed leaves the spectrum at zero.
            deliverAnalyses();
            isRunning = false;
            captureStatus = CaptureStatus::off;
            captureError = QString();
            spectrumData = std::vector<float>(std::size_t(BandLayout::usableCount(_bandCount.load())), 0.0f);
        },
        Qt::QueuedConnection);
}

void RealtimeAnalyzer::startCapture(AudioSource source)
{
    if (isRunning.get() || m_capture.session)
        return;
    if (!m_mainLoop)
        m_mainLoop = std::make_unique<PulseMainLoop>();
    if (!m_mainLoop->isValid()) {
        printCaptureError(source, QStringLiteral("the capture thread could not be started"));
        Q_EMIT startFailed();
        return;
    }

    const std::uint64_t id = ++m_lastCaptureId;
    auto feed = [this](const float *samples, int count, float sampleRate) {
        feedRingBuffer(samples, count, sampleRate);
        return framesWanted();
    };
    // Runs on the PulseAudio thread: the event crosses to the main thread, and
    // Qt drops it if the analyzer is gone by then.
    auto notify = [this, id](CaptureSession::Event event, const QString &error) {
        CrossThreadCall::post(this, [this, id, event, error] { onCaptureEvent(id, event, error); });
    };
    const PulseMainLoop::Lock lock(*m_mainLoop);
    m_capture = {std::make_unique<CaptureSession>(*m_mainLoop, source, m_selection, keepTrying, m_frames,
                                                  std::move(feed), std::move(notify)),
                 id, source, keepTrying, false};
    captureStatus = CaptureStatus::starting;
}

void RealtimeAnalyzer::onCaptureEvent(std::uint64_t id, CaptureSession::Event event, const QString &error)
{
    if (id != m_capture.id || !m_capture.session)
        return;
    // What the stream analysed before the event comes first.
    deliverAnalyses();
    switch (event) {
    case CaptureSession::Event::delivering:
        m_capture.delivered = true;
        carryOn(CaptureStatus::live, {});
        break;
    case CaptureSession::Event::idle:
        restInSilence();
        carryOn(CaptureStatus::live, {});
        break;
    case CaptureSession::Event::streamFailed:
        restInSilence();
        carryOn(CaptureStatus::failing, error);
        break;
    case CaptureSession::Event::serverLost:
        if (m_capture.keepTrying) {
            restInSilence();
            carryOn(CaptureStatus::noServer, error);
            break;
        }
        // A tool's capture: no server at the start fails it, a server gone ends it.
        const bool everDelivered = m_capture.delivered;
        if (!everDelivered)
            printCaptureError(m_capture.source, error);
        closeCapture();
        captureStatus = CaptureStatus::off;
        isRunning = false;
        if (!everDelivered)
            Q_EMIT startFailed();
        break;
    }
}

void RealtimeAnalyzer::carryOn(CaptureStatus status, const QString &error)
{
    const auto troubled = [](CaptureStatus s) { return s == CaptureStatus::noServer || s == CaptureStatus::failing; };
    const CaptureStatus before = captureStatus.get();
    if (troubled(status) && !troubled(before))
        printCaptureError(m_capture.source, error);
    else if (!troubled(status) && troubled(before))
        std::cerr << "[Sonolume] " << captureName(m_capture.source) << " capture resumed" << std::endl;
    captureError = error;
    captureStatus = status;
    isRunning = true;
}

void RealtimeAnalyzer::restInSilence()
{
    spectrumData = std::vector<float>(std::size_t(BandLayout::usableCount(_bandCount.load())), 0.0f);
    waveformData = std::vector<float>(waveformSize, 0.0f);
}

void RealtimeAnalyzer::closeCapture()
{
    if (m_capture.session) {
        const PulseMainLoop::Lock lock(*m_mainLoop);
        m_capture.session.reset();
    }
    m_capture = {};
}
