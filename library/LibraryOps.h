#pragma once

#include <QList>
#include <QString>

namespace VRO {

class Actor;
class Asset;
class Document;
class DocumentAssetStore;
class SceneGroup;
class SceneObject;
class UserLibraryStore;

// Changes to a document's library assets. Each call that changes anything
// opens its own named step (committing any step still open), so one call is
// one undo step; a refused call leaves no step.
namespace LibraryOps {

// What happens to the placed instances of a deleted asset.
enum DeleteMode { DeleteInstances = 0, ConvertToGroups = 1, ReplaceInstances = 2 };

bool renameSymbol(Document *document, Asset *asset, const QString &name);
bool setSymbolEquipmentType(Document *document, Asset *asset, const QString &type);
// A copy of the name (" Copy" appended) and content; null for an asset
// without content.
Asset *duplicateSymbol(Document *document, Asset *asset);
int replaceActorsAsset(Document *document, const QList<Actor *> &actors, Asset *asset);
// By the stored link id, so unresolved placements count too.
QList<Actor *> actorsOfAsset(Document *document, const Asset *asset);
// Removes the assets with their content (groups with their members).
void purgeSymbols(Document *document, const QList<Asset *> &assets);
// The groups made for ConvertToGroups, in actor order.
QList<SceneGroup *> deleteSymbol(Document *document, Asset *asset, DeleteMode mode, Asset *replacement);

// The import origin record in "OriginRef".
bool hasOrigin(const Asset *asset);
// The user library row the asset was made from; empty when it came from
// elsewhere or its record does not read.
QString userLibraryItemOf(const Asset *asset);
// True when the origin was modified after the recorded time.
bool originIsStale(const Asset *asset, UserLibraryStore *store);
// The record of a user library row, compact.
QString userLibraryOrigin(const QString &itemId, long long modified);
// The record of an asset of a library document file, compact.
QString documentFileOrigin(const QString &path, const QString &itemId, long long modified);

// Replaces the asset's content with its origin's current content, keeping
// the asset itself, as one step "Refresh Asset from Source"; false, with no
// step and no change, when the origin cannot be read.
bool refreshSymbolFromOrigin(Document *document, Asset *asset, UserLibraryStore *store);
// Adds a copy of the asset and its content to the document file at `path`
// (made when missing); the open document is not changed. On failure the
// reason goes to `error` when given.
bool exportSymbolToVROFile(Asset *asset, const QString &path, QString *error);

// The outermost group holding the object (through "ParentGroup"), or the
// object itself.
SceneObject *rootOf(SceneObject *object);

// Number of distinct top-level objects drawing the mesh.
int fixtureCountUsingMeshAsset(Document *document, const QString &meshAssetId);
// Removes every 3D object drawing one of the meshes, keeps the fixtures,
// records the deleted parts on the fixture definitions and recycles the
// blobs; the number of fixtures that lost a part.
unsigned deleteMeshAssets(Document *document, DocumentAssetStore *store, const QList<QString> &meshAssetIds);
unsigned deleteMeshAsset(Document *document, DocumentAssetStore *store, const QString &meshAssetId);

} // namespace LibraryOps

} // namespace VRO
