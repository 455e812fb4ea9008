#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QTransform>

#include <functional>
#include <vector>

namespace VRO {

class Asset;
class DocumentObject;
class SceneObject2D;

// One drawable item of an asset's contents, mapped into the asset's frame;
// `object` is read later for its colours.
struct ThumbnailEntry
{
    QPainterPath path;
    const SceneObject2D *object = nullptr;
};

// Calls `visit` for every 2D object of `objects` and of everything placed
// inside them (actors' assets, groups' children), with the map of its local
// frame into the frame of `toTarget`. Nesting below eight containers is not
// visited, and no asset or group is entered again inside itself (`within`,
// when given, counts as entered).
using PlacedObjectVisit = std::function<void(const SceneObject2D *object, const QTransform &toTarget)>;
void walkPlacedObjects(const std::vector<DocumentObject *> &objects, const QTransform &toTarget,
                       const PlacedObjectVisit &visit, int depth = 0, const Asset *within = nullptr);

// Appends the outlines of `objects` and of everything placed inside them
// (actors' assets, groups' children), each mapped through its own local
// placement and then `toAsset`. Nesting below eight containers is not drawn,
// and an asset is not entered again inside itself.
void collectThumbnailEntries_items(const std::vector<DocumentObject *> &objects, const QTransform &toAsset,
                                   QList<ThumbnailEntry> &out, int depth = 0);
// The walk over an asset's own contents (nothing for null), which does not
// enter the asset again.
QList<ThumbnailEntry> collectAssetThumbnailEntries(const Asset *asset);

// The ink of one 2D content object of an asset, in the asset's coordinates:
// what a drag ghost or a small preview draws.
struct AssetPreviewEntry
{
    QPainterPath path;
    bool filled = false;
    QColor fillColor;
    QColor strokeColor;
    double strokeWidth = 0.0;
};

// "FillColor" with its alpha taken from "FillOpacity".
QColor previewFillColor(const SceneObject2D *shape);

QList<AssetPreviewEntry> buildAssetPreviewEntries(const Asset *asset);
// QDataStream version 20: a 32-bit count, then per entry the path, the filled
// flag, both colours and the stroke width.
QByteArray serializeAssetPreviewEntries(const QList<AssetPreviewEntry> &entries);
// Empty for empty bytes or any stream error; never trusts the count.
QList<AssetPreviewEntry> deserializeAssetPreviewEntries(const QByteArray &bytes);

} // namespace VRO
