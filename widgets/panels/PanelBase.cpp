/*
 * Builds a dock widget whose content sits in a scroll area, and moves one help button between the
 * panel and the title bar of the dock area showing it. The constructor creates the body before it
 * calls onThemeChanged, which styles that body; later theme changes arrive through the same slot.
 * Visibility changes then decide where the button lives: in the title bar while the panel is
 * shown, hidden under the panel otherwise.
 */
#include "widgets/panels/PanelBase.h"

#include "platform/docking/DockAreaTitleBar.h"
#include "platform/docking/DockAreaWidget.h"
#include "widgets/panels/PanelHelpButton.h"
#include "widgets/theme/ThemeManager.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace VRO {

PanelBase::PanelBase(const QString &title, QWidget *parent)
    : ads::CDockWidget(title, parent)
    , title(title)
{
    body = new QWidget(this);
    body->setObjectName(QStringLiteral("PanelBaseBody"));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("PanelBaseScroll"));
    scrollArea->setWidget(body);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setWidget(scrollArea, AutoScrollArea);

    // PanelHelpButton::demoKey builds its key from this name, so a changed title or slug rule
    // changes the key too.
    setObjectName(slugObjectName(title));

    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &PanelBase::onThemeChanged);
    onThemeChanged();
    ensureHelpButton();
    connect(this, &ads::CDockWidget::visibilityChanged, this, &PanelBase::onVisibilityChanged);
}

QString PanelBase::slugObjectName(const QString &title)
{
    QString slug = QStringLiteral("panel-");
    // Starting as true keeps a leading symbol from adding a second hyphen after the prefix. "3D
    // View (2)" becomes "panel-3d-view-2-" in the loop, and the trim below drops the last hyphen.
    bool lastWasSeparator = true;
    for (const QChar c : title) {
        const ushort u = c.unicode();
        const bool asciiWord = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        const bool wideWord = u >= 0x80 && (c.isLetter() || c.isNumber());
        if (asciiWord || wideWord) {
            slug.append(c.toLower());
            lastWasSeparator = false;
        } else {
            if (!lastWasSeparator)
                slug.append(QLatin1Char('-'));
            lastWasSeparator = true;
        }
    }
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug;
}

void PanelBase::addHeaderWidget(QWidget *widget)
{
    QToolBar *bar = toolBar();
    if (!bar)
        bar = createDefaultToolBar();
    bar->addWidget(widget);
}

QString PanelBase::helpDescription() const
{
    return tr("An animated guide for this panel is coming soon.");
}

QRect PanelBase::helpHighlightRectGlobal(int) const
{
    return QRect();
}

void PanelBase::onThemeChanged()
{
    const QColor border = ThemeManager::instance().palette().border;
    // The object name in the selector keeps the border off the widgets inside the body.
    body->setStyleSheet(QStringLiteral("QWidget#PanelBaseBody { border: 1px solid %1; border-top: none;}")
                            .arg(UiTheme::rgba(border)));
}

void PanelBase::ensureHelpButton()
{
    // The guarded pointer is null again if the button was destroyed, so the next show makes a new
    // one.
    if (helpButton)
        return;
    helpButton = new PanelHelpButton(this, title, this);
    helpButton->hide();
}

void PanelBase::onVisibilityChanged(bool visible)
{
    if (visible) {
        ensureHelpButton();
        ads::CDockAreaWidget *area = dockAreaWidget();
        ads::CDockAreaTitleBar *bar = area ? area->titleBar() : nullptr;
        if (!bar)
            return;
        // A negative index means the button is not in this bar yet, as on the first show or after
        // the panel moved to another area.
        if (bar->indexOf(helpButton) < 0) {
            QAbstractButton *menuButton = area->titleBarButton(ads::TitleBarButtonTabsMenu);
            bar->insertWidget(bar->indexOf(menuButton), helpButton);
        }
        helpButton->show();
        return;
    }
    if (helpButton) {
        // Taking the button back removes it from the title bar, which may go on to serve another
        // panel or be destroyed.
        helpButton->setParent(this);
        helpButton->hide();
    }
}

} // namespace VRO
