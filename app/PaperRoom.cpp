/*
 * Decides which sheet the paper canvas shows and keeps the canvas, the sheet controls and the
 * document's active container in step with it. showSheet is the common path: followActiveSheet
 * prepares the sheet's space and title block before calling it, and the Auto Sheets hooks call it
 * for previews. When the sheet on show is removed, forgetRemovedSheet clears the canvas at once
 * and leaves the replacement to a timer, which waits for the open step to end. The port's
 * callbacks are called without a check, so each must be set, but several of the pointers they
 * return may be null.
 */
#include "app/PaperRoom.h"

#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "ops/SheetRoom.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "paperwork/ui/CreateViewportDialog.h"
#include "paperwork/ui/SheetControls.h"
#include "paperwork/ui/ViewportFitNote.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "storage/DocumentStore.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPainterPath>
#include <QTimer>

namespace VRO {

PaperRoom::PaperRoom(QMainWindow *window, Port port)
    : QObject(window)
    , window(window)
    , port(std::move(port))
{
}

PaperRoom::~PaperRoom() = default;

GeneralSceneDescription *PaperRoom::sheetContainerFor(PaperProperties *sheet)
{
    return static_cast<GeneralSceneDescription *>(Ops::sheetContainer(port.document(), sheet, true));
}

PaperProperties *PaperRoom::activeSheet() const
{
    if (SheetControlsWidget *controls = port.sheetControls())
        if (PaperProperties *sheet = controls->activeSheet())
            return sheet;
    Document *document = port.document();
    return document ? PaperProperties::find(document) : nullptr;
}

void PaperRoom::showSheet(PaperProperties *sheet, bool createSpace)
{
    Canvas2DView *paperCanvas = port.paperCanvas();
    if (!sheet || !paperCanvas)
        return;
    // Exports pass createSpace = false: drawing a sheet must not add a space.
    auto *container =
        static_cast<GeneralSceneDescription *>(Ops::sheetContainer(port.document(), sheet, createSpace));
    // A sheet already on the canvas is rebuilt in place, so this also serves as a refresh. Without
    // createSpace the container can be null, and the canvas is then given none.
    if (paperCanvas->contentContainer == container)
        paperCanvas->rebuildViewProviders();
    else
        paperCanvas->setContentContainer(container);
    paperCanvas->setPaperProperties(sheet);
    if (SheetControlsWidget *controls = port.sheetControls())
        controls->setActiveSheetExternally(sheet);
    // Only paperwork mode moves the active container; showing a sheet from elsewhere leaves it
    // alone.
    if (Document *document = port.document(); port.paperworkMode() && document)
        document->setActiveContainer(container);
}

void PaperRoom::createViewport(const QPainterPath &cropPath, const QList<DocumentObject *> &cropObjects)
{
    Document *doc = port.document();
    const QRectF outline = cropPath.boundingRect();
    // The sizes are tested as negated comparisons so that NaN is refused as well as zero.
    if (!doc || cropPath.isEmpty() || !(outline.width() > 0.0) || !(outline.height() > 0.0))
        return;
    const QList<PaperProperties *> sheetList = PaperProperties::all(doc);
    if (sheetList.isEmpty())
        return;
    SheetControlsWidget *controls = port.sheetControls();
    PaperProperties *initial = controls ? controls->activeSheet() : nullptr;
    if (!initial)
        initial = sheetList.first();

    // 1 : 50 unless the title block would cover it there: then the first
    // common scale that fits, as the dialog's note would name it.
    const double fitting = Ops::smallestFittingScale(doc, initial, outline.size(), 50.0);
    // A result of zero or less is treated as no fit and the dialog opens at 50; a result of 100
    // opens it at 1 : 100.
    CreateViewportDialog dialog(port.scene(), sheetList, initial, fitting > 0.0 ? fitting : 50.0, window);
    // The size is captured by value and the sheet comes in as an argument, so the note can follow
    // the sheet and scale picked in the dialog.
    dialog.setFitNote([doc, size = outline.size()](PaperProperties *sheet, double scale) {
        return viewportFitNote(doc, sheet, size, scale);
    });
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedSheet())
        return;
    Ops::ViewportRequest request;
    request.sheet = dialog.selectedSheet();
    request.cropPath = cropPath;
    request.scale = dialog.scaleDenominator();
    request.designLayerVisibility = dialog.designLayerVisibilityJson();
    request.objectTypeVisibility = dialog.objectTypeVisibilityJson();
    request.departmentVisibility = dialog.departmentVisibilityJson();
    if (dialog.deleteCropShape())
        request.objectsToDelete = cropObjects;
    if (!Ops::createViewport(doc, request))
        return;

    PaperProperties *sheet = request.sheet;
    if (Canvas2DView *paperCanvas = port.paperCanvas()) {
        GeneralSceneDescription *container = sheetContainerFor(sheet);
        paperCanvas->setContentContainer(container);
        // Needed even when the canvas already held this container, since the sheet's content has
        // just changed.
        paperCanvas->rebuildViewProviders();
    }
    // Read again: the dialog's loop may have rebuilt the controls.
    if (SheetControlsWidget *shown = port.sheetControls())
        shown->setActiveSheetExternally(sheet);
    if (!port.paperworkMode())
        port.enterPaperwork();
}

