// SPDX-License-Identifier: GPL-3.0-or-later
#include "headlesssway.h"

#include "stripprogram.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prepares a temporary folder that serves sway as configuration, HOME and runtime directory, then
// runs it there on the headless backend. The constructor only writes files and the environment;
// start() launches the process and records the two socket paths it finds. clientEnvironment()
// hands those paths out, so it is of use only after start() has returned true.
constexpr uid_t nobody = 65534;

} // namespace

HeadlessSway::HeadlessSway()
{
    QFile config(m_folder.filePath(QStringLiteral("config")));
    if (config.open(QIODevice::WriteOnly))
        config.write("xwayland disable\noutput HEADLESS-1 resolution 1920x1080 scale 1\ndefault_border none\n");
    config.close();
    // QTemporaryDir makes a folder that only its owner may enter, so without the change of owner
    // sway could neither read its config nor create sockets there.
    if (geteuid() == 0) {
        for (const QString &path : {m_folder.path(), config.fileName()})
            (void)chown(qPrintable(path), nobody, nobody);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    m_sway.setProcessEnvironment(environment);
    // Its complaints of a machine without graphics hardware stay in its folder.
    m_sway.setProcessChannelMode(QProcess::MergedChannels);
    m_sway.setStandardOutputFile(m_folder.filePath(QStringLiteral("sway.log")), QIODevice::Append);
}

HeadlessSway::~HeadlessSway()
{
    stop();
}

bool HeadlessSway::start()
{
    QStringList command{QStringLiteral("sway"), QStringLiteral("-c"), m_folder.filePath(QStringLiteral("config"))};
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")} + command;
    // As root the whole list stays, since setpriv takes sway as an argument after its options;
    // otherwise takeFirst() moves "sway" out and leaves only its own arguments.
    const QString program = geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst();
    m_sway.start(program, command);
    const QDir folder(m_folder.path());
    // Both sockets must be there before clients can connect. QDir::System is what makes
    // entryList() list sockets, and the single "?" matches wayland-1 but not wayland-1.lock.
    return waitUntil([&] {
        const QStringList ipc = folder.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        const QStringList wayland = folder.entryList({QStringLiteral("wayland-?")}, QDir::System);
        if (ipc.isEmpty() || wayland.isEmpty())
            return false;
        m_ipcSocket = folder.filePath(ipc.first());
        m_socket = folder.filePath(wayland.first());
        return true;
    });
}

void HeadlessSway::stop()
{
    if (m_sway.state() == QProcess::NotRunning)
        return;
    m_sway.terminate();
    if (!m_sway.waitForFinished(10000))
        m_sway.kill();
    // Waits again after kill(), so that the process is gone before its socket is removed; returns
    // at once if it has already ended.
    m_sway.waitForFinished();
    // Its sockets go with it: the next start makes them anew.
    QFile::remove(m_ipcSocket);
}

QProcessEnvironment HeadlessSway::clientEnvironment(QProcessEnvironment environment) const
{
    // The value is a full path, so a client finds the socket without sharing sway's
    // XDG_RUNTIME_DIR.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("SWAYSOCK"), m_ipcSocket);
    return environment;
}
