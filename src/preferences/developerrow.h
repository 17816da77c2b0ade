// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

// The last row of the preferences window: the program's name and version,
// and a link to its user guide where the installation put one on this machine.
class DeveloperRow : public QWidget {
    Q_OBJECT

public:
    // guide: the page to open; no link is shown when it does not exist.
    explicit DeveloperRow(const QString &guide = installedGuide(), QWidget *parent = nullptr);

    // share/doc/sonolume/user-guide.html beside the program's own bin folder.
    static QString installedGuide();

    // The "User Guide" link, or null when there is nothing to open.
    QAbstractButton *guideLink() const { return m_guideLink; }

private:
    QAbstractButton *m_guideLink = nullptr;
};
