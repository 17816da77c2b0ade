// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Where sonolume-render writes: whole files only, never over its input, and
// never through a link in the frames folder.

// Why the image for --out cannot go to this path, checked before anything is
// read: it is the input (also through a link, or a hard link), or something
// other than a regular file, which a finished image renamed into place cannot
// replace (a device such as /dev/full, a folder). nullopt when it can.
std::optional<QString> outputProblem(const QString &out, const QString &input);

// Writes the image as PNG to a temporary file beside the path and renames it
// over the path once it is complete, so that a failure (a full disk) leaves
// no partial file. False with the reason, naming the path, in *error.
bool writePng(const QImage &image, const QString &path, QString *error);

// The folder of --frames-dir: frame-000001.png, frame-000002.png, ...
class FramesFolder {
public:
    explicit FramesFolder(const QString &path) : m_path(path) {}

    // Creates the folder and removes the frames an earlier run left there
    // (files named like ours; a link is removed, never followed), so that
    // they do not mix with the new ones; other files stay. Refuses when one
    // of those frames is the input.
    bool prepare(const QString &input, QString *error) const;
    QString framePath(long frame) const;

private:
    QString m_path;
};
