// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsfile.h"

#include "settings/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void tell(const QString &line)
{
    std::fprintf(stderr, "[Sonolume] %s\n", qPrintable(line));
}

// Read-back equality: INI text gives back strings for booleans and numbers.
bool sameValue(const QVariant &back, const QVariant &held)
{
    const bool asText = back.typeId() == QMetaType::QString && held.canConvert<QString>();
    return back == held || (asText && back.toString() == held.toString());
}

bool sameValues(const QVariantMap &read, const QVariantMap &held)
{
    if (read.keys() != held.keys())
        return false;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!sameValue(read.value(it.key()), it.value()))
            return false;
    }
    return true;
}

// Scratch files for the INI codec in memory where the system offers a place
// there: on a slow disk each file written costs milliseconds.
QString scratchTemplate()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString folder = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    return folder + QStringLiteral("/sonolume-settings-XXXXXX");
}

} // namespace

bool SettingsFile::Stamp::operator==(const Stamp &other) const
{
    return device == other.device && inode == other.inode && mode == other.mode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

SettingsFile::SettingsFile(const QString &path) : m_path(path), m_scratch(scratchTemplate())
{
    if (std::optional<QVariantMap> read = readFromDisk(true))
        m_values = std::move(*read);
    watch();
    // Read once the writer is done: a file read halfway through its rewrite
    // may hold a number cut short, which reads as a good value.
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] { reloadIfChanged(); });
    const auto changed = [this] {
        watch(); // a file replaced by a rename, a folder made again, is watched again
        // This program's own saves are reported too: they are no change to
        // read, and must not hold back the reading of one that is.
        if (changedByOthers())
            m_settle.start();
    };
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, changed);
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, changed);
}

SettingsFile::~SettingsFile()
{
    if (m_setMeanwhile.isEmpty())
        return;
    if (changedByOthers())
        mergeFromDisk();
    saveAll();
}

void SettingsFile::set(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    m_ownKeys.insert(key);
    // Saving now would overwrite a change not read yet: it is read once its
    // writer is done, and this value saved with it.
    if (!m_setMeanwhile.isEmpty() || changedByOthers()) {
        m_setMeanwhile.insert(key);
        if (!m_settle.isActive())
            m_settle.start();
        return;
    }
    saveAll();
}

void SettingsFile::saveAll()
{
    setSaveProblem(writeAll());
}

std::optional<SettingsFile::Stamp> SettingsFile::stampOnDisk() const
{
    struct stat status {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return std::nullopt;
    return Stamp{status.st_dev, status.st_ino, status.st_mode, status.st_size, status.st_mtim};
}

std::optional<QVariantMap> SettingsFile::readFromDisk(bool atStart)
{
    m_seen = stampOnDisk();
    m_refusal.clear();
    if (!m_seen)
        return QVariantMap();
    const auto notRegular = [](mode_t mode) {
        return QStringLiteral("it is %1, not a regular file: neither read nor replaced").arg(whole_file::kindOfFile(mode));
    };
    // A FIFO would wait for a writer forever, a device could be anything.
    if (!S_ISREG(m_seen->mode)) {
        m_refusal = notRegular(m_seen->mode);
        return std::nullopt;
    }
    if (m_seen->size > maxSize) {
        // Hundreds of megabytes would freeze every change: no settings file of ours is near this.
        const QString aside = m_path + QStringLiteral(".bad");
        const QString then = atStart ? QStringLiteral("starting from the default settings")
                                     : QStringLiteral("keeping the settings in use");
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) == 0)
            tell(QStringLiteral("The settings file %1 is over 1 MB: set aside as %2, %3.").arg(m_path, aside, then));
        else
            tell(QStringLiteral("The settings file %1 is over 1 MB and cannot be set aside (%2): not read, %3.")
                     .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)), then));
        m_seen = stampOnDisk();
        return std::nullopt;
    }
    // Without waiting, and looked at again once open: a FIFO put in its
    // place since the look above would otherwise block until a writer came.
    const int handle = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        m_refusal = QStringLiteral("the file cannot be read (%1), and replacing it would lose what it holds")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    QFile file;
    file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat opened {};
    if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        m_refusal = notRegular(opened.st_mode);
        return std::nullopt;
    }
    return decode(file.read(maxSize));
}

bool SettingsFile::mergeFromDisk()
{
    const std::optional<QVariantMap> read = readFromDisk(false);
    if (!read)
        return false;
    for (auto it = read->cbegin(); it != read->cend(); ++it) {
        if (!m_setMeanwhile.contains(it.key()))
            m_values.insert(it.key(), it.value());
    }
    return true;
}

void SettingsFile::reloadIfChanged()
{
    const std::optional<Stamp> now = stampOnDisk();
    // The settings in use take the place of a file set aside; a save that
    // failed is tried again, as what kept it from the file may be gone.
    bool save = !m_setMeanwhile.isEmpty() || !m_saveProblem.isEmpty();
    if (now != m_seen) {
        if (mergeFromDisk() && m_changed)
            m_changed();
        save = save || (now && now->size > maxSize);
    }
    m_setMeanwhile.clear();
    if (save)
        saveAll();
}

