#include "settings/wholefile.h"

#include <QSaveFile>

namespace whole_file {

QString write(const QString &path, const QByteArray &bytes)
{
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
