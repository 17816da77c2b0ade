// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the one copy keeps its lock and socket: a folder that the user alone
// owns, so that no other user can take the names or hear the commands.
struct RuntimeFolder {
    QString path;    // empty: no such folder could be had
    QString problem; // one line for the user, or empty
};

// $XDG_RUNTIME_DIR when it is the user's and nobody else may write in it;
// otherwise sonolume-<uid> in the temporary folder, made (0700) or kept only
// while it is a real folder of the user's, closed to everyone else.
RuntimeFolder privateRuntimeFolder();
