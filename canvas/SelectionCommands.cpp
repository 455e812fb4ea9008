#include "canvas/SelectionCommands.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace VRO::SelectionCommands {

namespace {

DesignLayer *layerOf(const SceneObject *object)
{
    return qobject_cast<DesignLayer *>(object->designLayerLink().linkedObject());
}

} // namespace

// Objects on locked layers take part in no command, even when selected by
// other means than a click.
QList<DocumentObject *> commandObjects(const Document &document, QList<DocumentObject *> objects)
{
    objects.removeIf([](DocumentObject *o) {
        const auto *s = qobject_cast<SceneObject *>(o);
        return s && s->isOnLockedDesignLayer();
    });
    // The selection is a set: document order keeps group member order and
    // every command's result independent of hashing.
    if (objects.size() > 1) {
        QHash<const DocumentObject *, qsizetype> rank;
        const auto &all = document.objects();
        for (qsizetype i = 0; i < qsizetype(all.size()); ++i)
            rank.insert(all[size_t(i)].get(), i);
        std::stable_sort(objects.begin(), objects.end(),
                         [&](DocumentObject *a, DocumentObject *b) { return rank.value(a) < rank.value(b); });
    }
    return objects;
}

bool designLayerMaps(const Document &document, const QList<DocumentObject *> &objects,
                     LayerObjectMap &selectedPerLayer, LayerObjectMap &allPerLayer)
{
    for (DocumentObject *o : objects)
        if (auto *s = qobject_cast<SceneObject *>(o))
            if (DesignLayer *layer = layerOf(s))
                selectedPerLayer[layer].push_back(s);
    if (selectedPerLayer.empty())
        return false;
    for (const auto &owned : document.objects())
        if (auto *s = qobject_cast<SceneObject *>(owned.get()))
            if (DesignLayer *layer = layerOf(s); layer && selectedPerLayer.count(layer))
                allPerLayer[layer].push_back(s);
    return true;
}

SheetScopeMap sheetStackScopes(const Document &document, const QList<DocumentObject *> &objects)
{
    SheetScopeMap scopes;
    for (DocumentObject *o : objects) {
        auto *s = qobject_cast<SceneObject *>(o);
        if (!s || s->designLayerLink().linkedObject())
            continue;
        auto *sheet = qobject_cast<GeneralSceneDescription *>(document.containerOf(s));
        if (!sheet || sheet->usesDesignOrganization())
            continue;
        DocumentObject *parent = s->parentGroupLink().linkedObject();
        scopes[parent ? parent : sheet].first.push_back(s);
    }
    for (auto &[key, lists] : scopes) {
        if (auto *group = qobject_cast<SceneGroup *>(key)) {
            for (DocumentObject *child : group->childrenLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(child))
                    lists.second.push_back(s);
        } else if (auto *sheet = qobject_cast<GeneralSceneDescription *>(key)) {
            for (DocumentObject *member : sheet->objectsLink().linkedObjects())
                if (auto *s = qobject_cast<SceneObject *>(member); s && !s->parentGroupLink().linkedObject())
                    lists.second.push_back(s);
        }
    }
    return scopes;
}

bool applyStack(Document &document, const QList<DocumentObject *> &objects, const QString &label,
                LayerStackOp layerOp, ScopeStackOp scopeOp)
{
    LayerObjectMap selectedPerLayer;
    LayerObjectMap allPerLayer;
    designLayerMaps(document, objects, selectedPerLayer, allPerLayer);
    const SheetScopeMap scopes = sheetStackScopes(document, objects);
    if (selectedPerLayer.empty() && scopes.empty())
        return false;
    document.openTransaction(label);
    for (const auto &[layer, selected] : selectedPerLayer)
        (layer->*layerOp)(allPerLayer[layer], selected);
    for (const auto &[key, lists] : scopes)
        scopeOp(lists.second, lists.first);
    document.commitTransaction();
    return true;
}

QSize flattenImageSize(double width, double height)
{
    constexpr double pixelsPerUnit = 1.9685039370078745;
    constexpr double limit = 4096.0;
    double w = width * pixelsPerUnit;
    double h = height * pixelsPerUnit;
    if (w > limit || h > limit) {
        const double factor = std::min(limit / w, limit / h);
        w *= factor;
        h *= factor;
    }
    const auto side = [](double v) { return int(std::clamp(std::ceil(v), 1.0, 4096.0)); };
    return {side(w), side(h)};
}

} // namespace VRO::SelectionCommands
