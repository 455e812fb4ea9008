/*
 * Lets the user pick paper size and orientation for the active sheet, and manages the document's
 * sheets: selecting, adding, renaming and removing. Document signals lead to a deferred
 * rebuildSheetList(), which reads the sheets again, settles which one is active, binds to it and
 * refreshes the boxes. Edits in the boxes go the other way through writeSheetInt(), one
 * transaction each. Whoever changes the active sheet must also call rebindPaper() and
 * refreshFromObject(), directly or through the rebuild, or the boxes keep following the old one.
 */
#include "paperwork/ui/SheetControls.h"

#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "paperwork/ui/PageSetupDialog.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "widgets/theme/ThemeManager.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

constexpr int kCustomSize = PaperProperties::Custom;

} // namespace

SheetControlsWidget::SheetControlsWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    sizeBox = new QComboBox(this);
    sizeBox->setObjectName(QStringLiteral("sheet-paper-size"));
    // The entry index is the paper size value itself and is written to the sheet unchanged. This
    // needs the sizes to run from 0 without gaps, with Custom as the highest.
    for (int size = 0; size <= kCustomSize; ++size)
        sizeBox->addItem(PaperProperties::sizeLabel(size));
    orientationBox = new QComboBox(this);
    orientationBox->setObjectName(QStringLiteral("sheet-orientation"));
    orientationBox->addItems({tr("Portrait"), tr("Landscape")});
    pageSetup = new QToolButton(this);
    pageSetup->setObjectName(QStringLiteral("page-setup"));
    pageSetup->setText(QStringLiteral("\u2699"));
    pageSetup->setToolTip(tr("Page Setup \u2014 display unit, custom size, margins"));
    pageSetup->setAutoRaise(true);
    row->addWidget(sizeBox, 1);
    row->addWidget(orientationBox);
    row->addWidget(pageSetup);
    layout->addLayout(row);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    autoSheetsButton = new QToolButton(this);
    autoSheetsButton->setObjectName(QStringLiteral("auto-sheets"));
    autoSheetsButton->setText(tr("Auto Sheets\u2026"));
    autoSheetsButton->setToolTip(
        tr("Auto Sheets \u2014 suggest plan, 3D, trade and detail viewports and lay them out on new sheets"));
    autoSheetsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    autoSheetsButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Three rows of a small icon plus 6 pixels: with 16 pixel icons that is 3 * (16 + 6) = 66.
    autoSheetsButton->setFixedHeight(3 * (style()->pixelMetric(QStyle::PM_SmallIconSize) + 6));
    QFont bold = autoSheetsButton->font();
    bold.setWeight(QFont::Bold);
    autoSheetsButton->setFont(bold);
    layout->addWidget(autoSheetsButton);

    restampIcons();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SheetControlsWidget::restampIcons);
    connect(pageSetup, &QToolButton::clicked, this, &SheetControlsWidget::openPageSetupDialog);
    connect(autoSheetsButton, &QToolButton::clicked, this, &SheetControlsWidget::autoSheetsRequested);
    connect(sizeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating)
            writeSheetInt(tr("Paper Size"), "PaperSize", index);
        // Runs even while the boxes are being filled, because the new size decides whether
        // orientation can be chosen.
        updateEnabledState();
    });
    connect(orientationBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!updating)
            writeSheetInt(tr("Paper Orientation"), "Orientation", index);
    });
    refreshFromObject();
}

// The static cast holds because setDocument() stores a Document here. Callers must expect null
// when none is bound.
Document *SheetControlsWidget::document() const
{
    return static_cast<Document *>(boundDocument.data());
}

bool SheetControlsWidget::documentBusy() const
{
    return document() && document()->hasActiveTransaction();
}

// Theme colours are copied into the style sheet as text, so they do not follow a theme by
// themselves. The constructor calls this once and each theme change calls it again.
void SheetControlsWidget::restampIcons()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    autoSheetsButton->setStyleSheet(
        QStringLiteral("QToolButton {  border: 1px solid %1;  border-radius: 4px;  color: %2;  background: %3;}"
                       "QToolButton:hover { color: %4; background: %5; border-color: %6; }"
                       "QToolButton:pressed { background: %7; }QToolButton:disabled { color: %8; }")
            .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.textSecondary), UiTheme::rgba(p.surface),
                 UiTheme::rgba(p.text), UiTheme::rgba(p.hover), UiTheme::rgba(p.accent), UiTheme::rgba(p.accentSoft),
                 UiTheme::rgba(p.border)));
}

