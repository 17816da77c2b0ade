// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Starting the program when the user logs in, through an XDG autostart entry
// (autostart/sonolume.desktop in the user's config directory): registering
// writes the entry, unregistering removes it. The program counts as
// registered while the entry exists and is not switched off by Hidden=true
// or X-GNOME-Autostart-enabled=false, which is how desktops record that the
// user turned an entry off in their own settings.
class LaunchAtLogin {
public:
    // The entry starts program, which must be an absolute path.
    explicit LaunchAtLogin(QString autostartDirectory = defaultAutostartDirectory(),
                           QString program = defaultProgram());

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString defaultAutostartDirectory();
    // The running program.
    static QString defaultProgram();

    QString entryPath() const;
    bool isEnabled() const;
    // Empty when the entry now says what was asked; otherwise what went
    // wrong (an unwritable folder, say), in words for the user.
    QString setEnabled(bool enabled) const;

    // program as one argument of an Exec= line.
    static QString execArgument(const QString &program);

private:
    QString m_directory;
    QString m_program;
};
