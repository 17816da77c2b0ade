// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A headless sway of a test's own, which the test may stop and start again
// (a compositor restarting): in the same folder, so that it opens the same
// socket again. As root it runs as nobody, since sway refuses root.
class HeadlessSway {
public:
    HeadlessSway();
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway &) = delete;
    HeadlessSway &operator=(const HeadlessSway &) = delete;

    // False when it did not come up in time.
    bool start();
    void stop();

    // The environment a client of it and swaymsg need, added to the given one.
    QProcessEnvironment clientEnvironment(QProcessEnvironment environment) const;

private:
    QTemporaryDir m_folder;
    QProcess m_sway;
    QString m_socket;
    QString m_ipcSocket;
};
