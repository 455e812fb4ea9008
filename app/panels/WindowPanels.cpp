#include "app/panels/WindowPanels.h"

#include "scene/data/document/Document.h"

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

Document *DocumentPanel::document() const
{
    return static_cast<Document *>(boundDocument.data());
}

void DocumentPanel::setDocument(Document *document)
{
    boundDocument = document;
}

UndoRedoPanel::UndoRedoPanel(QWidget *parent)
    : DocumentPanel(tr("Undo / Redo Stack"), parent)
{
}

ObjectOrganizationPanel::ObjectOrganizationPanel(QWidget *parent)
    : DocumentPanel(tr("Object Organization"), parent)
{
}

void ObjectOrganizationPanel::setScene(Scene *scene)
{
    sceneRegistry = scene;
}

void ObjectOrganizationPanel::setCanvas(Canvas2DView *canvas)
{
    canvasView = canvas;
}

ObjectStackPanel::ObjectStackPanel(QWidget *parent)
    : DocumentPanel(tr("Stack"), parent)
{
    setObjectName(QStringLiteral("dock-object-stack"));
}

void ObjectStackPanel::setContainer(GeneralSceneDescription *container)
{
    shownContainer = container;
}

void ObjectStackPanel::setCanvas(Canvas2DView *canvas)
{
    canvasView = canvas;
}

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

DmxPatchPanel::DmxPatchPanel(QWidget *parent)
    : DocumentPanel(tr("DMX Patch"), parent)
{
    setObjectName(QStringLiteral("dock-dmx-patch"));
}

void DmxPatchPanel::setCanvas(Canvas2DView *canvas)
{
    canvasView = canvas;
}

SchedulePanel::SchedulePanel(QWidget *parent)
    : DocumentPanel(tr("Schedule"), parent)
{
    setObjectName(QStringLiteral("dock-schedule"));
}

void SchedulePanel::setSelectedObjects(const QList<DocumentObject *> &objects)
{
    selection = objects;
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

SnapControlsWidget::SnapControlsWidget(QWidget *parent)
    : QWidget(parent)
{
}

void SnapControlsWidget::setSnapEngine(SnapEngine *snapEngine)
{
    engine = snapEngine;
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
    auto *renderButtons = new QButtonGroup(this);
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
    row->addStretch(1);
    bodyLayout->addWidget(strip);
    // Shown on request.
    splitRow->hide();
    renderRow->hide();
    snaps->hide();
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
    sheets->setVisible(paperwork);
}

void DocumentControlsPanel::setSplitLayout(int layout)
{
    static const int kCodes[] = {1, 2, -2, 4};
    const int code = layout >= 1 && layout <= 3 ? kCodes[layout] : 1;
    const QSignalBlocker blocker(splitButtons);
    splitButtons->button(code)->setChecked(true);
}

} // namespace VRO
