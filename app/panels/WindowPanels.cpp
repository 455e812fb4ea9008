#include "app/panels/WindowPanels.h"

#include "scene/data/document/Document.h"
#include "settings/GridSettings.h"
#include "widgets/theme/ThemeManager.h"

#include <QCheckBox>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

QToolButton *choiceButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ObjectAttributesPanel::ObjectAttributesPanel(QWidget *parent)
    : DocumentPanel(tr("Object Attributes"), parent)
{
}

void ObjectAttributesPanel::setScene(Scene *scene)
{
    sceneRegistry = scene;
}

void ObjectAttributesPanel::setObjects(const QList<DocumentObject *> &objects)
{
    shownObjects = objects;
}

void ObjectAttributesPanel::setTextEditingProvider(TextViewProvider *)
{
}

AttributesPanel::AttributesPanel(QWidget *parent)
    : DocumentPanel(tr("Attributes"), parent)
{
}

void AttributesPanel::setObjects(const QList<DocumentObject *> &objects)
{
    shownObjects = objects;
}

void AttributesPanel::setPaperworkContext(bool on)
{
    paperwork = on;
}

LibraryPanel::LibraryPanel(QWidget *parent)
    : DocumentPanel(tr("Library"), parent)
{
    setObjectName(QStringLiteral("dock-library"));
}

void LibraryPanel::setUserLibrary(UserLibraryStore *store)
{
    library = store;
}

ModeSwitchWidget::ModeSwitchWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    buttons = new QButtonGroup(this);
    buttons->setExclusive(true);
    QToolButton *design = choiceButton(tr("Design"), tr("Draw and rig the design"), this);
    QToolButton *paper = choiceButton(tr("Paperwork"), tr("Sheets and annotation"), this);
    design->setObjectName(QStringLiteral("mode-design"));
    paper->setObjectName(QStringLiteral("mode-paperwork"));
    buttons->addButton(design, Design);
    buttons->addButton(paper, Paperwork);
    layout->addWidget(design);
    layout->addWidget(paper);
    design->setChecked(true);
    connect(buttons, &QButtonGroup::idClicked, this, &ModeSwitchWidget::modeSelected);
}

int ModeSwitchWidget::mode() const
{
    return buttons->checkedId();
}

void ModeSwitchWidget::setMode(int mode)
{
    const QSignalBlocker blocker(buttons);
    if (QAbstractButton *button = buttons->button(mode == Design ? Design : Paperwork))
        button->setChecked(true);
}

