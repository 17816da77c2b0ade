// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/plasmascene.h"

#include "scenes/styles/bandscene.h"
#include "scenes/styles/finitevalue.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int tableSize = 256;

// Deep blue, purple, orange-red, lime.
ColorList defaultPlasmaColors()
{
    return {QColor::fromRgbF(0.05f, 0.0f, 0.2f), QColor::fromRgbF(0.6f, 0.0f, 0.5f), QColor::fromRgbF(0.9f, 0.3f, 0.0f),
            QColor::fromRgbF(0.5f, 1.0f, 0.1f)};
}

} // namespace

void PlasmaScene::updateWith(const std::vector<float> &bands)
{
    m_latestBands.resize(bands.size());
    receiveBands(m_latestBands, bands);
}

void PlasmaScene::didMove()
{
    m_canvas.allocate(plasmaW, plasmaH);
    buildLUT();
    m_canvas.attach(*this, size());
}

void PlasmaScene::didChangeSize(QSizeF)
{
    m_canvas.fit(*this);
}

void PlasmaScene::buildLUT()
{
    // Unlike the flame, no black in front: silence shows the first colour, dimmed.
    if (std::optional<ColorTable> table =
            sampleColorTable(colors().empty() ? defaultPlasmaColors() : colors(), tableSize))
        m_lut = std::move(*table);
}

float PlasmaScene::brightness(float energy)
{
    return energy < 1.0f ? std::max(energy, silentLevel) * 0.75f + 0.25f : 1.0f;
}

float PlasmaScene::speed(float energy)
{
    return energy * 2.5f + 1.0f;
}

float PlasmaScene::nextPhase(float phase, float energy, double frames)
{
    const float next = phase + float(frames * double(timeStep * speed(energy)));
    // fmod for the long step after a pause; the phase may run backwards at a negative energy.
    return next >= 0.0f && next < phasePeriod ? next : next - std::floor(next / phasePeriod) * phasePeriod;
}

bool PlasmaScene::advance(const FrameStep &step)
{
    if (!m_canvas.isAllocated())
        return false; // not presented yet
    followEnergy(step);
    m_phase = nextPhase(m_phase, m_energy, step.frames);
    paintPlasma();
    m_canvas.upload(*this);
    return true; // it flows on in silence too
}

void PlasmaScene::followEnergy(const FrameStep &step)
{
    // An empty list holds the energy where it is rather than letting it fade.
    if (m_latestBands.empty())
        return;
    const float mean = std::accumulate(m_latestBands.begin(), m_latestBands.end(), 0.0f) / float(m_latestBands.size());
    m_energy += (mean - m_energy) * step.closed(energyFollow);
}

// Four waves summed: a diagonal band drifting with the rows, a band drifting
// along the strip, a diagonal band across both and rings moving out from the
// centre of the grid.
void PlasmaScene::paintPlasma()
{
    const float bright = brightness(m_energy);
    const float t = m_phase;
    for (int x = 0; x < plasmaW; ++x)
        m_columnWave[std::size_t(x)] = std::sin(1.3f * t + 9.0f * (float(x) / float(plasmaW)));

    std::span<uchar> pixels = m_canvas.pixels();
    for (int y = 0; y < plasmaH; ++y) {
        const float v = float(y) / float(plasmaH);
        const float rowWave = std::sin(7.0f * v - 1.1f * t);
        uchar *row = pixels.data() + 4 * std::size_t(y) * plasmaW;
        for (int x = 0; x < plasmaW; ++x) {
            const float u = float(x) / float(plasmaW);
            const float diagonal = std::sin(0.9f * t + 6.0f * (v + u));
            const float rings = std::sin(11.0f * std::sqrt((v - 0.5f) * (v - 0.5f) + (u - 0.5f) * (u - 0.5f)) - 1.8f * t);
            const float sum = rowWave + m_columnWave[std::size_t(x)] + diagonal + rings;
            const float value = bright * ((sum + 4.0f) * 0.125f) * 255.0f;
            PixelCanvas::paint(row + 4 * x, m_lut[std::size_t(truncatedIndex(value, tableSize - 1))]);
        }
    }
}
