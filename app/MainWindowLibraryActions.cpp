// What a double click on a library asset does in the window, and the
// library panel's requests to export to the user library.
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DataTagsWindow.h"
#include "library/DocumentSource.h"
#include "library/LibraryOps.h"
#include "library/LibraryPickerDialog.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "view3d/Viewport3D.h"

namespace VRO {

void MainWindow::connectLibraryActions()
{
    if (!library)
        return;
    connect(library, &LibraryPanel::actorDoubleClicked, this, &MainWindow::onActorDoubleClicked);
    connect(library, &LibraryPanel::actorExportToLibraryRequested, this, &MainWindow::onExportAssetToLibrary);
    connect(library, &LibraryPanel::titleBlockLayoutExportRequested, this,
            &MainWindow::onExportTitleBlockLayoutToLibrary);
    connect(library, &LibraryPanel::actorEditRequested, this, &MainWindow::onEditAssetRequested);
    connect(library, &LibraryPanel::titleBlockLayoutActivated, this, [this](const QString &id) {
        Document *doc = document();
        if (!doc || !library || id.isEmpty())
            return;
        if (auto *layout = qobject_cast<TitleBlockLayout *>(doc->objectById(UniqueId::fromString(id))))
            openLayoutEditor(layout);
    });
    connect(library, &LibraryPanel::groupsCreatedFromActors, this, [this](const QList<SceneGroup *> &groups) {
        if (designCanvas)
            designCanvas->adoptGroupChildren(groups);
    });
}

void MainWindow::onReplaceSymbolRequested(const QList<Actor *> &actors)
{
    DocumentSource *documents = library && activeDocument ? library->documentSource() : nullptr;
    if (!documents || actors.isEmpty())
        return;
    // The actors may go while the picker is open.
    QList<QPointer<Actor>> held;
    for (Actor *actor : actors)
        held << actor;
    LibraryPickerDialog picker({documents}, QStringLiteral("asset"),
                               actors.size() == 1 ? tr("Replace Instance With")
                                                  : tr("Replace %1 Instances With").arg(actors.size()),
                               this);
    if (actors.size() == 1 && !actors.front()->assetDef().linkedId().isNull())
        picker.setExcludedItemId(actors.front()->assetDef().linkedId().toString());
    if (picker.exec() != QDialog::Accepted)
        return;
    Asset *replacement = documents->assetById(picker.selectedItemId());
    QList<Actor *> live;
    for (const QPointer<Actor> &actor : std::as_const(held))
        if (actor)
            live << actor.data();
    if (!replacement || live.isEmpty())
        return;
    LibraryOps::replaceActorsAsset(activeDocument.get(), live, replacement);
    documents->refresh();
}

void MainWindow::onActorDoubleClicked(Asset *asset)
{
    // A data tag style becomes the Data Tags tool's style; nothing is placed.
    if (asset && asset->isDataTagStyle()) {
        // Listed first: a style just brought in from the library is new to the window.
        adoptDataTagStyle(asset);
        DataTagsTool *tagsTool = nullptr;
        ToolSet *tagsSet = nullptr;
        if (activeWorkbench) {
            for (ToolSet *set : activeWorkbench->toolSets()) {
                for (Tool *tool : set->tools()) {
                    if (auto *found = qobject_cast<DataTagsTool *>(tool)) {
                        tagsTool = found;
                        tagsSet = set;
                        break;
                    }
                }
                if (tagsTool)
                    break;
            }
        }
        if (tagsTool) {
            onToolActivationRequested(tagsSet, tagsTool);
        }
        if (overlay)
            overlay->showInformation(
                tr("Data tag style \"%1\" is active for the Data Tags tool.").arg(asset->name()), 4000);
        return;
    }

    // A fixture with its GDTF archive is placed at once in the middle of the view.
    Document *document = activeDocument.get();
    auto *archiveId = asset ? dynamic_cast<AttributeString *>(asset->attributeByName(QStringLiteral("GdtfArchiveId")))
                            : nullptr;
    if (document && archiveId && !archiveId->value().isEmpty()) {
        // The view the user looks at: the 3D camera's target when only the 3D
        // view shows, else the middle of the plan.
        QPointF centre = designCanvas ? designCanvas->camera.center : QPointF();
        double yaw = 0.0, pitch = 0.0, distance = 0.0;
        glm::dvec3 target(0.0);
        bool orthographic = false;
        if (primary3D && primary3D->isVisible() && (!designPanel || !designPanel->isVisible())
            && primary3D->cameraState(yaw, pitch, distance, target, orthographic))
            centre = QPointF(target.x, target.y);
        // An untitled document keeps its archives in its store until the first save.
        DocumentAssetStore *store = documentStore ? &documentStore->assetStore() : nullptr;
        document->openTransaction(tr("Place Fixture"));
        LightingDevice *device =
            GdtfLibraryImporter::placeFixtureHanging(document, asset, glm::dvec3(centre.x(), centre.y(), 0.0), store);
        // Nothing placed leaves no empty step behind.
        if (device)
            document->commitTransaction();
        else
            document->discardTransaction();
        if (device && designCanvas)
            designCanvas->warnIfFilteredByObjectType(device);
        return;
    }

    // A fixture type whose archive was never kept would place a bare symbol.
    if (GdtfLibraryImporter::isUnstoredResource(asset)) {
        showPlacementFailure(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
        return;
    }

    // Any other asset arms Place Actor: the next click places it.
    if (!placeActorTool)
        placeActorTool = new PlaceActorTool(this);
    placeActorTool->setAsset(asset);
    applyActiveDesignTool(placeActorTool);
    // The click that places it lands on the plan; a 3D view keeping the
    // previous tool would act on it instead.
    applyActive3DTool(nullptr);
}

} // namespace VRO
