// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace whole_file {

// Writes the bytes to a temporary file beside the path and renames it over
// the path once all of them are out (a link at the path is followed to its
// file), so that a full disk or a read-only folder leaves the file as it
// was. Only a regular file is ever replaced: a FIFO, a device or a folder
// at the path (or at the end of its link) is left as it is. Empty on
// success, else why it failed (without the path).
QString write(const QString &path, const QByteArray &bytes);

// What kind of thing a file of this st_mode is, for a line that says why it
// is not read or replaced ("a FIFO", "a device").
QString kindOfFile(unsigned mode);

} // namespace whole_file
