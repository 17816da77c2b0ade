// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/developerrow.h"

#include "preferences/linkbutton.h"
#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Builds a row with the program's identity on the left and, if the guide exists on disk, a link to
// it on the right. The constructor checks the path once, so a guide that appears later is not
// picked up by an existing row.
QWidget *identity()
{
    namespace style = preferences_style;
    auto *column = new QWidget;
    QVBoxLayout *layout = style::column(column, 2);
    layout->addWidget(style::label(QStringLiteral("Sonolume"), 12, QFont::DemiBold, style::primary()));
    layout->addWidget(style::label(QStringLiteral("Version " SONOLUME_VERSION), 11, QFont::Normal, style::secondary()));
    layout->addWidget(style::label(QStringLiteral("Free software, GNU GPL v3 or later"), 11,
                                   QFont::Normal, style::secondary()));
    return column;
}

LinkButton *linkToGuide(const QString &guide)
{
    auto *button = new LinkButton(QStringLiteral("User Guide"),
                                  {QStringLiteral("doc.text"), 11, QFont::Normal, preferences_style::accent()});
    // fromLocalFile encodes characters such as "#" or "%", which would otherwise change the
    // meaning of the URL.
    const QUrl target = QUrl::fromLocalFile(guide);
    button->setToolTip(guide);
    // The desktop's handler reports nothing back; a link that does not open simply does not.
    QObject::connect(button, &LinkButton::clicked, [target] { QDesktopServices::openUrl(target); });
    return button;
}

} // namespace

DeveloperRow::DeveloperRow(const QString &guide, QWidget *parent) : QWidget(parent)
{
    namespace style = preferences_style;
    QVBoxLayout *column = style::column(this, 6);
    column->addWidget(style::divider(0.3));

    // The row starts without a parent; addLayout at the end hands it and its widgets to this
    // widget.
    QHBoxLayout *row = style::row(nullptr, 10, {4, 6, 4, 6});
    row->addWidget(symbol_image::label(QStringLiteral("waveform.path.ecg.rectangle.fill"), 22, style::secondary()));
    row->addWidget(identity());
    row->addStretch();
    // False for a folder as well as for a missing file; m_guideLink then stays null.
    if (QFileInfo(guide).isFile()) {
        m_guideLink = linkToGuide(guide);
        row->addWidget(m_guideLink);
    }
    column->addLayout(row);
}

QString DeveloperRow::installedGuide()
{
    // cleanPath resolves ".." in the text alone: a program in /opt/app/bin gives
    // /opt/app/share/doc/sonolume/user-guide.html. It does not check that the file exists.
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/doc/sonolume/user-guide.html"));
}
