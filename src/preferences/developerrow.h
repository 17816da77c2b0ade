#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

// The last row of the preferences window: the program's name and version,
// and a link to its README where the installation put one on this machine.
class DeveloperRow : public QWidget {
    Q_OBJECT

public:
    // readme: the README to open; no link is shown when it does not exist.
    explicit DeveloperRow(const QString &readme = installedReadme(), QWidget *parent = nullptr);

    // share/doc/sonolume/README.md beside the program's own bin folder.
    static QString installedReadme();

    // The "Read Me" link, or null when there is nothing to open.
    QAbstractButton *readmeLink() const { return m_readmeLink; }

private:
    QAbstractButton *m_readmeLink = nullptr;
};