// Returns before opening a transaction if there is no document or sheet, the index is negative,
// the attribute is missing or the value is unchanged, so no empty undo step appears.
void SheetControlsWidget::writeSheetInt(const QString &step, const char *attribute, int value)
{
    Document *doc = document();
    if (!doc || !sheet || value < 0)
        return;
    auto *target = dynamic_cast<AttributeInt *>(sheet->attributeByName(QString::fromLatin1(attribute)));
    if (!target || target->value() == value)
        return;
    doc->openTransaction(step);
    target->setValue(value);
    doc->commitTransaction();
}

void SheetControlsWidget::setDocument(Document *document)
{
    // The old document's connections go first; otherwise its signals would still change this
    // widget's list after the switch.
    for (const QMetaObject::Connection &connection : std::as_const(documentConnections))
        disconnect(connection);
    documentConnections.clear();
    boundDocument = document;
    if (document) {
        auto schedule = [this] { scheduleSheetListRebuild(); };
        documentConnections << connect(document, &Document::undone, this, schedule)
                            << connect(document, &Document::redone, this, schedule)
                            << connect(document, &Document::objectAdded, this,
                                       [this](DocumentObject *object) {
                                           if (object && object->typeName() == QLatin1String("PaperProperties"))
                                               scheduleSheetListRebuild();
                                       })
                            << connect(document, &Document::bulkObjectsAdded, this,
                                       [this](const QList<DocumentObject *> &objects) {
                                           for (DocumentObject *object : objects)
                                               if (object && object->typeName() == QLatin1String("PaperProperties")) {
                                                   scheduleSheetListRebuild();
                                                   // One request covers the whole batch, however many
                                                   // sheets it holds.
                                                   return;
                                               }
                                       })
                            << connect(document, &Document::aboutToRemoveObject, this,
                                       [this](DocumentObject *object) {
                                           auto *doomed = qobject_cast<PaperProperties *>(object);
                                           if (!doomed)
                                               return;
                                           // The pointers are dropped at once, while the object
                                           // still exists, since the deferred rebuild would come
                                           // too late. If it was the active sheet, the boxes stay
                                           // disabled until that rebuild picks another.
                                           sheetsListed.removeAll(doomed);
                                           if (doomed == sheet) {
                                               sheet = nullptr;
                                               rebindPaper();
                                               refreshFromObject();
                                           }
                                       })
                            << connect(document, &Document::objectRemoved, this, schedule);
    }
    // A sheet of the previous document must not stay active. The rebuild runs directly here and
    // falls back to the new document's first sheet.
    sheet = nullptr;
    rebuildSheetList();
}

// Joins many requests into one rebuild: three sheets added in a row start one timer, which fires
// once control is back in the event loop.
void SheetControlsWidget::scheduleSheetListRebuild()
{
    if (rebuildScheduled)
        return;
    rebuildScheduled = true;
    QTimer::singleShot(0, this, &SheetControlsWidget::flushSheetListRebuild);
}

void SheetControlsWidget::flushSheetListRebuild()
{
    if (!rebuildScheduled)
        return;
    // The sheet list may still change while a transaction is open, so this tries again after 50
    // ms. The flag stays set meanwhile, which keeps new requests from starting a second timer.
    if (documentBusy()) {
        QTimer::singleShot(50, this, &SheetControlsWidget::flushSheetListRebuild);
        return;
    }
    rebuildScheduled = false;
    rebuildSheetList();
}

// Keeps the active sheet if it is still listed, otherwise takes the first, or null when there are
// none. It emits sheetsChanged but not activeSheetChanged; callers that switch sheets on purpose
// emit that themselves.
void SheetControlsWidget::rebuildSheetList()
{
    sheetsListed = PaperProperties::all(document());
    if (!sheetsListed.contains(sheet))
        sheet = sheetsListed.isEmpty() ? nullptr : sheetsListed.first();
    autoSheetsButton->setEnabled(document() != nullptr);
    rebindPaper();
    refreshFromObject();
    emit sheetsChanged();
}

GeneralSceneDescription *SheetControlsWidget::containerForSheet(PaperProperties *paper) const
{
    return document() && paper ? GeneralSceneDescription::findForSheet(document(), paper) : nullptr;
}

// Follows the active sheet alone. The old connection is cut first, so changes to a sheet that is
// no longer active do not refresh the boxes.
void SheetControlsWidget::rebindPaper()
{
    disconnect(paperConnection);
    paperConnection = {};
    if (sheet)
        paperConnection = connect(sheet, &DocumentObject::objectChanged, this, [this] {
            if (!updating)
                refreshFromObject();
        });
}

