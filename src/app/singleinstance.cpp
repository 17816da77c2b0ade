// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

constexpr int retryMs = 50;

} // namespace

SingleInstance::SingleInstance(const QString &dir)
{
    if (dir.isEmpty())
        return;
    m_socketPath = QDir(dir).filePath(QStringLiteral("sonolume.socket"));
    m_lockPath = QDir(dir).filePath(QStringLiteral("sonolume.lock"));
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Held for the life of the copy: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
}

// The server goes first: it removes its socket while the lock still says
// that the name is this copy's.
SingleInstance::~SingleInstance()
{
    m_server.reset();
}

SingleInstance::Reach SingleInstance::notThere(bool mayBecomeCopy, const QString &problem)
{
    m_problem = problem;
    return mayBecomeCopy ? Reach::alone : Reach::noCopy;
}

SingleInstance::Reach SingleInstance::reach(const QByteArray &request, bool mayBecomeCopy)
{
    if (!m_lock)
        return notThere(mayBecomeCopy, QString());
    if (QFileInfo(m_lockPath).isDir())
        return notThere(mayBecomeCopy, QStringLiteral("%1 is a folder, not a lock file: remove it; until then "
                                                      "each launch runs a copy of its own")
                                           .arg(m_lockPath));
    // The lock is tried again while waiting: a copy that is just ending frees it.
    const QDeadlineTimer deadline(connectPatienceMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            if (mayBecomeCopy)
                return Reach::firstCopy;
            m_lock->unlock();
            return Reach::noCopy;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be had here (an unwritable folder): run rather than refuse to start.
            return notThere(mayBecomeCopy, QStringLiteral("cannot lock %1; each launch runs a copy of its own")
                                               .arg(m_lockPath));
        }
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(retryMs))
            return exchange(socket, request);
        if (deadline.hasExpired()) {
            m_problem = QStringLiteral("another copy holds %1 but does not answer").arg(m_lockPath);
            return Reach::unanswered;
        }
        QThread::msleep(retryMs);
    }
}

SingleInstance::Reach SingleInstance::exchange(QLocalSocket &socket, const QByteArray &request)
{
    const QDeadlineTimer deadline(answerPatienceMs);
    socket.write(request);
    socket.waitForBytesWritten(int(deadline.remainingTime()));
    while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    if (!socket.canReadLine()) {
        m_problem = QStringLiteral("the running copy did not answer (%1)").arg(socket.errorString());
        return Reach::unanswered;
    }
    m_answer = socket.readLine().trimmed();
    return Reach::answered;
}

bool SingleInstance::waitUntilGone(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!m_lock->tryLock(0)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(retryMs);
    }
    m_lock->unlock();
    return true;
}

bool SingleInstance::listen(RequestServer::Handler handler)
{
    if (!m_lock || !m_lock->isLocked())
        return true; // no lock, no claim on the name: another copy may own it
    m_server = std::make_unique<RequestServer>(std::move(handler));
    if (!m_server->listen(m_socketPath)) {
        m_problem = m_server->errorString();
        m_server.reset();
        return false;
    }
    return true;
}