void PaperRoom::followActiveSheet(PaperProperties *sheet)
{
    Canvas2DView *paperCanvas = port.paperCanvas();
    if (sheet) {
        // A missing block is made and the file's name refreshed before the
        // canvas takes the space. Outside a step of the user's this records
        // nothing and leaves the drawing unmodified: it is no edit of theirs,
        // and opening the file does the same.
        if (Document *doc = port.document(); doc && paperCanvas) {
            // The flag is put back only when no transaction is open; inside one, the changes
            // belong to the user's step and must count as a modification.
            const bool wasModified = doc->isModified();
            sheetContainerFor(sheet);
            DocumentStore *store = port.store();
            syncSheetTitleBlock(doc, sheet, store ? QFileInfo(store->path()).fileName() : QString());
            if (!doc->hasActiveTransaction())
                doc->setModified(wasModified);
        }
        showSheet(sheet);
        return;
    }
    if (!paperCanvas)
        return;
    paperCanvas->setContentContainer(nullptr);
}

void PaperRoom::startAutoSheets()
{
    Document *doc = port.document();
    Canvas2DView *paperCanvas = port.paperCanvas();
    if (autoSheets || !doc || !port.designContainer() || !paperCanvas)
        return;
    if (!port.paperworkMode())
        port.enterPaperwork();
    SheetControlsWidget *controls = port.sheetControls();
    // Can be null: with controls present there is no fallback to the document's first sheet,
    // unlike in activeSheet().
    PaperProperties *start = controls ? controls->activeSheet() : PaperProperties::find(doc);

    AutoSheetsSession::Hooks hooks;
    hooks.sceneForSheet = [this](PaperProperties *sheet) { return sheetContainerFor(sheet); };
    hooks.showSheet = [this](PaperProperties *sheet) {
        Canvas2DView *paperCanvas = port.paperCanvas();
        if (!paperCanvas)
            return;
        if (!sheet) {
            // The preview on show is going and there is no sheet to go back to.
            paperCanvas->setContentContainer(nullptr);
            if (SheetControlsWidget *controls = port.sheetControls())
                controls->setActiveSheetExternally(nullptr);
            // In paperwork mode the active container may still be the preview's space, so it is
            // handed back to the design.
            if (Document *document = port.document(); port.paperworkMode() && document)
                document->setActiveContainer(port.designContainer());
            return;
        }
        if (!port.paperworkMode())
            port.enterPaperwork();
        showSheet(sheet);
    };
    auto *session = new AutoSheetsSession(doc, port.designContainer(), start, paperCanvas, port.previewHost(),
                                          std::move(hooks), window);
    connect(session, &AutoSheetsSession::finished, this, [this, session] {
        // The session is still emitting this signal, so it is deleted later; the QPointer then
        // clears itself and lets the next preview start.
        session->deleteLater();
        port.undoChanged();
    });
    if (!session->start()) {
        delete session;
        port.showStatus(tr("Auto Sheets: the design has no 2D content to lay out."), 5000);
        return;
    }
    // Set only after a successful start, so a failed one leaves the way free for another try.
    autoSheets = session;
}

AutoSheetsSession *PaperRoom::autoSheetsPreview() const
{
    return autoSheets.data();
}

void PaperRoom::cancelAutoSheets()
{
    if (autoSheets)
        autoSheets->cancel();
}

void PaperRoom::forgetRemovedSheet(DocumentObject *object)
{
    if (!object)
        return;
    auto *space = qobject_cast<GeneralSceneDescription *>(object);
    auto *sheet = qobject_cast<PaperProperties *>(object);
    if (!space && !sheet)
        return;
    Canvas2DView *paperCanvas = port.paperCanvas();
    // The object going may be the space itself or the sheet that the space is linked to. A null
    // space cannot match, as contentContainer is checked first.
    if (paperCanvas && paperCanvas->contentContainer
        && (paperCanvas->contentContainer == space
            || (sheet && paperCanvas->contentContainer->paperSetupLink().linkedObject() == sheet))) {
        paperCanvas->setContentContainer(nullptr);
        // One pending call covers several removals in a step. The timer fires after control
        // returns to the event loop, and is dropped if this object dies first.
        if (!sheetLeftPending) {
            sheetLeftPending = true;
            QTimer::singleShot(0, this, &PaperRoom::showSheetLeft);
        }
    }
    if (SheetControlsWidget *controls = port.sheetControls(); sheet && controls && controls->activeSheet() == sheet)
        controls->setActiveSheetExternally(nullptr);
}

void PaperRoom::showSheetLeft()
{
    Document *doc = port.document();
    // The step is still open, so look again in 50 ms. sheetLeftPending stays true meanwhile, which
    // stops a second chain of timers.
    if (doc && doc->hasActiveTransaction()) {
        QTimer::singleShot(50, this, &PaperRoom::showSheetLeft);
        return;
    }
    sheetLeftPending = false;
    Canvas2DView *paperCanvas = port.paperCanvas();
    SheetControlsWidget *controls = port.sheetControls();
    // A container on the canvas means another sheet was shown in the meantime, and that one stays.
    if (!doc || !paperCanvas || paperCanvas->contentContainer || !controls)
        return;
    PaperProperties *left = controls->activeSheet();
    // The controls may still name a removed sheet, so the pointer is looked up in the document
    // before it is used.
    if (left && PaperProperties::all(doc).contains(left))
        followActiveSheet(left);
}

} // namespace VRO
