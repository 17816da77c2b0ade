// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <sys/types.h>

class QSocketNotifier;

// The running copy's local socket: takes one short request line from each
// client of this user and hands it to a handler, whose one answer line goes
// back before the connection closes. Made of the system's own calls rather
// than QLocalServer, which closes for good (and deletes its socket) the
// first time an accept fails, as one does while the process has no
// descriptor left: this one waits and takes the client once one is free.
class RequestServer : public QObject {
    Q_OBJECT

public:
    // A request is one line of at most this many bytes; a longer one is refused.
    static constexpr int maxRequestBytes = 256;
    // A client that has not sent its whole line within this is dropped.
    static constexpr int requestPatienceMs = 2000;
    // Clients served at once; later ones wait in the socket's queue, so
    // that no client can take the descriptors the program itself needs.
    static constexpr int maxClients = 32;
    // How soon to try again after an accept failed for want of descriptors.
    static constexpr int acceptRetryMs = 200;
    // While no client can be taken (all places or descriptors in use), one
    // that has said nothing for this long makes room for the next: a client
    // writes its line as soon as it connects, so a flood of silent
    // connections cannot keep a command waiting behind it.
    static constexpr int silentGiveWayMs = 100;

    // Sends the answer (a newline is added) and closes the connection; does
    // nothing after the first call or once the client is gone.
    using Reply = std::function<void(const QByteArray &answer)>;
    using Handler = std::function<void(const QByteArray &request, const Reply &reply)>;

    explicit RequestServer(Handler handler, QObject *parent = nullptr);
    ~RequestServer() override;

    // Listens at path, taking the place of whatever socket is there (the
    // caller holds the lock that makes it the one copy). False with the
    // reason in errorString().
    bool listen(const QString &path);
    QString errorString() const { return m_error; }
    int clientCount() const { return m_clientCount; }

private:
    class Client;

    void acceptClients();
    // Drops the oldest client that has been silent for silentGiveWayMs;
    // false when there is none.
    bool dropOldestSilentClient();
    void clientFinished();
    bool fail(const QString &what);

    Handler m_handler;
    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_acceptRetry;
    int m_clientCount = 0;
    QString m_error;
};
