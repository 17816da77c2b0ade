// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileSystemWatcher>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>

// The settings file (INI text), kept whole. It holds every key the file had
// when last read and every value set since, and each save writes all of
// them to a new file renamed into place once it is complete and reads back
// as held; so a save never writes fewer settings than the program holds,
// whatever another program has done to the file meanwhile. A change on disk
// by anyone else is read again and announced, also one made between saves
// that come faster than it settles: it is read before the next save. A file
// too large to be a settings file of ours is set aside as <name>.bad, and a
// save never writes one that large. Only a regular file is read or replaced:
// a FIFO or a device at the path, or at the end of its link, is left as it
// is. A save that fails leaves the held values in use, and says so once.
class SettingsFile {
public:
    static constexpr qint64 maxSize = 1 << 20;
    // How long the file must stay untouched before a change on disk is read.
    static constexpr std::chrono::milliseconds settleTime{100};

    explicit SettingsFile(const QString &path);
    // Saves what waits for a change by someone else to be read.
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    const QVariantMap &values() const { return m_values; }
    // Holds the value without saving (a value the file already gave).
    void hold(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    // Holds the value and saves every held one.
    void set(const QString &key, const QVariant &value);

    // Called after a change on disk by someone else has been merged into
    // the held values: keys the file has take its values; keys it lacks
    // (a file cut short while being rewritten) keep theirs.
    void onChangedOnDisk(std::function<void()> changed) { m_changed = std::move(changed); }
    // Called whenever saveProblem() changes.
    void onSaveProblemChanged(std::function<void()> changed) { m_problemChanged = std::move(changed); }
    // Why the last save failed (a read-only folder, a full disk); empty while saves succeed.
    QString saveProblem() const { return m_saveProblem; }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        off_t size = -1;
        timespec modified{};
        bool operator==(const Stamp &other) const;
    };

    std::optional<Stamp> stampOnDisk() const;
    // Someone else changed the file since this program last read or wrote it.
    bool changedByOthers() const { return stampOnDisk() != m_seen; }
    std::optional<QVariantMap> readFromDisk(bool atStart);
    // The file's values, where it gives any, over the held ones, but for
    // the keys set since: true if it gave any.
    bool mergeFromDisk();
    void reloadIfChanged();
    void watch();
    // The INI text if it fits in maxSize, else the text without the largest
    // values the program never set, left out until it fits (one line).
    std::optional<QByteArray> withinMaxSize(QByteArray text);
    // Writes every held value; empty on success, else why not.
    QString writeAll();
    void saveAll(); // writes and keeps saveProblem() up to date
    void setSaveProblem(const QString &problem);
    // The INI text of the values, or nothing when it cannot be written.
    std::optional<QByteArray> iniText(const QVariantMap &values);
    // The INI text, only if it reads back as the values.
    std::optional<QByteArray> encode(const QVariantMap &values);
    // Drops the keys the program never set that the INI text cannot give
    // back as held; true if it dropped any.
    bool dropUnwritableStrangers();
    QVariantMap decode(const QByteArray &text);
    QString scratchPath();

    QString m_path;
    QVariantMap m_values;
    QSet<QString> m_ownKeys; // every key the program has set
    // Keys set while a change by someone else waited to be read: saved
    // once it is, and kept over what it says.
    QSet<QString> m_setMeanwhile;
    std::optional<Stamp> m_seen; // the file as this program last read or wrote it
    QString m_saveProblem;
    bool m_told = false;
    // Why what is at the path is not ours to read, nor to replace; empty when it is.
    QString m_refusal;
    QTemporaryDir m_scratch;
    int m_scratchCount = 0;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::function<void()> m_changed;
    std::function<void()> m_problemChanged;
};
