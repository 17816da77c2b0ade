// The settings file as other programs and unlucky machines treat it: cut short
// or rewritten in place while the user changes settings, edited by hand while
// the program runs, in a folder nobody may write, grown to a size no settings
// file has. Every setting the program holds survives each of them, and
// whatever cannot be done is said once.

#include "settings/colormanager.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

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
    std::function<void(const QString &path)> whileRunning;     // done to it once the store runs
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
        {"emptied in place, then a change", {}, {}, [](const QString &path) { rewriteInPlace(path, {}); }, {}, {}},
        {"cut short in the presets, then a change", {}, {},
         [](const QString &path) {
             const QByteArray text = bytesOf(path);
             rewriteInPlace(path, text.left(text.indexOf(cutShort) + cutShort.size()));
         },
         {}, {}},
        {"edited by hand in place", {}, {},
         [](const QString &path) { rewriteInPlace(path, bytesOf(path).replace("sl_autoHue=true", "sl_autoHue=false")); },
         [](const ColorManager &store, const QString &) { return !store.autoHue.get(); }, {{"sl_autoHue", "false"}}},
        {"replaced by an editor", {}, {},
         [](const QString &path) { replaceByRename(path, bytesOf(path).replace("sl_visualizerMode=rain", "sl_visualizerMode=bars")); },
         [](const ColorManager &store, const QString &) { return store.visualizerMode.get() == VisualizerMode::bars; },
         {{"sl_visualizerMode", "bars"}}},
        {"edited by hand into junk", {}, {},
         [](const QString &path) { rewriteInPlace(path, bytesOf(path).replace("sl_fullBar=true", "sl_fullBar=maybe")); }, {}, {}},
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
         [](const QString &path) { rewriteInPlace(path, bytesOf(path) + QByteArray(2 << 20, ';')); },
         [](const ColorManager &, const QString &path) { return QFile::exists(path + QStringLiteral(".bad")); }, {},
         "set aside as"},
        {"a line of no setting that cannot be written back as it reads", {},
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("junk=\"@ByteJunk\",2\n");
         },
         {}, {}, {}, "cannot be written back"},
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
            row.whileRunning(file.path());
            if (row.seen)
                EXPECT_TRUE(QTest::qWaitFor([&] { return row.seen(store, file.path()); }, 5000));
            else
                QTest::qWait(100); // whatever the watcher brings in, the change below must survive
        }
        store.barCount = 150;
        store.barCount = 151;
        EXPECT_EQ(store.barCount.get(), 151);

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
    }
}

} // namespace
