// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/colortable.h"
#include "scenes/styles/pixelcanvas.h"
#include "scenes/scene.h"

#include <array>
#include <span>
#include <vector>

// The plasma style: a sine-interference plasma on a small plasmaW x plasmaH
// grid, coloured through a table from the gradient and stretched over the
// whole strip. The music drives it through one number, the energy (the
// smoothed mean of all bands): more energy makes the pattern brighter and
// flow faster. The phase accumulates that speed, so a change of energy
// changes how fast the pattern moves, never where it is.
class PlasmaScene : public Scene {
public:
    static constexpr int plasmaW = 100;
    static constexpr int plasmaH = 30;
    // Per frame of 60 Hz:
    static constexpr float timeStep = 0.018f;     // phase advance in silence
    static constexpr float energyFollow = 0.15f;  // share of the gap to the mean closed
    static constexpr float silentLevel = 0.05f;   // silence still shows the pattern dimly
    // Every wave turns a whole number of times as the phase grows by 20 pi
    // (their speeds are multiples of 0.1), so the phase goes back by it
    // once past it without any change to the picture: it stays small, and
    // as precise as at the start however long the plasma runs.
    static constexpr float phasePeriod = 20 * 3.14159265358979f;

    explicit PlasmaScene(QSizeF size = {}) : Scene(size) {}

    // Keeps the whole band list for the next frame.
    void updateWith(const std::vector<float> &bands) override;

    // Full brightness at an energy of 1 or more; a quarter of it plus three
    // quarters of the energy below that, never less than silentLevel's share.
    static float brightness(float energy);
    // How fast the pattern flows at an energy, as a multiple of its speed in
    // silence: faster with more energy.
    static float speed(float energy);
    // The phase `frames` frames of 60 Hz on at an energy: timeStep times the
    // speed a frame, less phasePeriod once past it.
    static float nextPhase(float phase, float energy, double frames = 1.0);

    float phase() const { return m_phase; }
    float energy() const { return m_energy; }
    const std::vector<float> &latestBands() const { return m_latestBands; }
    std::span<const uchar> pixels() const { return m_canvas.pixels(); }
    const ColorTable &lut() const { return m_lut; }
    SpriteNode *sprite() const { return m_canvas.sprite(); }

protected:
    // The energy follows the bands and the phase flows on at the energy's
    // speed, both over the step's time; then the pattern is painted.
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { buildLUT(); }

private:
    void buildLUT();
    void followEnergy(const FrameStep &step);
    void paintPlasma();

    float m_phase = 0.0f;
    float m_energy = 0.0f;
    std::vector<float> m_latestBands;
    ColorTable m_lut = ColorTable(256);
    PixelCanvas m_canvas{TextureFiltering::linear};
    std::array<float, plasmaW> m_columnWave{}; // the wave along the strip, the same in every row
};
