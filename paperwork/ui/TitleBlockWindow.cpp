/*
 * Lets the user pick a title block layout and turns the pick into requests for others to carry
 * out. setContext() binds a document and sheet and fills the combo box through populate(); the
 * entries hold layout ids as text, with an empty string for "None" and a special key for the
 * starter layout. currentLayout() looks the chosen id up in the document on each call, so no
 * layout pointer is kept between calls. layoutForApply() is the step that can add to the document,
 * as it builds the starter layout on demand.
 */
#include "paperwork/ui/TitleBlockWindow.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// The entry data of the ready-made layout that is built when applied; no
// layout id has this form.
const QString kStarterEntry = QStringLiteral("__tb_starter__");

} // namespace

TitleBlockWindow::TitleBlockWindow(QWidget *parent)
    : ThemedDialog(parent)
{
    setObjectName(QStringLiteral("title-block-window"));
    setWindowTitle(tr("Title Block"));
    // Non-modal, because the user has to reach the canvas and click sheets while the window is
    // open.
    setModal(false);
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    layoutCombo = new QComboBox(this);
    layoutCombo->setMinimumWidth(200);
    form->addRow(tr("Layout"), layoutCombo);
    column->addLayout(form, 0);

    applyButton = new QPushButton(tr("Apply to Current Sheet"), this);
    applyButton->setObjectName(QStringLiteral("vro-primary"));
    // Keeps Enter in the dialog from pressing this button by default; the buttons below are set
    // the same way.
    applyButton->setAutoDefault(false);
    applyButton->setToolTip(tr("Put this title block on the sheet you are looking at. With the Title Block tool "
                               "active you can also click any sheet."));
    column->addWidget(applyButton);
    auto *orClick = new QLabel(tr("\u2026or click a sheet on the canvas."), this);
    orClick->setObjectName(QStringLiteral("vro-small-label"));
    column->addWidget(orClick);

    auto *row = new QHBoxLayout;
    editButton = new QPushButton(tr("Edit Layout\u2026"), this);
    auto *create = new QPushButton(tr("New Layout\u2026"), this);
    auto *info = new QPushButton(tr("Project Info\u2026"), this);
    for (QPushButton *button : {editButton, create, info}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    column->addLayout(row, 0);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("vro-small-label"));
    statusLabel->setWordWrap(true);
    statusLabel->hide();
    column->addWidget(statusLabel);

    connect(layoutCombo, &QComboBox::currentIndexChanged, this, &TitleBlockWindow::onComboChanged);
    connect(editButton, &QPushButton::clicked, this, [this] {
        if (TitleBlockLayout *layout = currentLayout())
            emit editLayoutRequested(layout);
    });
    // A null layout in this signal asks for a new one, which is why the edit button's handler
    // stays silent when there is no current layout.
    connect(create, &QPushButton::clicked, this, [this] { emit editLayoutRequested(nullptr); });
    connect(applyButton, &QPushButton::clicked, this, &TitleBlockWindow::applyToCurrentSheetRequested);
    connect(info, &QPushButton::clicked, this, &TitleBlockWindow::projectInfoRequested);
}

void TitleBlockWindow::setContext(Document *document, PaperProperties *sheet)
{
    boundDocument = document;
    activeSheet = sheet;
    // The sheet's own layout wins; the project default is consulted when the sheet links none.
    // Without either, populate() gets null and makes its own choice.
    TitleBlockLayout *layout =
        sheet ? qobject_cast<TitleBlockLayout *>(sheet->titleBlockLayout().linkedObject()) : nullptr;
    if (!layout && document)
        if (const ProjectInfo *info = ProjectInfo::find(document))
            layout = qobject_cast<TitleBlockLayout *>(info->defaultTitleBlockLayout().linkedObject());
    populate(layout);
}

void TitleBlockWindow::populate(TitleBlockLayout *select)
{
    // Clearing and filling the combo box change its index several times. The flag mutes
    // onComboChanged() until the final entry is set.
    populating = true;
    layoutCombo->clear();
    layoutCombo->addItem(tr("None"), QString());
    if (Document *doc = boundDocument.data()) {
        if (!TitleBlockStarter::exists(doc))
            layoutCombo->addItem(tr("Standard (starter)"), kStarterEntry);
        TitleBlockLayout *first = nullptr;
        for (const auto &object : doc->objects())
            if (auto *layout = qobject_cast<TitleBlockLayout *>(object.get())) {
                layoutCombo->addItem(layout->name().isEmpty() ? tr("Title Block") : layout->name(),
                                     layout->id().toString());
                if (!first)
                    first = layout;
            }
        // Applies when no layout was asked for. With rows None, starter, A and B, a null `select`
        // becomes A and ends on row 2; with no layouts at all it stays null and the starter on row
        // 1 is taken.
        if (!select)
            select = first;
    }
    const auto entry = [this](const QString &data) {
        return layoutCombo->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    };
    // A layout not listed (none, or one of another document) falls back to
    // the ready-made one when it is offered.
    int index = select ? entry(select->id().toString()) : -1;
    if (index < 0)
        index = entry(kStarterEntry);
    // If neither lookup found an entry the index is still -1, and row 0, "None", is used.
    layoutCombo->setCurrentIndex(std::max(index, 0));
    populating = false;
    // Called by hand, since the signals were muted and the index may have ended where it began.
    // The buttons would otherwise keep the state of the earlier list.
    onComboChanged(layoutCombo->currentIndex());
}

// Null stands for "None", for the starter entry and for a missing document alike;
// isStarterChosen() tells the starter apart.
TitleBlockLayout *TitleBlockWindow::currentLayout() const
{
    Document *doc = boundDocument.data();
    if (!doc)
        return nullptr;
    const QString id = layoutCombo->currentData().toString();
    if (id.isEmpty() || id == kStarterEntry)
        return nullptr;
    return qobject_cast<TitleBlockLayout *>(doc->objectById(UniqueId::fromString(id)));
}

bool TitleBlockWindow::isStarterChosen() const
{
    return layoutCombo->currentData().toString() == kStarterEntry;
}

TitleBlockLayout *TitleBlockWindow::layoutForApply()
{
    Document *doc = boundDocument.data();
    if (!doc)
        return nullptr;
    if (!isStarterChosen())
        return currentLayout();
    // Runs inside the caller's open step, so the new layout belongs to the same step as its use on
    // the sheet. If the layout is gone by the time the queued populate() runs, the guarded pointer
    // is null and the usual fallback picks an entry.
    TitleBlockLayout *built = TitleBlockStarter::build(doc);
    // The list follows once the caller's step is done, and only with a
    // layout that is still there then.
    QTimer::singleShot(0, this, [this, guarded = QPointer<TitleBlockLayout>(built)] { populate(guarded.data()); });
    return built;
}

void TitleBlockWindow::onComboChanged(int)
{
    if (populating)
        return;
    // The starter has no layout object yet, so it can be applied but not edited.
    editButton->setEnabled(currentLayout() != nullptr);
    // Empty data means "None", where applying takes the title block off the sheet; the starter's
    // key isn't empty and keeps the apply text.
    applyButton->setText(layoutCombo->currentData().toString().isEmpty() ? tr("Remove from Current Sheet")
                                                                         : tr("Apply to Current Sheet"));
}

void TitleBlockWindow::showStatus(const QString &text)
{
    statusLabel->setText(text);
    // An empty text hides the label, so it takes no space in the layout.
    statusLabel->setVisible(!text.isEmpty());
}

QString TitleBlockWindow::statusText() const
{
    return statusLabel->text();
}

} // namespace VRO
