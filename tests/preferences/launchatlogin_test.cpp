// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/launchatlogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tests the login entry with real files: writing, quoting, reading its state, removal, and a
// folder that cannot be made. The fixture redirects the config home before a test body runs, so
// the LaunchAtLogin objects made there work inside a temporary folder. The two file helpers go
// round the tested class, to look at what it wrote or to plant a file for it to read. An
// unreadable file comes back as empty bytes, just like an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A config home of its own: XDG_CONFIG_HOME points into a temporary folder
// for the test and is put back afterwards.
class LaunchAtLoginTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Member initialisers run before SetUp, so this still sees the caller's value.
    QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Kept apart from the value, so that a variable set to nothing is not mistaken for an unset
    // one when it is put back.
    bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");

    void SetUp() override { qputenv("XDG_CONFIG_HOME", home.path().toUtf8()); }
    void TearDown() override
    {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString entryPath() const { return home.filePath(QStringLiteral("autostart/sonolume.desktop")); }
};

TEST_F(LaunchAtLoginTest, RegisterWritesTheEntryUnderTheConfigHomeAndUnregisterRemovesIt)
{
    // The space in the path puts the quoting to the test.
    const QString program = home.filePath(QStringLiteral("My Programs/sonolume"));
    const LaunchAtLogin login(LaunchAtLogin::defaultAutostartDirectory(), program);
    EXPECT_EQ(login.entryPath(), entryPath());
    EXPECT_FALSE(login.isEnabled());

    // An empty string means success; otherwise the text tells the problem.
    EXPECT_EQ(login.setEnabled(true), QString());
    EXPECT_TRUE(login.isEnabled());
    const QByteArray entry = readAll(entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"" + program.toUtf8() + "\"\n")) << entry.constData();

    // Registering again keeps one entry, still enabled.
    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());

    EXPECT_EQ(login.setEnabled(false), QString());
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(login.isEnabled());
    EXPECT_EQ(login.setEnabled(false), QString()) << "nothing to remove is no failure";
    EXPECT_FALSE(login.isEnabled());
}

TEST_F(LaunchAtLoginTest, ExecQuotesThePathByTheDesktopEntryRules)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the key file
    // format then doubles every backslash; '%' is doubled against field codes.
    const struct {
        const char *program;
        // Raw strings, to be read as they stand in the file. A '$' becomes \$ and then \\$; one
        // backslash becomes two and then four. The tab is written as \t with a single backslash,
        // so it is not doubled.
        const char *exec;
    } cases[] = {
        {"/usr/bin/sonolume", R"("/usr/bin/sonolume")"},
        {"/home/ann/My Apps/sonolume", R"("/home/ann/My Apps/sonolume")"},
        {"/opt/a\"b`c$d/sonolume", R"("/opt/a\\"b\\`c\\$d/sonolume")"},
        {"/opt/back\\slash/100%/sonolume", R"("/opt/back\\\\slash/100%%/sonolume")"},
        {"/opt/tab\there/sonolume", R"("/opt/tab\there/sonolume")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaunchAtLogin::execArgument(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
}

TEST_F(LaunchAtLoginTest, AnEntrySwitchedOffDoesNotCountAsRegistered)
{
    // One object serves for the whole table, so isEnabled() has to read the file anew at each
    // call.
    const LaunchAtLogin login;
    const struct {
        const char *text;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=sonolume\n", true},
        {"[Desktop Entry]\nExec=sonolume\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=sonolume\n[Desktop Action quit]\nHidden=true\n", true},
        {"[Desktop Entry]\nExec=sonolume\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", false},
        {"[Desktop Entry]\nExec=sonolume\nX-GNOME-Autostart-enabled=true\n", true},
    };
    for (const auto &c : cases) {
        // Opening for writing empties the file, so nothing of the previous case is left.
        writeFile(entryPath(), c.text);
        EXPECT_EQ(login.isEnabled(), c.enabled) << c.text;
    }
}

TEST_F(LaunchAtLoginTest, AFailedRegistrationSaysWhatWentWrongAndTouchesNothing)
{
    // A file where the autostart folder should be: nothing can be written.
    writeFile(home.filePath(QStringLiteral("autostart")), "not a folder");
    const LaunchAtLogin login;
    const QString problem = login.setEnabled(true);
    EXPECT_TRUE(problem.contains(home.filePath(QStringLiteral("autostart")))) << problem.toStdString();
    EXPECT_FALSE(login.isEnabled());
    // Switching off must not remove the file that stands in the folder's place.
    login.setEnabled(false);
    EXPECT_EQ(readAll(home.filePath(QStringLiteral("autostart"))), QByteArray("not a folder"));
}

} // namespace
