// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// How far one update moves a style on. The styles state their motion per
// frame of a 60 Hz display (a decay kept per frame, a speed per frame, a
// column per frame); an update spans `frames` such frames, the time since
// the last update in sixtieths of a second, so that every refresh rate, and
// a strip that paused, shows the same motion at the same moment of the
// music. At 60 Hz a step spans exactly one frame and every value is the
// per-frame one itself.
struct FrameStep {
    static constexpr double referenceRate = 60.0;
    static constexpr double referencePeriod = 1.0 / referenceRate;

    double time = 0.0;   // the frame's time in seconds
    double frames = 1.0; // time since the last update, in frames of the reference rate

    static FrameStep after(double time, double elapsedSeconds) { return {time, elapsedSeconds * referenceRate}; }

    // What is left over this step of a value that keeps `perFrame` of itself
    // every frame.
    float kept(float perFrame) const
    {
        return frames == 1.0 ? perFrame : float(std::pow(double(perFrame), frames));
    }
    // The share of a gap closed over this step by a smoothing that closes
    // `perFrame` of it every frame.
    float closed(float perFrame) const
    {
        return frames == 1.0 ? perFrame : 1.0f - float(std::pow(1.0 - double(perFrame), frames));
    }
    // A distance travelled at `perFrame` a frame over this step.
    double distance(double perFrame) const { return perFrame * frames; }
};

// Counts the whole frames of 60 Hz that updates of any length complete, for
// motion that goes in whole steps (a column scrolled in, a flicker drawn):
// the fractions carry over to the next update.
class WholeFrames {
public:
    // The whole frames completed with this step, at most limit (a longer
    // pause shows no more than limit steps would, and is not caught up).
    int take(const FrameStep &step, int limit)
    {
        m_carry += step.frames;
        const double whole = std::floor(m_carry);
        m_carry -= whole;
        return whole < double(limit) ? int(whole) : limit;
    }

private:
    double m_carry = 0.0;
};
