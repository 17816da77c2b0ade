// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/requestserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The folder is the user's alone, and the socket too; this makes sure of it
// for each caller, whatever the folder's permissions turn out to be.
bool fromThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

} // namespace

// One connection: reads its line (at most maxRequestBytes, within
// requestPatienceMs), hands it on, sends the answer and closes.
class RequestServer::Client : public QObject {
public:
    Client(int fd, RequestServer &server)
        : QObject(&server), m_fd(fd), m_server(server), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Client::readRequest);
        m_patience.setSingleShot(true);
        connect(&m_patience, &QTimer::timeout, this, &Client::finish);
        m_patience.start(requestPatienceMs);
        m_age.start();
        readRequest(); // a client's line is usually there already
    }
    ~Client() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // How long it has waited without a whole line; -1 once it has one.
    qint64 silentFor() const { return m_fd >= 0 && m_patience.isActive() ? m_age.elapsed() : -1; }

    void finish()
    {
        if (m_fd < 0)
            return;
        m_notifier.setEnabled(false);
        m_patience.stop();
        ::close(m_fd);
        m_fd = -1;
        m_server.clientFinished();
        deleteLater();
    }

private:
    void readRequest()
    {
        char buffer[maxRequestBytes];
        const ssize_t got = ::recv(m_fd, buffer, std::size_t(maxRequestBytes - m_request.size()), 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0) {
            finish(); // gone before it said anything whole
            return;
        }
        m_request.append(buffer, got);
        const qsizetype end = m_request.indexOf('\n');
        if (end >= 0) {
            m_notifier.setEnabled(false);
            m_patience.stop();
            m_server.m_handler(m_request.left(end), [client = QPointer<Client>(this)](const QByteArray &answer) {
                if (client)
                    client->answer(answer);
            });
        } else if (m_request.size() >= maxRequestBytes) {
            answer(QByteArrayLiteral("error request too long"));
        }
    }

    void answer(const QByteArray &text)
    {
        if (m_fd < 0)
            return;
        const QByteArray line = text + '\n';
        // A short line fits the socket's buffer; a client that left misses it.
        [[maybe_unused]] const ssize_t sent = ::send(m_fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
        finish();
    }

    int m_fd;
    RequestServer &m_server;
    QSocketNotifier m_notifier;
    QTimer m_patience;
    QElapsedTimer m_age;
    QByteArray m_request;
};

RequestServer::RequestServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &QTimer::timeout, this, &RequestServer::acceptClients);
}

RequestServer::~RequestServer()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // Only our own socket: a copy started after this one may own the name by now.
    struct stat status {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::lstat(name.constData(), &status) == 0 && status.st_dev == m_device && status.st_ino == m_inode)
        ::unlink(name.constData());
}

bool RequestServer::fail(const QString &what)
{
    m_error = what;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return false;
}

bool RequestServer::listen(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (std::size_t(name.size()) >= sizeof address.sun_path)
        return fail(QStringLiteral("the socket path %1 is too long for a socket").arg(path));
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return fail(QStringLiteral("%1 is a folder, not a socket: remove it so that commands reach this copy")
                            .arg(path));
        // Left by a copy that ended without removing it.
        if (::unlink(name.constData()) != 0)
            return fail(QStringLiteral("cannot replace %1: %2").arg(path, qt_error_string(errno)));
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return fail(QStringLiteral("cannot make a socket: %1").arg(qt_error_string(errno)));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(m_fd, SOMAXCONN) != 0
        || ::lstat(name.constData(), &status) != 0)
        return fail(QStringLiteral("cannot listen on %1: %2").arg(path, qt_error_string(errno)));
    m_path = path;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RequestServer::acceptClients);
    return true;
}

void RequestServer::acceptClients()
{
    m_notifier->setEnabled(true);
    for (;;) {
        if (m_clientCount >= maxClients && !dropOldestSilentClient()) {
            // Full: the rest wait in the socket's queue until one finishes or gives way.
            m_notifier->setEnabled(false);
            m_acceptRetry.start(silentGiveWayMs);
            return;
        }
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory: a silent client gives way, or the
            // client stays queued while the socket rests.
            if (dropOldestSilentClient())
                continue;
            m_notifier->setEnabled(false);
            m_acceptRetry.start(acceptRetryMs);
            return;
        }
        if (!fromThisUser(fd)) {
            ::close(fd);
            continue;
        }
        ++m_clientCount;
        new Client(fd, *this);
    }
}

bool RequestServer::dropOldestSilentClient()
{
    for (QObject *child : children()) { // in the order they came
        auto *client = dynamic_cast<Client *>(child);
        if (client && client->silentFor() >= silentGiveWayMs) {
            client->finish();
            return true;
        }
    }
    return false;
}

void RequestServer::clientFinished()
{
    // Its descriptor is free: the next client can be taken at once.
    --m_clientCount;
    m_acceptRetry.stop();
    m_notifier->setEnabled(true);
}
