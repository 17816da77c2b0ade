// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

// The desktop's own sound settings: the first installed of the usual
// programs for them (pavucontrol, pwvucontrol, GNOME's and KDE's settings).
namespace sound_settings {

// The command that opens them, program first; none when nothing is installed.
std::optional<QStringList> command();
// Opens them where there are any; says whether it started something.
bool open();

} // namespace sound_settings
