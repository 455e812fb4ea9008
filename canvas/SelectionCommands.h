#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace VRO {

class DesignLayer;
class Document;
class DocumentObject;
class SceneObject;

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

} // namespace SelectionCommands

} // namespace VRO
