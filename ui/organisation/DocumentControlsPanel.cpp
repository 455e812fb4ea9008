/*
 * Builds one horizontal strip of view controls and keeps their checked state, visibility and icons
 * in step with the rest of the program. User clicks leave as request signals or go into
 * GridSettings and ThemeManager, while the setters bring outside state back in without sending
 * those requests again. Visibility of the split, render and sheet sections follows three stored
 * flags that applyModeRules() combines. Icons are not set where a button is made: its path is
 * stored as a property, and restampIcons() turns the paths into icons in the current theme colour.
 * An event filter on the three view buttons brings their tooltips up early.
 */
#include "ui/organisation/DocumentControlsPanel.h"

#include "paperwork/ui/SheetControls.h"
#include "settings/GridSettings.h"
#include "tools/snapping/SnapControls.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// Stacks the widget above a small centred caption. The widget is reparented into the returned
// container, so hiding or deleting the container takes both along.
QWidget *makeCaptioned(QWidget *widget, const QString &caption, QWidget *parent)
{
    auto *container = new QWidget(parent);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    widget->setParent(container);
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    auto *label = new QLabel(caption, container);
    label->setObjectName(QStringLiteral("vro-small-label"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    return container;
}

QFrame *makeSectionDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setObjectName(QStringLiteral("vro-h-separator"));
    return divider;
}

// Returns a margin-free container and hands its layout back through the out parameter, which must
// not be null. Callers fill the layout and place the container.
QWidget *plainRow(QWidget *parent, int spacing, QHBoxLayout **layout)
{
    auto *container = new QWidget(parent);
    *layout = new QHBoxLayout(container);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return container;
}

// One button of the layout picker. The frames value doubles as the button's id in splitButtons and
// as the number in its object name; row and column place it in the 2 by 2 grid.
struct SplitChoice
{
    int frames;
    const char *tip;
    const char *icon;
    int row;
    int column;
};
// The ids have to stay unique and must not be -1, which QButtonGroup takes as a request to pick an
// id itself and also returns when nothing is checked. The -2 tells the stacked pair from the side
// by side one.
constexpr SplitChoice kSplitChoices[] = {
    {1, "One view", ":/icons/ui/SplitSingle.svg", 0, 0},
    {2, "Two views \u2014 side by side", ":/icons/ui/SplitTwoH.svg", 0, 1},
    {-2, "Two views \u2014 top and bottom", ":/icons/ui/SplitTwoV.svg", 1, 0},
    {4, "Four views", ":/icons/ui/SplitQuad.svg", 1, 1},
};

// Name of the dynamic property that holds a button's icon path. A button without it is skipped by
// restampIcons().
const char *const kIconProperty = "vroIconPath";

} // namespace

// Makes a square icon button whose side follows the panel's font: a font height of 16 gives 24 by
// 24 pixels. No icon is set here; callers store a path under kIconProperty, and the next
// restampIcons() draws it.
QToolButton *DocumentControlsPanel::makeButton(QWidget *parent, const QString &tip, const char *name, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCheckable(checkable);
    button->setObjectName(QString::fromLatin1(name));
    const int side = QFontMetrics(font()).height() + 8;
    button->setFixedSize(side, side);
    button->setIconSize(QSize(side, side));
    return button;
}

