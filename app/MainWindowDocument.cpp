// Binding a document to the window: install, signal wiring, undo commands.
#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "app/ImportRunner.h"
#include "app/SelectionEdits.h"

#include "app/ToolFollower.h"
#include "app/ViewportSplitHost.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/AssetEditorWindow.h"
#include "ops/SheetOps.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "storage/DocumentStore.h"
#include "tools/DrawingTool.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "view3d/Viewport3D.h"

#include <QAction>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace VRO {

namespace {

bool isDesignContainer(const DocumentObject *object)
{
    auto *space = qobject_cast<const GeneralSceneDescription *>(object);
    return space && !space->paperSetupLink().linkedObject() && space->paperSetupLink().linkedId().isNull();
}

GeneralSceneDescription *ensureDesignContainer(Document *document)
{
    // One walk finds the model space or, should there be none, what the new
    // one takes: each walk over a large drawing reads every object afresh,
    // so classes are told apart once per class met, not cast per object.
    // Only scene objects can be members.
    auto created = std::make_unique<GeneralSceneDescription>();
    ClassKinds<2> kinds({&GeneralSceneDescription::staticMetaObject, &SceneObject::staticMetaObject});
    std::vector<DocumentObject *> members;
    members.reserve(document->objects().size());
    for (const auto &object : document->objects()) {
        const unsigned kind = kinds.of(object.get());
        if ((kind & ClassKinds<2>::bit(0)) && isDesignContainer(object.get()))
            return static_cast<GeneralSceneDescription *>(object.get());
        if ((kind & ClassKinds<2>::bit(1)) && created->acceptsMember(object.get()))
            members.push_back(object.get());
    }
    created->setLabel(QStringLiteral("Model"));
    created->setPaperTextScale(1);
    auto *container = static_cast<GeneralSceneDescription *>(document->addObject(std::move(created)));
    // Each object is in the document once and the space is new: each joins
    // as addMember would, without asking the growing list first, all in one
    // change.
    container->objectsLink().addLinks(members);
    return container;
}

} // namespace

