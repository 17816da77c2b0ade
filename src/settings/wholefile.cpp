// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/wholefile.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace whole_file {

QString kindOfFile(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("a regular file");
    case S_IFDIR: return QStringLiteral("a folder");
    case S_IFIFO: return QStringLiteral("a FIFO");
    case S_IFSOCK: return QStringLiteral("a socket");
    case S_IFCHR:
    case S_IFBLK: return QStringLiteral("a device");
    default: return QStringLiteral("a special file");
    }
}

QString write(const QString &path, const QByteArray &bytes)
{
    // QSaveFile follows links as stat does, and would rename its file over
    // whatever it finds there, a device node in /dev as well.
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0 && !S_ISREG(target.st_mode))
        return QStringLiteral("it is %1, not a regular file, and is not replaced").arg(kindOfFile(target.st_mode));
    // Unbuffered, so that a short write (a nearly full disk, a size limit)
    // shows here: QSaveFile would otherwise flush its buffer at commit and
    // not notice that only part of it went out.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        const QString why = written >= 0 ? QStringLiteral("only %1 of %2 bytes went out (is the disk full?)").arg(written).arg(bytes.size())
                                         : file.errorString();
        file.cancelWriting();
        return why;
    }
    return file.commit() ? QString() : file.errorString();
}

} // namespace whole_file
