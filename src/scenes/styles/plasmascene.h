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
// faster.
class PlasmaScene : public Scene {
public:
    static constexpr int plasmaW = 100;
    static constexpr int plasmaH = 30;
    static constexpr float timeStep = 0.018f;     // clock advance per frame
    static constexpr float energyFollow = 0.15f;  // share of the gap to the mean closed per frame
    static constexpr float silentLevel = 0.05f;   // silence still shows the pattern dimly
    // Every wave turns a whole number of times as the phase grows by 20 pi
    // (their speeds are multiples of 0.1), so the clock may go back by a
    // multiple of it without a jump in silence. It does so about hourly:
    // a float clock left to grow stops advancing after some eight hours,
    // when 0.018 falls below half its precision, and the plasma freezes.
    static constexpr float clockPeriod = 60 * 20 * 3.14159265358979f;

    explicit PlasmaScene(QSizeF size = {}) : Scene(size) {}

    // Keeps the whole band list for the next frame.
    void updateWith(const std::vector<float> &bands) override;
    // One frame of the pattern; the time is not used.
    void update(double currentTime) override;

    // Full brightness at an energy of 1 or more; a quarter of it plus three
    // quarters of the energy below that, never less than silentLevel's share.
    static float brightness(float energy);
    // The pattern's phase: the clock scaled by the current energy.
    static float phase(float timeVal, float energy);
    // The clock one frame on: timeStep later, less clockPeriod once past it.
    static float nextTimeVal(float timeVal);

    float timeVal() const { return m_timeVal; }
    float energy() const { return m_energy; }
    const std::vector<float> &latestBands() const { return m_latestBands; }
    std::span<const uchar> pixels() const { return m_canvas.pixels(); }
    const ColorTable &lut() const { return m_lut; }
    SpriteNode *sprite() const { return m_canvas.sprite(); }

protected:
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { buildLUT(); }

private:
    void buildLUT();
    void followEnergy();
    void paintPlasma();

    float m_timeVal = 0.0f;
    float m_energy = 0.0f;
    std::vector<float> m_latestBands;
    ColorTable m_lut = ColorTable(256);
    PixelCanvas m_canvas{TextureFiltering::linear};
    std::array<float, plasmaW> m_columnWave{}; // the wave along the strip, the same in every row
};
