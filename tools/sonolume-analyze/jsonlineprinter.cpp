// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonlineprinter.h"

#include "cli/commandline.h"

#include <QByteArray>

#include <array>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The shortest text that reads back as the same number: every band value
// exactly, at a fraction of the cost of a fixed count of digits.
template <typename Number>
void printNumber(QByteArray &line, Number value)
{
    if (!std::isfinite(value)) {
        line += "null"; // JSON has no NaN or infinity
        return;
    }
    std::array<char, 32> text;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    line.append(text.data(), end - text.data());
}

void printArray(QByteArray &line, const std::vector<float> &values)
{
    line += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ", ";
        printNumber(line, values[i]);
    }
    line += ']';
}

} // namespace

JsonLinePrinter::JsonLinePrinter(RealtimeAnalyzer &analyzer, Clock clock, bool withWaveform, bool flushEachLine)
    : m_analyzer(analyzer), m_clock(std::move(clock)), m_withWaveform(withWaveform), m_flushEachLine(flushEachLine)
{
    // The waveform is assigned after the spectrum, so by then both belong to
    // the same analysis. Subscribing delivers the current value, which is no
    // analysis: it is skipped.
    m_subscription = analyzer.waveformData.subscribe([this](const std::vector<float> &waveform) {
        if (m_subscribed)
            print(waveform);
    });
    m_subscribed = true;
}

void JsonLinePrinter::print(const std::vector<float> &waveform)
{
    if (failed())
        return;
    QByteArray line = "{\"index\": " + QByteArray::number(m_index) + ", \"time\": ";
    printNumber(line, m_clock(m_index));
    line += ", \"bands\": ";
    printArray(line, m_analyzer.spectrumData.get());
    if (m_withWaveform) {
        line += ", \"waveform\": ";
        printArray(line, waveform);
    }
    line += "}\n";
    checkWrite(std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout) == std::size_t(line.size()));
    if (m_flushEachLine)
        checkWrite(std::fflush(stdout) == 0);
    ++m_index;
}

bool JsonLinePrinter::finish()
{
    checkWrite(std::fflush(stdout) == 0);
    if (failed() && m_writeError != EPIPE)
        command_line::printError(QStringLiteral("cannot write the output: %1").arg(QString::fromLocal8Bit(std::strerror(m_writeError))));
    return !failed();
}

void JsonLinePrinter::checkWrite(bool written)
{
    if (!written && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
}
