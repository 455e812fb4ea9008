// Bringing library items into the panel's document: the interactive import
// with its name clash question, definitions imported once, tile activation
// and the folder a file import files its new assets into.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/DocumentSource.h"
#include "library/GlobalLibrarySource.h"
#include "library/LibraryOps.h"
#include "library/LibrarySource.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "storage/DocumentAssetCatalog.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QHash>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>

#include <utility>

namespace VRO {

namespace {

// Textures take no part in the name clash check and do nothing when activated.
const QString kTexture = QStringLiteral("texture");

} // namespace

// Returns the document's own object for a library item, importing it first if need be. Null means
// it could not be had; only a failed import is announced by placementFailed, the other cases
// return silently.
DocumentObject *LibraryPanel::importDefinitionNow(LibrarySource *source, const QString &itemId)
{
    Document *doc = document();
    if (!source || !doc || !source->canImport() || itemId.isEmpty())
        return nullptr;
    // An item is imported once per document.
    if (DocumentObject *earlier = LibraryAssetCodec::findImported(doc, itemId))
        return earlier;
    // Catalogue items have to be downloaded before their data can be read; other sources are read
    // as they are.
    if (source == catalogueSource() && !ensureItemLocalNow(source->sourceId(), itemId))
        return nullptr;
    // The download's nested loop may have closed the document.
    if (document() != doc)
        return nullptr;
    // The point is of no account, since a definition places nothing in the plan.
    if (!importItemAt(source, itemId, QPointF())) {
        emit placementFailed(tr("Couldn't import that item \u2014 its source data could not be read."));
        return nullptr;
    }
    documentSource()->refresh();
    // Found by the same lookup as above, so a later call for this item returns the same object.
    return LibraryAssetCodec::findImported(doc, itemId);
}

DocumentObject *LibraryPanel::importDefinition(const QString &sourceId, const QString &itemId)
{
    Document *doc = document();
    if (!doc)
        return nullptr;
    // For the document's own items the id is that of the object, so it is looked up directly and
    // nothing is imported.
    if (sourceId == QLatin1String("document")) {
        const UniqueId id = UniqueId::fromString(itemId);
        return id.isNull() ? nullptr : doc->objectById(id);
    }
    return importDefinitionNow(librarySource(sourceId), itemId);
}

// Counts up from 2 until a name is free. With "chair" and "chair (2)" taken, "Chair" gives "Chair
// (3)". The set must hold lower-case names, or a clash goes unnoticed.
QString LibraryPanel::offeredName(const QString &name, const QSet<QString> &takenLowerCase)
{
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        if (!takenLowerCase.contains(candidate.toLower()))
            return candidate;
    }
}

