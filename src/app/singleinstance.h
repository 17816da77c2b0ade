// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/requestserver.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>

class QLocalSocket;

// One copy of the program per user session. The first copy holds a lock
// file and listens on a local socket, both in a folder that only the user
// can enter (see privateRuntimeFolder()); a later launch finds the lock
// taken, hands its request to the running copy and takes its one-line
// answer. A copy that crashed leaves a lock whose process is gone and a
// socket nobody answers: the next launch takes both over.
class SingleInstance {
public:
    // What reaching the running copy came to.
    enum class Reach {
        firstCopy,  // this process now holds the lock: it is the one copy
        alone,      // no lock can be had here (problem() says why): run without one
        noCopy,     // none runs, and this process was not to become it
        answered,   // the running copy took the request; answer() holds its line
        unanswered, // a copy holds the lock but did not answer (problem() says why)
    };

    // A lock is needed to wait this long for the copy that holds it to answer:
    // the first copy listens only once it has started.
    static constexpr int connectPatienceMs = 3000;
    // And this long for an answer, which may wait for capture to close.
    static constexpr int answerPatienceMs = 10000;

    // The lock and socket in dir; an empty dir (no private folder) holds none.
    explicit SingleInstance(const QString &dir);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Hands request (one line) to the running copy; when none runs, this
    // process takes the lock if it may become the copy. Needs no
    // application object, so a command ends before any display is opened.
    Reach reach(const QByteArray &request, bool mayBecomeCopy = true);
    QByteArray answer() const { return m_answer; }
    // After the running copy agreed to quit: true once it has ended (its
    // lock is free), false if it still runs after ms.
    bool waitUntilGone(int ms);
    // Answers later launches from here on, each through handler; needs the
    // event loop's thread. A failure (false) leaves this copy running
    // alone, unreachable.
    bool listen(RequestServer::Handler handler);
    // What went wrong, for the one line the program prints; empty if nothing.
    QString problem() const { return m_problem; }

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

private:
    Reach notThere(bool mayBecomeCopy, const QString &problem);
    Reach exchange(QLocalSocket &socket, const QByteArray &request);

    QString m_socketPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<RequestServer> m_server;
    QByteArray m_answer;
    QString m_problem;
};