DocumentControlsPanel::DocumentControlsPanel(QWidget *parent)
    : PanelBase(tr("Document Controls"), parent)
{
    auto *strip = new QWidget(this);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);

    // Framing, theme and grid: each either asks the window or writes a
    // process-wide setting.
    auto plainButton = [strip](const QString &text, const QString &tip, const char *name) {
        auto *button = new QToolButton(strip);
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    viewAll = plainButton(tr("All"), tr("View All \u2014 frame every object"), "view-all");
    viewSelection = plainButton(tr("Sel"), tr("View Selection \u2014 frame the selected objects"), "view-selection");
    viewSheet = plainButton(tr("Sheet"), tr("View Sheet \u2014 frame the current sheet"), "view-sheet");
    theme = plainButton(QString(), QString(), "theme-toggle");
    grid = plainButton(tr("Grid"), tr("Show or hide the grid"), "grid-toggle");
    grid->setCheckable(true);
    for (QToolButton *button : {viewAll, viewSelection, viewSheet, theme, grid})
        row->addWidget(button);
    connect(viewAll, &QToolButton::clicked, this, &DocumentControlsPanel::viewEverythingRequested);
    connect(viewSelection, &QToolButton::clicked, this, &DocumentControlsPanel::viewSelectionRequested);
    connect(viewSheet, &QToolButton::clicked, this, &DocumentControlsPanel::viewSheetRequested);
    connect(theme, &QToolButton::clicked, this, &DocumentControlsPanel::onThemeToggleClicked);
    connect(grid, &QToolButton::clicked, this, [this](bool on) { GridSettings::instance().setVisible(on); });
    connect(&GridSettings::instance(), &GridSettings::changed, this, &DocumentControlsPanel::syncGridControls);
    auto stampTheme = [this] {
        const bool dark = ThemeManager::instance().palette().name == "Dark";
        theme->setText(dark ? QStringLiteral("\u2600") : QStringLiteral("\u263e"));
        theme->setToolTip(dark ? tr("Switch to the Light theme") : tr("Switch to the Dark theme"));
    };
    stampTheme();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, stampTheme);
    syncGridControls();

    splitRow = new QWidget(strip);
    auto *splitLayout = new QHBoxLayout(splitRow);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(2);
    splitButtons = new QButtonGroup(this);
    splitButtons->setExclusive(true);
    struct SplitChoice
    {
        int code;
        const char *text;
        const char *tip;
    };
    static const SplitChoice kChoices[] = {
        {1, "1", "One view"},
        {2, "2 |", "Two views side by side"},
        {-2, "2 \u2015", "Two views, top and bottom"},
        {4, "4", "Four views"},
    };
    for (const SplitChoice &choice : kChoices) {
        QToolButton *button = choiceButton(QString::fromUtf8(choice.text), tr(choice.tip), splitRow);
        button->setObjectName(QStringLiteral("split-%1").arg(choice.code));
        splitButtons->addButton(button, choice.code);
        splitLayout->addWidget(button);
    }
    splitButtons->button(1)->setChecked(true);
    connect(splitButtons, &QButtonGroup::idClicked, this, &DocumentControlsPanel::splitLayoutRequested);
    row->addWidget(splitRow);

    renderRow = new QWidget(strip);
    auto *renderLayout = new QHBoxLayout(renderRow);
    renderLayout->setContentsMargins(0, 0, 0, 0);
    renderLayout->setSpacing(2);
    renderButtons = new QButtonGroup(this);
    QToolButton *shaded = choiceButton(tr("Shaded"), tr("Shaded 3D"), renderRow);
    QToolButton *hidden = choiceButton(tr("Hidden Line"), tr("Hidden-line 3D"), renderRow);
    renderButtons->addButton(shaded, 0);
    renderButtons->addButton(hidden, 1);
    shaded->setChecked(true);
    renderLayout->addWidget(shaded);
    renderLayout->addWidget(hidden);
    connect(renderButtons, &QButtonGroup::idClicked, this, &DocumentControlsPanel::renderMode3DRequested);
    row->addWidget(renderRow);

    snaps = new SnapControlsWidget(strip);
    row->addWidget(snaps);
    sheets = new SheetControlsWidget(strip);
    row->addWidget(sheets);
    guides = new QCheckBox(tr("Guides"), strip);
    guides->setChecked(true);
    row->addWidget(guides);
    connect(guides, &QCheckBox::toggled, this, &DocumentControlsPanel::guidesVisibilityChanged);
    row->addStretch(1);
    bodyLayout->addWidget(strip);
    // Shown on request.
    splitRow->hide();
    renderRow->hide();
    snaps->hide();
    setPaperworkMode(false);
}

QString DocumentControlsPanel::helpDescription() const
{
    return tr("Document control panel gives you ways to interact with and change the setup of the view immediately "
              "in front of you.");
}

void DocumentControlsPanel::onThemeToggleClicked()
{
    ThemeManager::instance().setTheme(ThemeManager::instance().palette().name == "Dark" ? "Light" : "Dark");
}

void DocumentControlsPanel::syncGridControls()
{
    const QSignalBlocker blocker(grid);
    grid->setChecked(GridSettings::instance().isVisible());
}

void DocumentControlsPanel::setRenderMode3D(int mode)
{
    const QSignalBlocker blocker(renderButtons);
    renderButtons->button(mode == 1 ? 1 : 0)->setChecked(true);
}

int DocumentControlsPanel::splitLayout() const
{
    return splitButtons->checkedId();
}

void DocumentControlsPanel::setModeSwitch(QWidget *widget)
{
    if (modeSwitchWidget == widget)
        return;
    if (modeSwitchWidget)
        row->removeWidget(modeSwitchWidget);
    modeSwitchWidget = widget;
    if (widget)
        row->insertWidget(0, widget);
}

void DocumentControlsPanel::setSplitControlsVisible(bool visible)
{
    splitRow->setVisible(visible);
}

void DocumentControlsPanel::setRenderModeVisible(bool visible)
{
    renderRow->setVisible(visible);
}

void DocumentControlsPanel::setSnapControlsVisible(bool visible)
{
    snaps->setVisible(visible);
}

void DocumentControlsPanel::setPaperworkMode(bool paperwork)
{
    paperworkMode = paperwork;
    sheets->setVisible(paperwork);
    guides->setVisible(paperwork);
    viewSheet->setVisible(paperwork);
}

void DocumentControlsPanel::setSplitLayout(int layout)
{
    static const int kCodes[] = {1, 2, -2, 4};
    const int code = layout >= 1 && layout <= 3 ? kCodes[layout] : 1;
    const QSignalBlocker blocker(splitButtons);
    splitButtons->button(code)->setChecked(true);
}

} // namespace VRO
