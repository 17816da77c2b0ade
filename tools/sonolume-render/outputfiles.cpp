// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputfiles.h"

#include "settings/wholefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// True when both paths reach the same file; stat follows links, and the
// device and inode numbers see through hard links too.
bool isSameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    // A path that stat cannot reach counts as a different file. Inode numbers are unique only
    // within one device, so both numbers must match.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

std::optional<QString> outputProblem(const QString &out, const QString &input)
{
    const QFileInfo target(out);
    // exists() follows links, so a dangling link counts as absent and passes.
    if (!target.exists())
        return std::nullopt;
    if (isSameFile(out, input))
        return QStringLiteral("%1 is the input file: give another --out").arg(out);
    if (target.isDir())
        return QStringLiteral("%1 is a directory").arg(out);
    if (!target.isFile())
        return QStringLiteral("%1: not a regular file, so a finished image cannot be renamed over it").arg(out);
    return std::nullopt;
}

bool writePng(const QImage &image, const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        return false;
    };
    // Encoding goes to memory first, so an image that cannot be encoded never touches the path.
    QByteArray png;
    QBuffer encoded(&png);
    if (!encoded.open(QIODevice::WriteOnly) || !image.save(&encoded, "PNG"))
        return fail(QStringLiteral("the image cannot be encoded"));
    const QString problem = whole_file::write(path, png);
    // An empty text from write means success; otherwise fail stores the reason and supplies the
    // false.
    return problem.isEmpty() || fail(problem);
}

bool FramesFolder::prepare(const QString &input, QString *error) const
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(m_path)) {
        *error = QStringLiteral("cannot create the folder %1").arg(m_path);
        return false;
    }
    // Six digits or more, because framePath pads to six but lets longer numbers grow: frame
    // 1000000 has seven.
    static const QRegularExpression frameName(QStringLiteral("^frame-\\d{6,}\\.png$"));
    const QDir folder(m_path);
    // QDir::System lists dangling links too.
    for (const QString &name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!frameName.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        struct stat entry {};
        // lstat looks at the entry itself, so a symbolic link to the input is not refused here but
        // unlinked below, which leaves the input alone. A hard link to it is a regular file and is
        // refused.
        if (::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode) && isSameFile(path, input)) {
            *error = QStringLiteral("%1 is the input file, and a frame of an earlier run that --frames-dir replaces").arg(path);
            return false;
        }
        if (::unlink(QFile::encodeName(path).constData()) != 0) {
            *error = QStringLiteral("cannot remove the earlier frame %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

QString FramesFolder::framePath(long frame) const
{
    // Frame 42 becomes frame-000042.png; the pattern in prepare must keep matching this form, or
    // old frames would stay.
    return QDir(m_path).filePath(QStringLiteral("frame-%1.png").arg(frame, 6, 10, QLatin1Char('0')));
}
