/*
 * Builds the modal welcome dialog and decides whether to run it at all. showIfNeeded() loads the
 * configuration, runs the dialog on the stack and, once it has closed, reads the checkbox and
 * writes a dismissal back. The dialog itself touches no setting; it only holds the checkbox state
 * until the caller asks for it.
 */
#include "app/DisclaimerDialog.h"

#include "settings/AppConfig.h"
#include "widgets/theme/BrandIcon.h"
#include "widgets/theme/ThemeManager.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>


#ifndef VRO_ROADMAP_URL
// A build may define this beforehand. It has to be a string literal, because QStringLiteral takes
// it below.
#define VRO_ROADMAP_URL "https://vroquillet.example/roadmap"
#endif

namespace VRO {

namespace {

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without wrapping, the longest paragraph would set the dialog's minimum width.
    label->setWordWrap(true);
    return label;
}

} // namespace

DisclaimerDialog::DisclaimerDialog(QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Welcome to VRO Quillet"));
    setModal(true);
    setMinimumWidth(460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setFixedSize(56, 56);
    icon->setPixmap(brandIcon(56));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *name = new QLabel(tr("VRO Quillet"), this);
    name->setObjectName(QStringLiteral("vro-section-header"));
    auto *tagline = new QLabel(tr("CAD for the events industry."), this);
    tagline->setObjectName(QStringLiteral("vro-small-label"));
    titles->addWidget(name);
    titles->addWidget(tagline);
    // The stretch takes the spare height, so name and tagline stay together at the top beside the
    // icon.
    titles->addStretch();
    header->addLayout(titles, 1);
    layout->addLayout(header);

    QLabel *aim = wrapped(tr("The cost of equipment is the greatest barrier to entry for people entering our industry. "
                             "This is my attempt to fix that. VRO Quillet should run on cheaper hardware than "
                             "competitors, whilst also costing less."),
                          this);
    aim->setObjectName(QStringLiteral("vro-form-label"));
    layout->addWidget(aim);
    layout->addWidget(wrapped(QString(), this));
    layout->addWidget(wrapped(tr("This program is currently in Beta. It isn't publicly advertised and isn't a full "
                                 "solution yet, but with your help, we hope to make it feature complete."),
                              this));
    // The two-argument arg() fills both places in one pass, so a percent sequence inside the
    // address is not taken for a placeholder.
    auto *roadmap = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(QStringLiteral(VRO_ROADMAP_URL), tr("See what's planned on the roadmap \u2192")),
                               this);
    roadmap->setTextFormat(Qt::RichText);
    roadmap->setOpenExternalLinks(true);
    // This call replaces the whole flag set, so the link flags are named next to text selection;
    // without them the link could not be followed.
    roadmap->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                     | Qt::LinksAccessibleByKeyboard);
    layout->addWidget(roadmap);
    layout->addSpacing(4);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    m_dontShow = new QCheckBox(tr("Don't show this again"), this);
    bottom->addWidget(m_dontShow);
    bottom->addStretch();
    auto *next = new QPushButton(tr("Continue"), this);
    next->setDefault(true);
    next->setAutoDefault(true);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(next);
    layout->addLayout(bottom);
}

bool DisclaimerDialog::dontShowAgain() const
{
    return m_dontShow->isChecked();
}

void DisclaimerDialog::showIfNeeded(QWidget *parent)
{
    AppConfig config = AppConfig::load();
    // Any positive stored version counts as dismissed, so the 1 written below silences later
    // calls.
    if (config.dismissedDisclaimerVersion > 0)
        return;
    ThemeManager::instance();
    DisclaimerDialog dialog(parent);
    dialog.exec();
    // The result of exec() is not consulted: a tick counts whether the dialog was left by Continue
    // or closed in another way.
    if (dialog.dontShowAgain()) {
        config.dismissedDisclaimerVersion = 1;
        config.save();
    }
}

} // namespace VRO