DocumentControlsPanel::DocumentControlsPanel(QWidget *parent)
    : PanelBase(tr("Document Controls"), parent)
{
    strip = new QWidget(this);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);

    QHBoxLayout *viewLayout = nullptr;
    QWidget *viewGroup = plainRow(strip, 2, &viewLayout);
    viewAll = makeButton(viewGroup, tr("View All \u2014 frame all visible content (2 % border)"), "view-all", false);
    viewSelection = makeButton(viewGroup, tr("View Selection \u2014 frame the current selection (2 % border)"),
                               "view-selection", false);
    viewSheet = makeButton(viewGroup, tr("View Sheet \u2014 frame the paper sheet (2 % border)"), "view-sheet", false);
    viewAll->setProperty(kIconProperty, QStringLiteral(":/icons/ui/ViewAll.svg"));
    viewSelection->setProperty(kIconProperty, QStringLiteral(":/icons/ui/ViewSelection.svg"));
    viewSheet->setProperty(kIconProperty, QStringLiteral(":/icons/ui/ViewSheet.svg"));
    // Started by eventFilter() on Enter and stopped on Leave. When it fires, the tooltip opens at
    // the lower left corner of the button still recorded in hovered.
    hover = new QTimer(this);
    hover->setSingleShot(true);
    connect(hover, &QTimer::timeout, this, [this] {
        if (hovered)
            QToolTip::showText(hovered->mapToGlobal(QPoint(0, hovered->height())), hovered->toolTip());
    });
    for (QToolButton *button : {viewAll, viewSelection, viewSheet}) {
        viewLayout->addWidget(button);
        button->installEventFilter(this);
    }
    viewSheet->hide();
    row->addWidget(viewGroup);
    row->addStretch(1);
    row->addWidget(makeSectionDivider(strip));
    connect(viewAll, &QToolButton::clicked, this, &DocumentControlsPanel::viewEverythingRequested);
    connect(viewSelection, &QToolButton::clicked, this, &DocumentControlsPanel::viewSelectionRequested);
    connect(viewSheet, &QToolButton::clicked, this, &DocumentControlsPanel::viewSheetRequested);

    theme = makeButton(strip, tr("Theme \u2014 switch between light and dark"), "theme-toggle", false);
    row->addWidget(makeCaptioned(theme, tr("Theme"), strip));
    connect(theme, &QToolButton::clicked, this, &DocumentControlsPanel::onThemeToggleClicked);

    grid = makeButton(strip, tr("Grid \u2014 show the background grid on the canvas"), "grid-toggle", true);
    grid->setProperty(kIconProperty, QStringLiteral(":/icons/ui/Grid.svg"));
    row->addWidget(makeCaptioned(grid, tr("Grid"), strip));
    // Takes the stored grid state before toggled is connected. Later changes to GridSettings come
    // back through the same method, whose blocker keeps them from being written a second time.
    syncGridControls();
    connect(grid, &QToolButton::toggled, this, [](bool on) { GridSettings::instance().setVisible(on); });
    connect(&GridSettings::instance(), &GridSettings::changed, this, &DocumentControlsPanel::syncGridControls);

    renderDivider = makeSectionDivider(strip);
    QHBoxLayout *renderLayout = nullptr;
    renderSection = plainRow(strip, 2, &renderLayout);
    renderButtons = new QButtonGroup(this);
    shaded = makeButton(renderSection, tr("Shaded \u2014 standard 3D rendering"), "render-shaded", true);
    hiddenLine = makeButton(renderSection, tr("Hidden Line \u2014 technical line drawing"), "render-hidden-line", true);
    shaded->setProperty(kIconProperty, QStringLiteral(":/icons/ui/ViewShaded.svg"));
    hiddenLine->setProperty(kIconProperty, QStringLiteral(":/icons/ui/ViewHiddenLine.svg"));
    // These ids are the mode numbers that renderMode3DRequested carries: 0 for Shaded, 1 for
    // Hidden Line. setRenderMode3D() reads its argument the same way.
    renderButtons->addButton(shaded, 0);
    renderButtons->addButton(hiddenLine, 1);
    hiddenLine->setChecked(true);
    renderLayout->addWidget(shaded);
    renderLayout->addWidget(hiddenLine);
    // idClicked reports clicks by the user, not setChecked(), so the initial check above and later
    // calls from code send no request.
    connect(renderButtons, &QButtonGroup::idClicked, this, &DocumentControlsPanel::renderMode3DRequested);
    row->addWidget(renderDivider);
    row->addWidget(renderSection);

    splitDivider = makeSectionDivider(strip);
    QHBoxLayout *splitLayout = nullptr;
    splitSection = plainRow(strip, 6, &splitLayout);
    auto *gridHost = new QWidget(splitSection);
    auto *cells = new QGridLayout(gridHost);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(2);
    splitButtons = new QButtonGroup(this);
    for (const SplitChoice &choice : kSplitChoices) {
        QToolButton *button = makeButton(gridHost, tr(choice.tip), "", true);
        // The name comes from the id, so the stacked layout's button is called "split--2", with
        // two hyphens.
        button->setObjectName(QStringLiteral("split-%1").arg(choice.frames));
        button->setProperty(kIconProperty, QString::fromLatin1(choice.icon));
        splitButtons->addButton(button, choice.frames);
        cells->addWidget(button, choice.row, choice.column);
    }
    splitButtons->button(1)->setChecked(true);
    splitLayout->addWidget(makeCaptioned(gridHost, tr("Views"), splitSection));
    connect(splitButtons, &QButtonGroup::idClicked, this, &DocumentControlsPanel::splitLayoutRequested);
    row->addWidget(splitDivider);
    row->addWidget(splitSection);

    snapDivider = makeSectionDivider(strip);
    snaps = new SnapControlsWidget(strip);
    snapCaptioned = makeCaptioned(snaps, tr("Snapping"), strip);
    row->addWidget(snapDivider);
    row->addWidget(snapCaptioned);

    sheetDivider = makeSectionDivider(strip);
    QHBoxLayout *sheetLayout = nullptr;
    sheetContainer = plainRow(strip, 4, &sheetLayout);
    sheets = new SheetControlsWidget(sheetContainer);
    guides = new QCheckBox(tr("Guides"), sheetContainer);
    guides->setChecked(true);
    guides->setToolTip(tr("Show ruler guides \u2014 drag from a ruler to create one"));
    sheetLayout->addWidget(sheets);
    sheetLayout->addSpacing(8);
    sheetLayout->addWidget(guides);
    connect(guides, &QCheckBox::toggled, this, &DocumentControlsPanel::guidesVisibilityChanged);
    row->addWidget(sheetDivider);
    row->addWidget(sheetContainer);

    // The optional sections start hidden, matching the false defaults of the mode flags. The snap
    // section has no flag and waits for setSnapControlsVisible(). The casts give the braced list a
    // single element type, which the loop needs.
    for (QWidget *hidden : {static_cast<QWidget *>(renderDivider), renderSection,
                            static_cast<QWidget *>(splitDivider), splitSection, static_cast<QWidget *>(snapDivider),
                            snapCaptioned, static_cast<QWidget *>(sheetDivider), sheetContainer})
        hidden->hide();
    bodyLayout->addWidget(strip, 1);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &DocumentControlsPanel::onThemeChanged);
    // Has to follow the creation of the buttons, since it finds them by searching the strip's
    // children.
    restampIcons();
}

