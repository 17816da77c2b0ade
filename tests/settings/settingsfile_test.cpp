// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as other programs and unlucky machines treat it: cut short
// or rewritten in place while the user changes settings, edited by hand while
// the program runs (also amid a burst of saves, or after its folder was
// removed and made again), in a folder nobody may write, grown to a size no
// settings file has, a FIFO or a device in its place. Every setting the
// program holds survives each of them, nothing but a regular file is
// replaced, and whatever cannot be done is said once.

#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

using FileText = std::map<QString, QByteArray>;

// The file as a fresh reader sees it, each value as text. Read through a copy
// of its own name: QSettings keeps what it read of a path and reads it again
// only when its size changes.
FileText onDisk(const QString &path)
{
    static QTemporaryDir scratch;
    static int copies = 0;
    const QString copy = scratch.filePath(QString::number(++copies));
    if (!QFile::copy(path, copy))
        return {};
    FileText text;
    const QSettings settings(copy, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        text[key] = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    }
    return text;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates the file and writes the text into the same inode, as an editor
// saving in place or a dotfile manager does.
void rewriteInPlace(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// Writes a new file beside and renames it over, as most editors save.
void replaceByRename(const QString &path, const QByteArray &text)
{
    QFile file(path + QStringLiteral(".new"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
}

// Makes a symbolic link and gives its path.
QString linkTo(const QString &target, const QString &link)
{
    EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    return link;
}

QString fifoBeside(const QString &path)
{
    const QString fifo = path + QStringLiteral(".fifo");
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    return fifo;
}

// A character device like /dev/null, made in the test's own folder, so that
// a save that replaced it would show without harming the system's; a user
// other than root cannot make one, nor replace the system's own, so there
// /dev/null stands in.
QString deviceNode(const QString &path)
{
    if (::geteuid() != 0) {
        std::printf("a device node of its own needs root (mknod): a link to /dev/null stands in\n");
        return QStringLiteral("/dev/null");
    }
    const QString node = path + QStringLiteral(".null");
    EXPECT_EQ(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    return node;
}

// The kind of what is at the path, and at the end of its link.
std::pair<mode_t, mode_t> kindAt(const QString &path)
{
    struct stat link {};
    struct stat target {};
    const QByteArray name = QFile::encodeName(path);
    return {::lstat(name.constData(), &link) == 0 ? link.st_mode & S_IFMT : 0,
            ::stat(name.constData(), &target) == 0 ? target.st_mode & S_IFMT : 0};
}

// A setting holding 400 KB of control bytes, as a broken tool might write
// it: the file stays under 1 MB, but INI text escapes each such byte in
// three or four.
void appendControlBytes(const QString &path)
{
    QByteArray junk(400 * 1024, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char(i % 31 + 1) == '\n' || char(i % 31 + 1) == '\r' ? '\x01' : char(i % 31 + 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("sl_captureApp=" + junk + '\n');
}

// What this process prints on standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    QStringList lines()
    {
        restore();
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

struct Row {
    const char *what;
    std::function<QString(const QString &path)> settingsPath; // where the store looks; empty: the file itself
    std::function<void(const QString &path)> beforeStart;      // done to the file before the store starts
    std::function<void(ColorManager &, const QString &path)> whileRunning; // done to it once the store runs
    std::function<bool(const ColorManager &, const QString &path)> seen; // the store has dealt with it
    FileText changes;             // how the file must differ from the earlier run's after the user's change
    const char *told = nullptr;   // the one line on standard error, if any
    bool saves = true;            // false: the user's change applies, the file stays as it was
    bool fromDefaults = false;    // the earlier run's file is not read at all
};

const QByteArray cutShort = "@ByteArray([{\"id\":\"";

TEST(SettingsFile, EachMishapKeepsEverySettingAndIsToldOnce)
{
    const Row rows[] = {
        {"emptied in place, then a change", {}, {}, [](ColorManager &, const QString &path) { rewriteInPlace(path, {}); }, {}, {}},
        {"cut short in the presets, then a change", {}, {},
         [](ColorManager &, const QString &path) {
             const QByteArray text = bytesOf(path);
             rewriteInPlace(path, text.left(text.indexOf(cutShort) + cutShort.size()));
         },
         {}, {}},
        {"edited by hand in place", {}, {},
         [](ColorManager &, const QString &path) { rewriteInPlace(path, bytesOf(path).replace("sl_autoHue=true", "sl_autoHue=false")); },
         [](const ColorManager &store, const QString &) { return !store.autoHue.get(); }, {{"sl_autoHue", "false"}}},
        {"replaced by an editor", {}, {},
         [](ColorManager &, const QString &path) { replaceByRename(path, bytesOf(path).replace("sl_visualizerMode=rain", "sl_visualizerMode=bars")); },
         [](const ColorManager &store, const QString &) { return store.visualizerMode.get() == VisualizerMode::bars; },
         {{"sl_visualizerMode", "bars"}}},
        {"edited by hand into junk", {}, {},
         [](ColorManager &, const QString &path) { rewriteInPlace(path, bytesOf(path).replace("sl_fullBar=true", "sl_fullBar=maybe")); }, {}, {}},
        {"a folder that is a file", [](const QString &path) { return path + QStringLiteral("/sonolume.conf"); }, {}, {}, {}, {},
         "cannot be saved", false},
        {"a read-only folder", {},
         [](const QString &path) { QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::ExeOwner); }, {}, {}, {},
         "cannot be saved", false},
        {"over 1 MB at start", {},
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(QByteArray(2 << 20, ';'));
         },
         {}, {}, {}, "set aside as", true, true},
        {"grown over 1 MB while running", {}, {},
         [](ColorManager &, const QString &path) { rewriteInPlace(path, bytesOf(path) + QByteArray(2 << 20, ';')); },
         [](const ColorManager &, const QString &path) { return QFile::exists(path + QStringLiteral(".bad")); }, {},
         "set aside as"},
        {"a line of no setting that cannot be written back as it reads", {},
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("junk=\"@ByteJunk\",2\n");
         },
         {}, {}, {}, "cannot be written back"},
        {"a value that escaped grows over 1 MB", {}, appendControlBytes, {}, {}, {}, "left out the largest values Sonolume did not set itself"},
        {"a link to the file", [](const QString &path) { return linkTo(path, path + QStringLiteral(".link")); }, {}, {}, {}, {}},
        {"a FIFO", fifoBeside, {}, {}, {}, {}, "it is a FIFO, not a regular file", false},
        {"a link to a FIFO", [](const QString &path) { return linkTo(fifoBeside(path), path + QStringLiteral(".link")); },
         {}, {}, {}, {}, "it is a FIFO, not a regular file", false},
        {"a link to a device node", [](const QString &path) { return linkTo(deviceNode(path), path + QStringLiteral(".link")); },
         {}, {}, {}, {}, "it is a device, not a regular file", false},
        {"a link to the file turned to a FIFO while running",
         [](const QString &path) { return linkTo(path, path + QStringLiteral(".link")); }, {},
         [](ColorManager &, const QString &path) {
             const QString link = path + QStringLiteral(".link");
             ASSERT_TRUE(QFile::remove(link));
             linkTo(fifoBeside(path), link);
         },
         {}, {}, "it is a FIFO, not a regular file", false},
        {"its folder removed and made again, then edited by hand", {}, {},
         [](ColorManager &, const QString &path) {
             const QString folder = QFileInfo(path).path();
             QByteArray text = bytesOf(path);
             ASSERT_TRUE(QDir(folder).removeRecursively());
             QTest::qWait(300); // gone a while: the program has seen it go
             ASSERT_TRUE(QDir().mkpath(folder));
             replaceByRename(path, text.replace("sl_autoHue=true", "sl_autoHue=false"));
         },
         [](const ColorManager &store, const QString &) { return !store.autoHue.get(); }, {{"sl_autoHue", "false"}}},
        {"edited by hand amid a burst of saves", {}, {},
         [](ColorManager &store, const QString &path) {
             // A slider dragged: a save every 20 ms, and an edit in the middle.
             for (int count = 100; count < 140; ++count) {
                 store.barCount = count;
                 if (count == 120)
                     replaceByRename(path, bytesOf(path).replace("sl_visualizerMode=rain", "sl_visualizerMode=bars"));
                 QTest::qWait(20);
             }
         },
         [](const ColorManager &store, const QString &) { return store.visualizerMode.get() == VisualizerMode::bars; },
         {{"sl_visualizerMode", "bars"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.beforeStart && !row.saves && ::geteuid() == 0)
            continue; // permissions do not bind root; the folder that is a file stands in
        TempSettings file;
        {
            // An earlier run's choices, none of them the default.
            ColorManager earlier(file.path());
            earlier.visualizerMode = VisualizerMode::rain;
            earlier.audioSource = AudioSource::microphone;
            earlier.autoHue = true;
            earlier.lineThickness = 1.35;
            earlier.fullBar = true;
            earlier.select(2);
        }
        const FileText before = onDisk(file.path());
        ASSERT_EQ(before.size(), 10u);
        const QString path = row.settingsPath ? row.settingsPath(file.path()) : file.path();
        if (row.beforeStart)
            row.beforeStart(file.path());

        StandardErrorCapture standardError;
        ColorManager store(path);
        if (row.whileRunning) {
            row.whileRunning(store, file.path());
            if (row.seen)
                EXPECT_TRUE(QTest::qWaitFor([&] { return row.seen(store, file.path()); }, 5000));
            else
                QTest::qWait(100); // whatever the watcher brings in, the change below must survive
        }
        const auto kindBefore = kindAt(path);
        store.barCount = 150;
        store.barCount = 151;
        EXPECT_EQ(store.barCount.get(), 151);
        // Saved at once, or once a change on disk not read yet has been.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return row.saves ? onDisk(file.path())["sl_barCount"] == "151" : !store.saveProblem().isEmpty(); }, 5000));
        // Only a regular file is replaced; a link stays a link.
        EXPECT_EQ(kindAt(path), kindBefore);

        const QStringList told = standardError.lines();
        QFile::setPermissions(QFileInfo(file.path()).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (row.told) {
            ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
            EXPECT_TRUE(told.first().contains(QLatin1String(row.told))) << qPrintable(told.first());
        } else {
            EXPECT_EQ(told, QStringList());
        }
        EXPECT_EQ(!store.saveProblem().isEmpty(), !row.saves) << qPrintable(store.saveProblem());
        if (!row.saves) {
            EXPECT_EQ(onDisk(file.path()), before);
            continue;
        }
        if (row.told && std::strcmp(row.told, "set aside as") == 0) { // set aside whole, beside the file that takes its place
            EXPECT_GT(QFileInfo(file.path() + QStringLiteral(".bad")).size(), SettingsFile::maxSize);
        }
        if (row.fromDefaults) {
            ColorManager next(file.path());
            EXPECT_EQ(next.visualizerMode.get(), VisualizerMode::lineWave);
            EXPECT_EQ(next.barCount.get(), 151);
            continue;
        }
        FileText expected = before;
        for (const auto &[key, text] : row.changes)
            expected[key] = text;
        expected["sl_barCount"] = "151";
        EXPECT_EQ(onDisk(file.path()), expected);
        // What the program wrote, the next start reads.
        const ColorManager next(path);
        EXPECT_EQ(visualizer_mode::rawValue(next.visualizerMode.get()).toUtf8(), expected["sl_visualizerMode"]);
        EXPECT_EQ(next.barCount.get(), 151);
    }
}

} // namespace
