// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window's one quiet line while settings cannot be saved.

#include "audio/realtimeanalyzer.h"
#include "preferences/preferencesview.h"
#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Searches a view's labels for the save note and checks that it shows exactly when the store
// reports a problem. The test builds store and view twice, over a writable path and over an
// impossible one, and compares both signs with the expected state.
bool showsSaveNote(const PreferencesView &view)
{
    for (const QLabel *label : view.findChildren<QLabel *>()) {
        // A label that exists but is hidden within the view does not count.
        if (label->text().contains(QLatin1String("cannot be saved")) && label->isVisibleTo(&view))
            return true;
    }
    return false;
}

TEST(PreferencesSaveNote, ShowsOnlyWhileSettingsCannotBeSaved)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a folder that is a file" : "a writable folder");
        TempSettings settings;
        settings.write(QStringLiteral("sl_barCount"), 90); // the file exists, so its path can stand for a folder
        QTemporaryDir autostart;
        // A regular file cannot hold a child, so this path fails whatever the user's permissions
        // are.
        ColorManager store(blocked ? settings.path() + QStringLiteral("/sonolume.conf") : settings.path());
        RealtimeAnalyzer analyzer;
        PreferencesView view(analyzer, store, LaunchAtLogin(autostart.path(), QStringLiteral("/usr/bin/sonolume")));
        view.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(showsSaveNote(view), blocked);
        EXPECT_EQ(!store.saveProblem().isEmpty(), blocked);
    }
}

} // namespace