QString DocumentControlsPanel::helpDescription() const
{
    return tr("Document control panel gives you ways to interact with and change the setup of the view immediately "
              "in front of you.");
}

// Any theme not named "Dark" switches to "Dark". The button's own icon is not touched here; it
// changes when themeChanged reaches onThemeChanged().
void DocumentControlsPanel::onThemeToggleClicked()
{
    ThemeManager::instance().setTheme(ThemeManager::instance().palette().name == "Dark" ? "Light" : "Dark");
}

void DocumentControlsPanel::onThemeChanged()
{
    restampIcons();
}

void DocumentControlsPanel::restampIcons()
{
    // The theme button shows the theme a click switches to.
    theme->setProperty(kIconProperty, ThemeManager::instance().palette().name == "Dark"
                                          ? QStringLiteral(":/icons/ui/ThemeSun.svg")
                                          : QStringLiteral(":/icons/ui/ThemeMoon.svg"));
    const QColor colour = ThemeManager::instance().palette().textSecondary;
    // The search is recursive, so buttons nested in captioned containers and in the split grid are
    // found as well.
    for (QToolButton *button : strip->findChildren<QToolButton *>()) {
        const QString path = button->property(kIconProperty).toString();
        // Asks for an icon at twice the displayed width but at least 32 pixels: a 24 pixel icon is
        // requested at 48, a 14 pixel one at 32.
        if (!path.isEmpty())
            button->setIcon(themedIcon(path, colour, std::max(32, 2 * button->iconSize().width())));
    }
}

