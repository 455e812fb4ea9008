/*
 * Builds two separate overlays on the canvas, the banner frame and the hint label, each made on
 * first show and afterwards refilled, shown, hidden or moved. Showing the banner does not place
 * it, so position() has to follow show(), and again when the host changes size; it places the
 * hints too, since they hang below the banner.
 */
#include "canvas/EditBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace VRO {

namespace {

const QString kHintStyle = QStringLiteral(
    "#vro-viewport-edit-hint { background-color: rgba(40,40,40,220); color: #ccc; border: 1px solid "
    "rgba(255,255,255,40); border-radius: 6px; padding: 4px 10px; }");
const QString kPrimary = QStringLiteral("color:#fff;font-weight:600;");
const QString kSecondary = QStringLiteral("color:#aaa;");
const QString kHintSeparator = QStringLiteral("<span style=\"color:#666;\">&nbsp;&nbsp;•&nbsp;&nbsp;</span>");

} // namespace

void EditBanner::ensure(QWidget *host)
{
    // The breadcrumb and the switch are children of the frame and made along with it, so this test
    // covers them too. Should the host be destroyed, the QPointer turns null and the next call
    // builds them anew.
    if (frame)
        return;
    frame = new QWidget(host);
    frame->setObjectName(QStringLiteral("vro-edit-banner"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral(
        "#vro-edit-banner { background-color: rgba(40,40,40,220); border: 1px solid rgba(255,255,255,40); "
        "border-radius: 6px; }#vro-edit-banner QLabel { color: #eee; }"));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 5, 8, 5);
    layout->setSpacing(10);
    crumb = new QLabel(frame);
    crumb->setObjectName(QStringLiteral("vro-edit-breadcrumb"));
    layout->addWidget(crumb);
    toggle = new QPushButton(frame);
    toggle->hide();
    connect(toggle, &QPushButton::clicked, this, &EditBanner::toggleClicked);
    layout->addWidget(toggle);
    auto *done = new QPushButton(tr("Done"), frame);
    connect(done, &QPushButton::clicked, this, &EditBanner::doneClicked);
    layout->addWidget(done);
}

void EditBanner::show(QWidget *host, const QString &breadcrumb, const QString &toggleText, bool showToggle)
{
    ensure(host);
    crumb->setText(breadcrumb);
    toggle->setText(toggleText);
    toggle->setVisible(showToggle);
    frame->show();
    frame->raise();
}

void EditBanner::hide()
{
    if (frame)
        frame->hide();
    hideHints();
}

void EditBanner::showHints(QWidget *host, const QList<Hint> &hints)
{
    if (!hintLabel) {
        hintLabel = new QLabel(host);
        hintLabel->setObjectName(QStringLiteral("vro-viewport-edit-hint"));
        hintLabel->setAttribute(Qt::WA_StyledBackground);
        hintLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        hintLabel->setTextFormat(Qt::RichText);
        hintLabel->setStyleSheet(kHintStyle);
    }
    QStringList spans;
    // The text goes into the rich text unescaped, so markup in it takes effect. The two-argument
    // arg() fills both places in one pass, so a %1 inside a hint stays as written.
    for (const auto &[text, primary] : hints)
        spans << QStringLiteral("<span style=\"%1\">%2</span>").arg(primary ? kPrimary : kSecondary, text);
    hintLabel->setText(spans.join(kHintSeparator));
    hintLabel->adjustSize();
    hintLabel->show();
    hintLabel->raise();
    positionHints(host);
}

void EditBanner::hideHints()
{
    if (hintLabel)
        hintLabel->hide();
}

void EditBanner::position(const QWidget *host)
{
    if (!frame)
        return;
    // Sized first, as centring uses the width: on a host 800 wide, a banner 300 wide lands at x =
    // 250.
    frame->resize(frame->sizeHint());
    frame->move((host->width() - frame->width()) / 2, 12);
    positionHints(host);
}

void EditBanner::positionHints(const QWidget *host)
{
    if (!hintLabel || hintLabel->isHidden())
        return;
    hintLabel->adjustSize();
    const int x = (host->width() - hintLabel->width()) / 2;
    int y = 12;
    // A banner at y = 12 that is 34 high puts the hints at 12 + 34 + 6 = 52; without a banner they
    // take its place at 12.
    if (frame && !frame->isHidden())
        y = frame->y() + frame->height() + 6;
    hintLabel->move(x, y);
}

QWidget *EditBanner::banner() const
{
    return frame;
}

QLabel *EditBanner::breadcrumb() const
{
    return crumb;
}

QPushButton *EditBanner::modeToggle() const
{
    return toggle;
}

QLabel *EditBanner::hints() const
{
    return hintLabel;
}

void EditBanner::reparent(QWidget *host)
{
    if (!frame)
        return;
    // Read before setParent(), which hides the widget and moves it to the new parent's origin;
    // position() is needed afterwards to centre it again.
    const bool shown = !frame->isHidden();
    frame->setParent(host);
    frame->setVisible(shown);
}

} // namespace VRO
