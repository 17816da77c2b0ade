// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// What the command-line tools share: how they read their options and how
// they report a mistake in them.
namespace command_line {

// The status of a run ended by a mistake on the command line.
inline constexpr int exitUsage = 2;

// Prints "<tool>: message" on standard error.
void printError(const QString &message);

// Adds what every tool takes: --help, --version and the audio FILE it reads.
void addCommonArguments(QCommandLineParser &parser);

// Parses the arguments with long options only, so that a file named like
// "-dash.wav" is an unknown option instead of a bundle of one-letter ones;
// "--" ends the options. Answers --help and --version (which end the
// program) only when everything parsed. False with the reason in *error.
bool parse(QCommandLineParser &parser, const QStringList &arguments, QString *error);

// An option's value as a finite number within [low, high], or nullopt.
std::optional<double> number(const QString &text, double low, double high);

// The analyzer's gain as every tool accepts it: from 0 up to a point far past
// the one where every band is full, where a larger value can only be a typo.
inline constexpr double maxSensitivity = 1000.0;
// That rule in words, for "--sensitivity wants ..." messages.
QString sensitivityRule();

} // namespace command_line
