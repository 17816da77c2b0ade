#pragma once

#include <QByteArray>
#include <QString>

namespace whole_file {

// Writes the bytes to a temporary file beside the path and renames it over
// the path once all of them are out (a link at the path is followed to its
// file), so that a full disk or a read-only folder leaves the file as it
// was. Empty on success, else why it failed (without the path).
QString write(const QString &path, const QByteArray &bytes);

} // namespace whole_file