void SheetControlsWidget::refreshFromObject()
{
    // Without a sheet the boxes keep their last entries and are just disabled.
    if (!sheet) {
        sizeBox->setEnabled(false);
        orientationBox->setEnabled(false);
        pageSetup->setEnabled(false);
        return;
    }
    // Setting an index fires the same signals as a user's choice. The flag stops them from
    // writing, so a stored size outside the list is shown clamped but not changed in the document.
    updating = true;
    sizeBox->setCurrentIndex(std::clamp(sheet->paperSize(), 0, kCustomSize));
    orientationBox->setCurrentIndex(sheet->orientation() == PaperProperties::Landscape ? 1 : 0);
    updating = false;
    updateEnabledState();
}

void SheetControlsWidget::updateEnabledState()
{
    sizeBox->setEnabled(sheet != nullptr);
    pageSetup->setEnabled(sheet != nullptr);
    // Reads the size from the box, not from the sheet, so the box must be set before this is
    // called. A custom size has its own width and height, and orientation is switched off for it.
    orientationBox->setEnabled(sheet != nullptr && sizeBox->currentIndex() != kCustomSize);
}

// Ignores null, the sheet already active and any sheet not in the current list, so no signal goes
// out without a real change.
void SheetControlsWidget::selectSheet(PaperProperties *chosen)
{
    if (!chosen || chosen == sheet || !sheetsListed.contains(chosen))
        return;
    sheet = chosen;
    rebindPaper();
    refreshFromObject();
    emit sheetsChanged();
    emit activeSheetChanged(chosen);
}

// Outer spaces are cut, so " Plan " is stored as "Plan". A blank or unchanged name writes nothing,
// yet sheetsChanged is still emitted, and listeners can show the stored label again.
void SheetControlsWidget::renameSheet(PaperProperties *target, const QString &name)
{
    const QString trimmed = name.trimmed();
    Document *doc = document();
    if (doc && target && !trimmed.isEmpty() && trimmed != target->label()) {
        doc->openTransaction(tr("Rename Sheet"));
        target->setLabel(trimmed);
        doc->commitTransaction();
    }
    emit sheetsChanged();
}

void SheetControlsWidget::addSheet()
{
    Document *doc = document();
    if (!doc)
        return;
    PaperProperties *added = Ops::addSheet(doc, QString());
    if (!added)
        return;
    // Must come before the rebuild, which keeps the active sheet if it is listed; otherwise the
    // earlier sheet would stay active.
    sheet = added;
    rebuildSheetList();
    emit activeSheetChanged(added);
}

// Removes the active sheet together with its container and the objects in it, as one undo step.
// The last remaining sheet cannot be removed, so there is always another to switch to.
void SheetControlsWidget::removeSheet()
{
    Document *doc = document();
    const QList<PaperProperties *> all = PaperProperties::all(doc);
    if (!doc || !sheet || all.size() < 2 || !all.contains(sheet))
        return;
    PaperProperties *doomed = sheet;
    // Takes the first sheet that is not the doomed one: of A, B and C, removing A leads to B, and
    // removing C leads to A.
    PaperProperties *next = all.first() != doomed ? all.first() : all.at(1);
    // The canvas leaves the doomed sheet before the document changes.
    sheet = next;
    rebindPaper();
    refreshFromObject();
    emit activeSheetChanged(next);

    doc->openTransaction(tr("Remove Sheet"));
    if (GeneralSceneDescription *space = containerForSheet(doomed)) {
        // The ids are collected first because the links are read through the container, which is
        // removed before its members. Ids stay usable when an object is gone, and the lookup below
        // skips members that were removed along with another object.
        QList<UniqueId> members;
        for (DocumentObject *member : space->objectsLink().linkedObjects())
            if (member)
                members << member->id();
        doc->removeObject(space->id());
        for (const UniqueId &id : std::as_const(members))
            if (doc->objectById(id))
                doc->removeObject(id);
    }
    doc->removeObject(doomed->id());
    doc->commitTransaction();
    rebuildSheetList();
}

// Takes over a choice made elsewhere without emitting activeSheetChanged, so the caller gets no
// echo. Null or an unlisted sheet ends up as the first sheet, through the rebuild.
void SheetControlsWidget::setActiveSheetExternally(PaperProperties *active)
{
    if (active == sheet)
        return;
    sheet = active;
    rebuildSheetList();
}

// The dialog edits the same sheet while exec() blocks; its changes reach the boxes through the
// connection made in rebindPaper().
void SheetControlsWidget::openPageSetupDialog()
{
    if (!document() || !sheet)
        return;
    PageSetupDialog dialog(document(), sheet, this);
    dialog.exec();
}

} // namespace VRO
