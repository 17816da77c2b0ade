// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-soak: the sonolume program, started exactly as a user starts it,
// that also walks its own settings through every mode, the full bar, a range
// of bar counts and every preset (and auto hue) on a timer, assigning each
// one to the settings store the way the preferences window does. The program
// has no outside control and reads its settings file only at start, so a
// long run that exercises the live settings paths has to run in-process.
//
// Usage: sonolume-soak [--step-seconds S] [Qt options]
//        sonolume-soak --modes    (the raw value of every mode, one a line)
// Each step is announced on standard output as one line "sonolume-soak: ...".

#include "app/appdelegate.h"
#include "app/application.h"
#include "settings/colormanager.h"

#include <QTimer>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Beyond the preferences window's slider at both ends: the store takes any
// count up to its maximum from a settings file, and each one reshapes scenes.
constexpr std::array barCounts{8, 80, 200, 512};

// One assignment per step, so each change is seen on its own for a while.
// The mode moves every step; the full bar, the bar count and the colours take
// turns, so the three cycles (2, 4 and presets + 1 long) meet every mode in
// ever new combinations.
class SettingsWalk : public QObject {
public:
    SettingsWalk(ColorManager &colorManager, int stepMilliseconds, QObject *parent)
        : QObject(parent), m_colorManager(colorManager)
    {
        m_timer.setInterval(stepMilliseconds);
        connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
        m_timer.start();
    }

private:
    void advance()
    {
        const VisualizerMode mode = visualizer_mode::allCases[m_step % visualizer_mode::allCases.size()];
        m_colorManager.visualizerMode = mode;
        const int turn = m_step / 3;
        switch (m_step % 3) {
        case 0:
            m_colorManager.fullBar = !m_colorManager.fullBar.get();
            break;
        case 1:
            m_colorManager.barCount = barCounts[std::size_t(turn) % barCounts.size()];
            break;
        default:
            chooseColors(turn % (int(m_colorManager.presets.get().size()) + 1));
            break;
        }
        announce(mode);
        ++m_step;
    }

    // The last choice is auto hue; the window greys the swatches out while it
    // is on, so a swatch is chosen only after switching it off.
    void chooseColors(int choice)
    {
        if (choice == int(m_colorManager.presets.get().size())) {
            m_colorManager.autoHue = true;
            return;
        }
        if (m_colorManager.autoHue.get())
            m_colorManager.autoHue = false;
        m_colorManager.select(choice);
    }

    void announce(VisualizerMode mode) const
    {
        const std::string colors = m_colorManager.autoHue.get()
            ? std::string("auto hue")
            : "preset " + std::to_string(m_colorManager.selectedIndex.get());
        std::printf("sonolume-soak: step %d: %s, full bar %s, %d bars, %s\n", m_step,
                    qPrintable(visualizer_mode::rawValue(mode)), m_colorManager.fullBar.get() ? "on" : "off",
                    m_colorManager.barCount.get(), colors.c_str());
        std::fflush(stdout);
    }

    ColorManager &m_colorManager;
    QTimer m_timer;
    int m_step = 0;
};

// Takes --step-seconds out of argv, so that Qt and the program see only their own options.
double takeStepSeconds(int &argc, char *argv[])
{
    double seconds = 3.0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--step-seconds") && i + 1 < argc) {
            char *end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds >= 0.05 && seconds <= 3600.0)) {
                std::fprintf(stderr, "sonolume-soak: --step-seconds wants a number from 0.05 to 3600\n");
                std::exit(2);
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return seconds;
}

// The bench scripts take the list of modes from here rather than keep a copy.
bool printsModes(int argc, char *argv[])
{
    if (argc != 2 || std::strcmp(argv[1], "--modes"))
        return false;
    for (VisualizerMode mode : visualizer_mode::allCases)
        std::printf("%s\n", qPrintable(visualizer_mode::rawValue(mode)));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (printsModes(argc, argv))
        return 0;
    const int stepMilliseconds = int(takeStepSeconds(argc, argv) * 1000.0);
    return runApplication(argc, argv, [stepMilliseconds](AppDelegate &delegate) {
        // A child of the delegate; its timer fires only while the event loop
        // runs, and the loop has ended before the delegate lets the store go.
        new SettingsWalk(*delegate.colorManager(), stepMilliseconds, &delegate);
    });
}
