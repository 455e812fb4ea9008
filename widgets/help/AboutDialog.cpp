/*
 * Assembles the whole dialog in its constructor, from top to bottom: a header row, the version
 * text, the ownership notice and the Close button. The widgets are children of the dialog and are
 * deleted with it.
 */
#include "widgets/help/AboutDialog.h"

#include "widgets/theme/BrandIcon.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace VRO {

// The macros are expanded when this source is compiled, so the stamp dates from that moment;
// rebuilding only other sources leaves it unchanged.
QString AboutDialog::buildStamp()
{
    return QStringLiteral("%1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__));
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About VRO Quillet"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("vro-about-icon"));
    icon->setFixedSize(64, 64);
    icon->setPixmap(brandIcon(64));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new QLabel(tr("VRO Quillet"), this);
    name->setObjectName(QStringLiteral("vro-section-header"));
    auto *tagline = new QLabel(tr("CAD for the events industry."), this);
    tagline->setObjectName(QStringLiteral("vro-small-label"));
    column->addWidget(name);
    column->addWidget(tagline);
    // Takes up the spare height, keeping the name and tagline level with the icon's top.
    column->addStretch(1);
    header->addLayout(column, 1);
    layout->addLayout(header, 0);

    layout->addSpacing(8);
    auto *version = new QLabel(tr("Version %1\nBuild %2").arg(QCoreApplication::applicationVersion(), buildStamp()), this);
    version->setObjectName(QStringLiteral("vro-about-version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(version);
    layout->addSpacing(8);
    // The year comes from the system clock each time the dialog is built, not from the build
    // stamp.
    auto *notice = new QLabel(tr("\u00A9 %1 VRO Quillet. All rights reserved.").arg(QDate::currentDate().year()), this);
    notice->setObjectName(QStringLiteral("vro-small-label"));
    notice->setWordWrap(true);
    layout->addWidget(notice);
    layout->addSpacing(8);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives through this connection.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace VRO
