#include "app/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");
// A first copy that has just taken the lock may not listen yet: the second
// keeps trying this long before it gives up.
constexpr int connectPatienceMs = 800;
constexpr int connectRetryMs = 50;

} // namespace

SingleInstance::SingleInstance(const QString &dir, QObject *parent)
    : QObject(parent)
    , m_socketPath(QDir(dir).filePath(QStringLiteral("sonolume.socket")))
    , m_lock(QDir(dir).filePath(QStringLiteral("sonolume.lock")))
{
    // Held for the life of the copy: only a lock whose process is gone is stale.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString SingleInstance::defaultDirectory()
{
    // $XDG_RUNTIME_DIR, or a private folder Qt makes when it is unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError) {
        // No lock can be had here (an unwritable folder): run rather than refuse to start.
        m_problem = QStringLiteral("cannot lock %1").arg(m_lock.fileName());
        return true;
    }
    if (askRunningCopy())
        return false;
    m_problem = QStringLiteral("another copy holds %1 but does not answer").arg(m_lock.fileName());
    return false;
}

bool SingleInstance::listen()
{
    if (!m_lock.isLocked())
        return true; // no lock, no claim on the name: another copy may own it
    // A socket left by a copy that crashed would refuse the name.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_problem = QStringLiteral("cannot listen on %1: %2").arg(m_socketPath, m_server->errorString());
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::askRunningCopy()
{
    const QDeadlineTimer deadline(connectPatienceMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(connectRetryMs))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(connectRetryMs);
    }
    socket.write(activateRequest);
    const bool sent = socket.waitForBytesWritten(connectPatienceMs);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequests = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == activateRequest)
                    Q_EMIT activationRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequests);
        readRequests(); // what arrived with the connection
    }
}
