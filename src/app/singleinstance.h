#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One copy of the program per user session. The first copy holds a lock
// file and listens on a local socket, both in the user's runtime directory
// (which only the user can enter); a later launch finds the lock taken, asks
// the running copy to come forward and ends. A copy that crashed leaves a
// lock whose process is gone and a socket nobody answers: the next launch
// takes both over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The lock and socket paths for the runtime directory dir.
    explicit SingleInstance(const QString &dir = defaultDirectory(), QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString defaultDirectory();

    // True when this process became the one copy; false when another copy
    // runs and was asked to come forward (or could not be told). Needs no
    // application object, so a second launch ends before it opens a display.
    bool claim();
    // Takes later launches' requests from here on; needs the event loop's
    // thread. A failure (false) leaves this copy running alone, unreachable.
    bool listen();
    // What went wrong in claim() or listen(), for the one line the program prints.
    QString problem() const { return m_problem; }

    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch asked this copy to come forward.
    void activationRequested();

private:
    bool askRunningCopy();
    void acceptConnections();

    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QString m_problem;
};
