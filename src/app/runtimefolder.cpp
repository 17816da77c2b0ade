// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the session's runtime folder is no place for the socket, or empty.
QString whySessionFolderUnfit(const QString &path)
{
    struct stat status {};
    // stat() follows links, so a session path that is a link is judged by the folder it leads to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    // Only write permission for others rules the folder out: 0755 passes, 0775 does not.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("is open to other users");
    return QString();
}

// Makes the fallback folder, or takes it as it is when it is ours alone
// (never through a link: another user could have placed one).
QString whyOwnFolderUnfit(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A folder that already exists is no failure here; it still has to pass the checks below.
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return qt_error_string(errno);
    struct stat status {};
    // lstat() looks at the name itself, so a link fails the folder test even when it points to a
    // good folder.
    if (::lstat(name.constData(), &status) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    // Reached only for a folder this user owns. One left at 0755 is tightened to 0700 and then
    // accepted.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) && ::chmod(name.constData(), S_IRWXU) != 0)
        return QStringLiteral("cannot be closed to other users: %1").arg(qt_error_string(errno));
    return QString();
}

} // namespace

RuntimeFolder privateRuntimeFolder()
{
    QString problem;
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty()) {
        const QString why = whySessionFolderUnfit(session);
        if (why.isEmpty())
            return {session, QString()};
        // Ends in "; " because the outcome of the fallback is appended to it below.
        problem = QStringLiteral("XDG_RUNTIME_DIR %1 %2; ").arg(session, why);
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("sonolume-%1").arg(::geteuid()));
    const QString why = whyOwnFolderUnfit(own);
    // With XDG_RUNTIME_DIR unset or empty, the fallback is used without a message; the user is
    // told only when a session folder was turned down.
    if (why.isEmpty())
        return {own, problem.isEmpty() ? QString() : problem + QStringLiteral("using %1").arg(own)};
    return {QString(), problem + QStringLiteral("%1 %2: running without one-copy handling, so another launch "
                                                "starts another copy and commands reach none")
                                     .arg(own, why)};
}
