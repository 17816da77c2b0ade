// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/soundsettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace sound_settings {

// Finds a sound settings program and starts it. command tries the candidates in order and returns
// the first one found on the search path, with the full path in place of the name and its
// arguments kept. open starts that detached, so it can outlive this program, and returns false
// when there is none.
std::optional<QStringList> command()
{
    static const QList<QStringList> candidates = {
        {QStringLiteral("pavucontrol")},
        {QStringLiteral("pwvucontrol")},
        {QStringLiteral("gnome-control-center"), QStringLiteral("sound")},
        {QStringLiteral("kcmshell6"), QStringLiteral("kcm_pulseaudio")},
        {QStringLiteral("kcmshell5"), QStringLiteral("kcm_pulseaudio")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_pulseaudio")},
    };
    // Copied on purpose: the program name is overwritten below, while the list is const and shared
    // by later calls.
    for (QStringList candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.first());
        if (program.isEmpty())
            continue;
        candidate.first() = program;
        return candidate;
    }
    return std::nullopt;
}

bool open()
{
    const std::optional<QStringList> found = command();
    return found && QProcess::startDetached(found->first(), found->mid(1));
}

} // namespace sound_settings