void DocumentControlsPanel::syncGridControls()
{
    const QSignalBlocker blocker(grid);
    grid->setChecked(GridSettings::instance().isVisible());
}

void DocumentControlsPanel::setRenderMode3D(int mode)
{
    const QSignalBlocker blocker(renderButtons);
    (mode == 1 && hiddenLine ? hiddenLine : shaded)->setChecked(true);
}

// Returns the button id, not the code that setSplitLayout() takes: after setSplitLayout(3) this
// gives 4.
int DocumentControlsPanel::splitLayout() const
{
    return splitButtons->checkedId();
}

// Puts the switch at the left end of the strip with a divider after it. The strip becomes its
// parent and so owns it; null is ignored. Call it once, as every call inserts another divider and
// leaves earlier widgets in place.
void DocumentControlsPanel::setModeSwitch(QWidget *widget)
{
    if (!widget || !row)
        return;
    widget->setParent(strip);
    row->insertWidget(0, widget);
    row->insertWidget(1, makeSectionDivider(strip));
    modeSwitchWidget = widget;
}

// Paperwork mode shows the sheet controls and overrides the split and render flags without
// clearing them. With splitControlsShown true, entering paperwork hides the split section and
// leaving it brings the section back. The snap section is not governed here. Setters that change
// one of the three flags must call this afterwards.
void DocumentControlsPanel::applyModeRules()
{
    viewSheet->setVisible(paperworkMode);
    sheetDivider->setVisible(paperworkMode);
    sheetContainer->setVisible(paperworkMode);
    const bool split = splitControlsShown && !paperworkMode;
    splitDivider->setVisible(split);
    splitSection->setVisible(split);
    const bool render = renderModeShown && !paperworkMode;
    renderDivider->setVisible(render);
    renderSection->setVisible(render);
}

void DocumentControlsPanel::setSplitControlsVisible(bool visible)
{
    splitControlsShown = visible;
    applyModeRules();
}

void DocumentControlsPanel::setRenderModeVisible(bool visible)
{
    renderModeShown = visible;
    applyModeRules();
}

void DocumentControlsPanel::setSnapControlsVisible(bool visible)
{
    snapDivider->setVisible(visible);
    snapCaptioned->setVisible(visible);
}

void DocumentControlsPanel::setPaperworkMode(bool paperwork)
{
    paperworkMode = paperwork;
    applyModeRules();
}

// Translates the host's code into a button id through the table: 2 becomes -2, 3 becomes 4, and an
// out-of-range 7 falls back to 1. Each id in the table needs a button in kSplitChoices, because
// the lookup result is used unchecked.
void DocumentControlsPanel::setSplitLayout(int layout)
{
    static const int kFrames[] = {1, 2, -2, 4};
    const int frames = layout >= 0 && layout <= 3 ? kFrames[layout] : 1;
    const QSignalBlocker blocker(splitButtons);
    splitButtons->button(frames)->setChecked(true);
}

// Watches Enter and Leave without consuming them, so the buttons still get their normal hover
// handling.
bool DocumentControlsPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (button && (button == viewAll || button == viewSelection || button == viewSheet)) {
        if (event->type() == QEvent::Enter) {
            hovered = button;
            const int wake = style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, button);
            // Waits half the style's tooltip delay, so 700 ms becomes 350. A delay below 2 would
            // halve to nothing, and 350 ms is used instead.
            hover->start(wake < 2 ? 350 : wake / 2);
        } else if (event->type() == QEvent::Leave) {
            hover->stop();
            // Cleared only while it still names this button, so a Leave cannot wipe an entry set
            // by another button.
            if (hovered == button)
                hovered = nullptr;
            // An empty text makes QToolTip hide the tip that is showing.
            QToolTip::showText(QPoint(), QString());
        }
    }
    return PanelBase::eventFilter(watched, event);
}

} // namespace VRO