// Imports the items in order, asking before a name the document holds
// already is taken a second time; definitions are imported once, unasked.
void LibraryPanel::importItemsInteractive(LibrarySource *source, const QList<QString> &itemIds)
{
    Document *doc = document();
    if (!source || !doc || !source->canImport())
        return;
    // Where the user library and the catalogue place what they import: the
    // middle of the plan view, as the window reports it.
    const QPointF point = placementPoint ? placementPoint() : QPointF();
    // Two records of the document before the import: lower-case names to find clashes, and ids to
    // tell afterwards which item is new.
    QSet<QString> taken;
    QSet<QString> known;
    for (const LibraryItem &item : allItemsOf(documentSource()))
        if (item.contentType != kTexture) {
            taken.insert(item.name.toLower());
            known.insert(item.id);
        }
    // Names and types are gathered once, so that the loop need not search the source for each id.
    QHash<QString, QString> nameOf;
    QHash<QString, QString> typeOf;
    for (const LibraryItem &item : allItemsOf(source)) {
        nameOf.insert(item.id, item.name);
        typeOf.insert(item.id, item.contentType);
    }
    auto failed = [this](const QString &name) {
        emit placementFailed(tr("Couldn't add \"%1\" to the scene \u2014 its source data could not be rebuilt (it may "
                                "be missing or empty). Try re-importing it into the Library.")
                                 .arg(name));
    };
    // What would be placed on a locked active layer is not, said once;
    // definitions, which place nothing, still come in.
    const QString refusal = lockedActiveLayerRefusal(*doc);
    bool refusalSaid = false;
    // Turns null if the panel is destroyed while a question is open.
    QPointer<LibraryPanel> self(this);
    for (const QString &id : itemIds) {
        // Has to come before the check for the locked layer, which would otherwise hold
        // definitions back too.
        if (LibraryAssetCodec::isDefinitionOnlyType(typeOf.value(id))) {
            importDefinitionNow(source, id);
            continue;
        }
        if (!refusal.isEmpty()) {
            // The exchange returns the old value and sets the flag, so only the first item held
            // back sends the message.
            if (!std::exchange(refusalSaid, true))
                emit placementFailed(refusal);
            continue;
        }
        // What the document holds already from the user library is placed again without a question
        // about its name.
        if (source == globalSource && globalSource->hasDocumentResource(id, doc)) {
            if (!importItemAt(source, id, point))
                failed(nameOf.contains(id) ? nameOf.value(id) : tr("the item"));
            continue;
        }
        const QString name = nameOf.contains(id) ? nameOf.value(id) : QStringLiteral("Unnamed");
        QString newName;
        if (taken.contains(name.toLower())) {
            const QString offered = offeredName(name, taken);
            NameClashAnswer answer = NameClashAnswer::Cancel;
            // A handler that has been set answers in place of the message box.
            if (askNameClash) {
                answer = askNameClash(name, offered);
            } else {
                const auto button = VRO::PlainMessageBox::question(
                    this, QStringLiteral("Name Already In Use"),
                    QStringLiteral("\"%1\" already exists in this document.\nImport as \"%2\"?").arg(name, offered),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
                // Anything but Yes or No, such as closing the box, counts as Cancel.
                answer = button == QMessageBox::Yes  ? NameClashAnswer::Yes
                         : button == QMessageBox::No ? NameClashAnswer::No
                                                     : NameClashAnswer::Cancel;
            }
            // The question's loop may have closed the document or the panel.
            if (!self || document() != doc)
                return;
            // Cancel ends the run, but items imported so far stay and the refresh below still
            // happens. No skips this item alone.
            if (answer == NameClashAnswer::Cancel)
                break;
            if (answer == NameClashAnswer::No)
                continue;
            newName = offered;
        }
        if (!importItemAt(source, id, point)) {
            failed(name);
            continue;
        }
        // The import reports only success, so the new item is found as the first one whose id
        // wasn't known. It is renamed only if the offered name was accepted.
        for (const LibraryItem &item : allItemsOf(documentSource())) {
            if (item.contentType == kTexture || known.contains(item.id))
                continue;
            known.insert(item.id);
            if (!newName.isEmpty())
                if (Asset *asset = documentSource()->assetById(item.id))
                    LibraryOps::renameSymbol(doc, asset, newName);
            break;
        }
        // Names given in this run count as well: of two items called "Chair", the second is asked
        // about and offered "Chair (2)".
        taken.insert((newName.isEmpty() ? name : newName).toLower());
    }
    documentSource()->refresh();
}

Asset *LibraryPanel::assetForItem(const QString &itemId) const
{
    return document() && docSource ? docSource->assetById(itemId) : nullptr;
}

// Sorts out what a tile stands for, from the special cases to the general one: request, folder,
// definition, asset of the document, and last an item still to be imported. Each case returns, so
// the order decides.
void LibraryPanel::activateItem(QListWidgetItem *tile)
{
    if (!tile)
        return;
    if (tile->data(LibraryRoles::RequestTileRole).toBool())
        return openAssetRequest(tile);
    if (tile == lastActivated && lastActivation.isValid() && lastActivation.elapsed() <= 9)
        return;
    lastActivated = tile;
    lastActivation.restart();
    const QString sourceId = tile->data(LibraryRoles::SourceIdRole).toString();
    const QString itemId = tile->data(LibraryRoles::ItemIdRole).toString();
    if (tile->data(LibraryRoles::IsFolderRole).toBool()) {
        navigateToFolder(sourceId, tile->data(LibraryRoles::FolderPathRole).toString());
        return;
    }
    const QString type = tile->data(LibraryRoles::ContentTypeRole).toString();
    const bool fromDocument = sourceId == QLatin1String("document");
    if (type == kTexture)
        return;
    if (type == QLatin1String("title-block")) {
        // The signal carries an id within the document. A layout from another source is therefore
        // imported first, and the id of the resulting object is sent, not the library's.
        if (fromDocument)
            emit titleBlockLayoutActivated(itemId);
        else if (DocumentObject *layout = importDefinitionNow(sourceById(sourceId), itemId))
            emit titleBlockLayoutActivated(layout->id().toString());
        return;
    }
    if (type == QLatin1String("data-tag-style")) {
        // The cast gives null for a failed import as well as for an object that is no asset, and
        // then nothing is announced.
        Asset *style = fromDocument ? assetForItem(itemId)
                                    : qobject_cast<Asset *>(importDefinitionNow(sourceById(sourceId), itemId));
        if (style)
            emit actorDoubleClicked(style);
        return;
    }
    // A GDTF file of the document places a fixture of the type made from it.
    Asset *placed = fromDocument && document() && docSource ? docSource->placedAssetOf(itemId) : assetForItem(itemId);
    if (Asset *asset = placed) {
        emit actorDoubleClicked(asset);
        return;
    }
    LibrarySource *source = fromDocument ? nullptr : sourceById(sourceId);
    // Reached when no asset was found. Items of the document stop here, having no source to import
    // from.
    if (source && source->canImport() && !itemId.isEmpty())
        importItemsInteractive(source, {itemId});
}

// Around a file import: assets it adds are filed in the document
// folder selected in the tree when it began.
LibraryPanel::DocumentImportScope LibraryPanel::beginDocumentImport() const
{
    QTreeWidgetItem *node = ui.tree ? ui.tree->currentItem() : nullptr;
    // An empty scope makes finishDocumentImport do nothing, so without a visible panel and a
    // selected node new assets are left unfiled.
    if (!document() || !catalog || !docSource || isClosed() || !isVisible() || !node)
        return {};
    const QString folder = node->data(0, TreeRoles::FolderPath).toString();
    // Collections and folders of other sources can't take document assets, and the document's top
    // node has no folder path.
    if (!node->data(0, TreeRoles::Collection).toString().isEmpty() ||
        node->data(0, TreeRoles::SourceId).toString() != docSource->sourceId() || folder.isEmpty())
        return {};
    // The ids present now are what finishDocumentImport compares with to find the additions.
    return {document(), folder, documentItemIds()};
}

void LibraryPanel::finishDocumentImport(const DocumentImportScope &scope)
{
    // If the panel has moved to another document since, the folder no longer applies.
    if (scope.folder.isEmpty() || !scope.document || scope.document != document() || !catalog)
        return;
    bool filed = false;
    // Only assets that are new and have no folder are filed; one the import has put somewhere
    // itself stays there.
    for (const QString &id : documentItemIds())
        if (!scope.knownIds.contains(id) && catalog->folderOf(id).isEmpty()) {
            catalog->setFolderOf(id, scope.folder);
            filed = true;
        }
    if (!filed)
        return;
    // The catalogue is saved only with a modified document.
    scope.document->setModified(true);
    if (docSource)
        docSource->refresh();
}

} // namespace VRO
