// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

// The program is one copy per session, told apart by XDG_RUNTIME_DIR: a
// test that starts it gives it a runtime directory of its own (under
// parent, which only the user may enter), so that
// tests running side by side never meet as one session.
inline void usePrivateRuntimeDirectory(QProcessEnvironment &environment, const QString &parent)
{
    const QString runtime = QDir(parent).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
}
