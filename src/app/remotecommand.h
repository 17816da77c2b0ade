// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A command for the running copy of the program: as the command line gives
// it (--mode bars) and as one line on the copy's socket carries it
// ("mode bars"). A launch without a command asks the copy to come forward.
struct RemoteCommand {
    enum class Verb { activate, show, hide, toggle, mode, nextMode, preset, preferences, quit, status };

    Verb verb = Verb::activate;
    // The style's raw value for mode; the preset as the user named it.
    QString argument;

    // The line sent to the running copy, newline included.
    QByteArray line() const;
    // A line as line() makes it (without its newline), or nullopt.
    static std::optional<RemoteCommand> fromLine(const QByteArray &line);

    // Whether a launch with no copy running starts one for this command
    // (--hide, --quit and --status start nothing).
    bool startsCopy() const;
    // Whether it changes a setting: --mode, --next-mode, --preset.
    bool changesSetting() const;
};

// What the command line asks for.
struct ProgramArguments {
    RemoteCommand command;
    // Empty, or the one line that tells what is wrong with the command line.
    QString error;
};

// Takes the commands out of argv ("--name" and "--name VALUE" or
// "--name=VALUE" forms), at most one of them. Arguments with a single dash
// stay for Qt's own options (-platform ...); any other "--" argument is an error.
ProgramArguments takeProgramArguments(int &argc, char *argv[]);

// The whole text of sonolume --help.
QString programHelp();