void SettingsFile::watch()
{
    // The folder, or while it is gone the nearest folder above it that is
    // there, so that the folder made again is seen and watched in turn.
    QString folder = QFileInfo(m_path).absolutePath();
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
        folder = QFileInfo(folder).absolutePath();
    for (const QString &watched : m_watcher.directories()) {
        if (watched != folder)
            m_watcher.removePath(watched);
    }
    if (QFileInfo(folder).isDir() && !m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    if (QFileInfo::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

QString SettingsFile::writeAll()
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    std::optional<QByteArray> text = encode(m_values);
    if (!text && dropUnwritableStrangers())
        text = encode(m_values);
    if (!text)
        return QStringLiteral("the settings do not read back as written (is the temporary folder full?)");
    text = withinMaxSize(std::move(*text));
    if (!text)
        return QStringLiteral("the settings would make a file over 1 MB, which no start reads");
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    const QString problem = whole_file::write(m_path, *text);
    if (problem.isEmpty()) {
        m_seen = stampOnDisk();
        watch();
    }
    return problem;
}

void SettingsFile::setSaveProblem(const QString &problem)
{
    if (problem == m_saveProblem)
        return;
    m_saveProblem = problem;
    if (!problem.isEmpty() && !m_told) {
        m_told = true;
        tell(QStringLiteral("Settings cannot be saved to %1 (%2): changes apply until Sonolume quits.").arg(m_path, problem));
    }
    if (m_problemChanged)
        m_problemChanged();
}

// QSettings serves as the INI codec, always on a file name of its own: it
// keeps what it read of a path and reads that path again only when its size
// changes, which would hide an edit that keeps the size.
QString SettingsFile::scratchPath()
{
    return m_scratch.filePath(QStringLiteral("%1.conf").arg(++m_scratchCount));
}

std::optional<QByteArray> SettingsFile::iniText(const QVariantMap &values)
{
    const QString path = scratchPath();
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setAtomicSyncRequired(false); // a scratch file: no rename, no wait for the disk
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
    }
    QFile file(path);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    return text;
}

std::optional<QByteArray> SettingsFile::encode(const QVariantMap &values)
{
    const std::optional<QByteArray> text = iniText(values);
    // The text must give back every value held: a scratch folder that filled up cuts it short.
    if (!text || !sameValues(decode(*text), values))
        return std::nullopt;
    return text;
}

// A damaged or hand-edited file may hold keys that are none of the
// program's and that the INI codec cannot write back as it read them (a
// backslash in a name, a list of bytes that are no text). Held on, they
// would keep every save from completing; the program's own settings are
// never dropped.
bool SettingsFile::dropUnwritableStrangers()
{
    const std::optional<QByteArray> text = iniText(m_values);
    if (!text)
        return false;
    const QVariantMap back = decode(*text);
    int dropped = 0;
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (!m_ownKeys.contains(it.key()) && !(back.contains(it.key()) && sameValue(back.value(it.key()), it.value()))) {
            ++dropped;
            it = m_values.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped != 0)
        tell(QStringLiteral("The settings file %1 holds keys of no setting that cannot be written back as they are: %2 left out.")
                 .arg(m_path)
                 .arg(dropped));
    return dropped != 0;
}

// Escaped as INI text, a value of control bytes takes up to four times its
// size: a file of under 1 MB read in may not fit in one when written out.
std::optional<QByteArray> SettingsFile::withinMaxSize(QByteArray text)
{
    if (text.size() <= maxSize)
        return text;
    // The values the program never set, largest in the text first.
    std::vector<std::pair<qsizetype, QString>> strangers;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!m_ownKeys.contains(it.key()))
            strangers.emplace_back(iniText({{it.key(), it.value()}}).value_or(QByteArray()).size(), it.key());
    }
    std::sort(strangers.begin(), strangers.end(), std::greater<>());
    std::optional<QByteArray> fitted = std::move(text);
    std::size_t dropped = 0;
    while (fitted && fitted->size() > maxSize && dropped < strangers.size()) {
        m_values.remove(strangers[dropped++].second);
        fitted = encode(m_values);
    }
    if (dropped != 0)
        tell(QStringLiteral("The settings file %1 would grow over 1 MB, which no start reads: left out the largest "
                            "values Sonolume did not set itself (%2).")
                 .arg(m_path)
                 .arg(dropped));
    return fitted && fitted->size() <= maxSize ? fitted : std::nullopt;
}

QVariantMap SettingsFile::decode(const QByteArray &text)
{
    QVariantMap values;
    const QString path = scratchPath();
    QFile file(path);
    if (text.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
        return values;
    file.close();
    {
        const QSettings settings(path, QSettings::IniFormat);
        for (const QString &key : settings.allKeys()) {
            // A section with an empty name ("[]", or a header cut short) hides
            // its keys from every read as "/key"; written back, QSettings would
            // put them under the plain name, over the setting in use.
            if (!key.startsWith(u'/'))
                values.insert(key, settings.value(key));
        }
    }
    file.remove();
    return values;
}
