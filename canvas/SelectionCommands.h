#pragma once

#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace VRO {

class DesignLayer;
class Document;
class DocumentObject;
class RectangleObject;
class SceneGroup;
class SceneObject;
class SceneObject2D;

// The stacking of a selection: which objects of it a command moves, and
// the scopes it moves them among, per design layer and per sheet group.
namespace SelectionCommands {

using LayerObjectMap = std::map<DesignLayer *, std::vector<SceneObject *>>;
// Per scope (a sheet or a group on one), its selected and its stacked objects.
using SheetScopeMap = std::map<DocumentObject *, std::pair<std::vector<SceneObject *>, std::vector<SceneObject *>>>;
using LayerStackOp = void (DesignLayer::*)(const std::vector<SceneObject *> &, const std::vector<SceneObject *> &);
using ScopeStackOp = void (*)(const std::vector<SceneObject *> &, const std::vector<SceneObject *> &);

// The selected objects a command acts on: none on a locked layer, in
// document order.
QList<DocumentObject *> commandObjects(const Document &document, QList<DocumentObject *> selected);
// The command objects per design layer, and each such layer's objects;
// false when none of them is on a layer.
bool designLayerMaps(const Document &document, const QList<DocumentObject *> &objects,
                     LayerObjectMap &selectedPerLayer, LayerObjectMap &allPerLayer);
SheetScopeMap sheetStackScopes(const Document &document, const QList<DocumentObject *> &objects);
// Restacks `objects` in one step named `label`; false when there was
// nothing to restack.
bool applyStack(Document &document, const QList<DocumentObject *> &objects, const QString &label,
                LayerStackOp layerOp, ScopeStackOp scopeOp);
// The picture size a flattened selection of this extent gets.
QSize flattenImageSize(double width, double height);

// Groups the scene objects of `objects` around their centre in one step
// named `label`, inside the group they share; the new group, or null when
// fewer than two share one parent.
SceneGroup *group(Document &document, const QList<DocumentObject *> &objects, const QString &label);
// The plain groups of `objects` (composites never ungroup).
QList<SceneGroup *> plainGroups(const QList<DocumentObject *> &objects);
// Moves each group's members, where they stand, into the enclosing group
// (or none) and removes the groups, in one step named `label`; the
// enclosing groups, each once.
QList<SceneGroup *> ungroup(Document &document, const QList<SceneGroup *> &groups, const QString &label);
// Drops the clip of every clipped flat object of `objects` in one step;
// false when none was clipped.
bool releaseClip(Document &document, const QList<DocumentObject *> &objects, const QString &label);
// Puts a rectangle showing the image asset `imageId` over `bounds` in the
// place of `source`, on its layer, in one step; the rectangle.
RectangleObject *replaceWithImage(Document &document, SceneObject2D *source, const QRectF &bounds,
                                  const QString &imageId, const QString &label);

} // namespace SelectionCommands

} // namespace VRO
