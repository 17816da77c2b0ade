#include "preferences/developerrow.h"

#include "preferences/linkbutton.h"
#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Everything that names the developer, in one place.
struct Developer {
    const char *handle;
    const char *sourcePage;
    const char *website;
    const char *email;
};

constexpr Developer developer{
    "sonolume",
    "https://example.org/sonolume/source",
    "https://example.org/sonolume",
    "sonolume@example.org",
};

LinkButton *linkButton(const QString &text, LinkButton::Face face, const QUrl &target)
{
    auto *button = new LinkButton(text, std::move(face));
    button->setToolTip(target.toDisplayString());
    // The desktop's handler reports nothing back; a link that does not open simply does not.
    QObject::connect(button, &LinkButton::clicked, [target] { QDesktopServices::openUrl(target); });
    return button;
}

QWidget *identity()
{
    namespace style = preferences_style;
    auto *column = new QWidget;
    QVBoxLayout *layout = style::column(column, 2);
    layout->addWidget(linkButton(QString::fromUtf8(developer.handle), {{}, 12, QFont::DemiBold, style::accent()},
                                 QUrl(QString::fromUtf8(developer.sourcePage))));
    layout->addWidget(style::label(QStringLiteral("Developer"), 11, QFont::Normal, style::secondary()));
    return column;
}

QWidget *links()
{
    namespace style = preferences_style;
    auto *column = new QWidget;
    QVBoxLayout *layout = style::column(column, 4);
    layout->addWidget(linkButton(QStringLiteral("Website"),
                                 {QStringLiteral("safari"), 11, QFont::Normal, style::accent()},
                                 QUrl(QString::fromUtf8(developer.website))),
                      0, Qt::AlignRight);
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(QString::fromUtf8(developer.email));
    layout->addWidget(linkButton(QStringLiteral("Contact"),
                                 {QStringLiteral("envelope"), 11, QFont::Normal, style::secondary()}, mail),
                      0, Qt::AlignRight);
    return column;
}

} // namespace

DeveloperRow::DeveloperRow(QWidget *parent) : QWidget(parent)
{
    namespace style = preferences_style;
    QVBoxLayout *column = style::column(this, 6);
    column->addWidget(style::divider(0.3));

    QHBoxLayout *row = style::row(nullptr, 10, {4, 6, 4, 6});
    row->addWidget(symbol_image::label(QStringLiteral("person.crop.circle"), 22, style::secondary()));
    row->addWidget(identity());
    row->addStretch();
    row->addWidget(links());
    column->addLayout(row);
}