void MainWindow::applyNewDocument(std::unique_ptr<Document> incoming)
{
    Q_ASSERT(incoming);
    // With VRO_PERF_APPLYDOC set each phase prints its milliseconds.
    const bool tracePhases = qEnvironmentVariableIntValue("VRO_PERF_APPLYDOC") != 0;
    QElapsedTimer phaseClock;
    phaseClock.start();
    auto phaseEnd = [&](const char *name) {
        if (!tracePhases)
            return;
        std::printf("  applydoc %s %.1f ms\n", name, double(phaseClock.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        phaseClock.restart();
    };
    edits->beforeNewDocument();
    for (Canvas2DView *canvas : {frameSet.designCanvas(), frameSet.paperCanvas()})
        if (canvas)
            canvas->setSelectedObjects({});
    binder->resetScene();

    phaseEnd("scene-teardown");

    const bool wasEmpty = incoming->objects().empty();
    // Filling in the defaults is no edit of the user's.
    const bool wasModified = incoming->isModified();
    if (!wasEmpty) {
        TextScale::migrateLegacyPaperText(incoming.get());
        GeneralSceneDescription::stripDesignOrganizationFromSheets(incoming.get());
    }

    setDocument(nullptr);
    Document *doc = documents.install(std::move(incoming));
    setDocument(doc);
    // From the first step on: a placement from the library stores part
    // models as an import does, and its undo gives them back.
    imports->importedAssetsOf(doc);
    phaseEnd("set-document");

    // Registering a layer gives it its place in the registry as its
    // "StackOrder"; walked in the order the layers were made, that would put
    // back every reordering of the user's at each open and tab switch. The
    // layers join in their stored stacking order instead, ties in document
    // order, and the first layer of the drawing is still the one made active.
    std::vector<DesignLayer *> layers;
    DocumentObject *firstLayer = nullptr;
    for (const auto &object : doc->objects()) {
        if (object->typeName() == QLatin1String("DesignLayer")) {
            if (!firstLayer)
                firstLayer = object.get();
            layers.push_back(static_cast<DesignLayer *>(object.get()));
            continue;
        }
        binder->registerObject(object.get());
    }
    std::stable_sort(layers.begin(), layers.end(),
                     [](const DesignLayer *a, const DesignLayer *b) { return a->stackOrder() < b->stackOrder(); });
    for (DesignLayer *layer : layers)
        binder->registerObject(layer);
    phaseEnd("vp-create(registry)");

    const bool undoWas = doc->isUndoSuppressed();
    doc->setUndoSuppressed(true);
    binder->setDesignContainer(ensureDesignContainer(doc));
    doc->setActiveContainer(designContainer());
    phaseEnd("gsd-setup(design VPs)");

    if (wasEmpty) {
        doc->addDesignLayer(QStringLiteral("None"));
        doc->addObjectType(QStringLiteral("None"));
        doc->addDepartment(QStringLiteral("None"));
    } else {
        if (firstLayer)
            doc->setActiveDesignLayer(firstLayer);
        if (!scene()->objectTypes().isEmpty())
            doc->setActiveObjectType(scene()->objectTypes().first());
        if (scene()->departments().isEmpty())
            doc->addDepartment(QStringLiteral("None"));
        else
            doc->setActiveDepartment(scene()->departments().first());
    }

    // Listed once: each walk over a large drawing reads every object afresh.
    QList<PaperProperties *> sheets = PaperProperties::all(doc);
    if (sheets.isEmpty())
        sheets.append(static_cast<PaperProperties *>(doc->addObject(std::make_unique<PaperProperties>())));
    // The paper canvas stays on the sheet the sheet controls show, when it
    // is one of this document's.
    PaperProperties *shownSheet = panels.documentControls() && panels.documentControls()->sheetControls()
                                      ? panels.documentControls()->sheetControls()->activeSheet()
                                      : nullptr;
    if (!sheets.contains(shownSheet))
        shownSheet = sheets.first();
    GeneralSceneDescription *sheetContainer = nullptr;
    for (PaperProperties *sheet : std::as_const(sheets)) {
        auto *container = static_cast<GeneralSceneDescription *>(Ops::sheetContainer(doc, sheet, true));
        if (sheet == shownSheet)
            sheetContainer = container;
        syncSheetTitleBlock(doc, sheet, QString());
    }
    // In paperwork what the tools insert belongs on that sheet.
    if (isPaperworkMode() && sheetContainer)
        doc->setActiveContainer(sheetContainer);
    doc->setUndoSuppressed(undoWas);
    doc->setModified(wasModified);
    phaseEnd("layer-sheet-setup(paper VPs)");

    DocumentStore *store = documents.activeStore();
    DocumentAssetStore *assets = store ? &store->assetStore() : nullptr;
    if (frameSet.designCanvas()) {
        frameSet.designCanvas()->setAssetStore(assets);
        frameSet.designCanvas()->setContentContainer(designContainer());
        const Document::ViewState2D &view = doc->viewState2D();
        if (view.valid)
            frameSet.designCanvas()->applyViewState(QPointF(view.centerX, view.centerY), view.zoom, view.rotation);
    }
    if (frameSet.splitHost())
        for (Canvas2DView *secondary : frameSet.splitHost()->secondaryCanvases()) {
            secondary->setAssetStore(assets);
            secondary->setContentContainer(designContainer());
        }
    if (frameSet.paperCanvas()) {
        frameSet.paperCanvas()->setAssetStore(assets);
        frameSet.paperCanvas()->setPaperProperties(shownSheet);
        frameSet.paperCanvas()->setContentContainer(sheetContainer);
    }
    bindViewportSource();
    if (Canvas2DView *source = viewportSourceCanvas(); source && source->document == doc)
        source->activateLoadedViewportRenders();
    // In paperwork the design frames are restored when the design shows again.
    frameSet.documentBound(isPaperworkMode());

    binder->announceScene();
    phaseEnd("post-wiring");
    if (isPaperworkMode())
        updateModePanels();
}

void MainWindow::settleTransientState()
{
    edits->settle();
    // Auto Sheets previews are never saved, kept in a parked tab or closed with.
    cancelAutoSheets();
    // A gesture still holding a transaction would otherwise be saved or kept
    // half-made in a parked document: the tool ends it first, as it would.
    // A fixture copy hanging on the pointer is never saved either, nor a
    // truss or pipe copy still being placed.
    if (follower)
        follower->settle();
    if (!document() || !document()->hasActiveTransaction())
        return;
    // That step is the run's: it ends with the run, whole, however the
    // window moves between tabs meanwhile.
    if (heldByRun(document()))
        return;
    if (Canvas2DView *canvas = activeCanvas())
        canvas->cancelActiveToolGesture();
    if (document()->hasActiveTransaction())
        for (Viewport3D *view : allViewports3D())
            view->cancelLiveGesture();
    if (document()->hasActiveTransaction())
        document()->rollbackTransaction();
}

void MainWindow::setupDocumentBinder()
{
    binder = new DocumentBinder(
        {[this](Document *incoming) {
             settleTransientState();
             edits->beforeBinding(incoming);
         },
         [this](Document *incoming) {
             // The hidden viewport source lets go before the document can go.
             captureSources->letGoExcept(incoming);
             // The asset editor shows the bound document itself; a new one starts fresh.
             if (assetEditor && incoming != document()) {
                 assetEditor->close();
                 delete assetEditor;
                 assetEditor = nullptr;
             }
         },
         [this](Document *bound, PaperProperties *firstSheet) {
             if (frameSet.paperCanvas() && bound)
                 frameSet.paperCanvas()->setPaperProperties(firstSheet);
             updateUndoRedoActions();
         },
         [this] { updateUndoRedoActions(); },
         // An undone sheet must not stay on the paper canvas or the sheet bar.
         [this](DocumentObject *object) { forgetRemovedPaperSheet(object); }},
        this, this);
    connect(binder, &DocumentBinder::documentChanged, this, &MainWindow::documentChanged);
    connect(binder, &DocumentBinder::sceneChanged, this, &MainWindow::sceneChanged);
}

void MainWindow::setDocument(Document *doc)
{
    binder->bind(doc);
}

void MainWindow::updateUndoRedoActions()
{
    if (!undoAction || !redoAction)
        return;
    Document *doc = document();
    const bool canUndo = doc && doc->canUndo();
    const bool canRedo = doc && doc->canRedo();
    undoAction->setEnabled(canUndo);
    redoAction->setEnabled(canRedo);
    const QString undoLabel = canUndo ? doc->undoText() : QString();
    const QString redoLabel = canRedo ? doc->redoText() : QString();
    undoAction->setText(undoLabel.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoLabel));
    redoAction->setText(redoLabel.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoLabel));
}

void MainWindow::onUndo()
{
    Document *doc = document();
    if (!doc || refuseWhileRunHolds(doc))
        return;
    // A gesture in progress is cancelled first; then the last committed step goes.
    settleTransientState();
    if (doc->canUndo()) {
        doc->undo();
        updateUndoRedoActions();
    }
}

void MainWindow::onRedo()
{
    Document *doc = document();
    if (!doc || refuseWhileRunHolds(doc))
        return;
    settleTransientState();
    if (doc->canRedo()) {
        doc->redo();
        updateUndoRedoActions();
    }
}

} // namespace VRO
