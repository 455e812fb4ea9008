/*
 * Walks a document's objects once, gathering counts by type, the design layers, the objects linked
 * to each layer and the extent of the scene objects, then writes these as one JSON object. The
 * layers are sorted only after the walk, because a scene object may come before the layer it links
 * to. Lengths stay in scene units until the bounds are written, where they are scaled and the Y
 * axis is flipped.
 */
#include "automation/McpDocumentSummary.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace VRO::mcp {

QJsonObject documentSummary(const Document &document, const QString &filePath, const QString &tabTitle)
{
    int objectCount = 0;
    std::map<QString, int> byType;
    std::vector<const DesignLayer *> layers;
    // Keyed by the address of the layer object, so an object can be counted before its layer has
    // been met in the walk.
    QHash<const DocumentObject *, int> perLayer;
    std::optional<QRectF> extent;
    for (const auto &entry : document.objects()) {
        const DocumentObject *object = entry.get();
        if (!object)
            continue;
        // Layers and other objects that are not scene objects count here and in byType too, so
        // this total can exceed the sum of the per-layer counts.
        ++objectCount;
        ++byType[object->typeName()];
        if (const auto *layer = qobject_cast<const DesignLayer *>(object)) {
            layers.push_back(layer);
        } else if (const auto *scene = qobject_cast<const SceneObject *>(object)) {
            if (const DocumentObject *layerObject = scene->designLayerLink().linkedObject())
                ++perLayer[layerObject];
            const QRectF bounds = scene->worldBounds();
            // Only a rectangle with neither width nor height is left out, so that an object
            // without a size does not pull the extent to its position. It has already been counted
            // above.
            if (bounds.width() == 0.0 && bounds.height() == 0.0)
                continue;
            // QRectF::united skips rectangles without area; a vertical line
            // still widens the extent here.
            if (!extent) {
                extent = bounds;
            } else {
                const double left = std::min(extent->left(), bounds.left());
                const double top = std::min(extent->top(), bounds.top());
                const double right = std::max(extent->right(), bounds.right());
                const double bottom = std::max(extent->bottom(), bounds.bottom());
                extent = QRectF(left, top, right - left, bottom - top);
            }
        }
    }
    // Stable, so layers with the same stack order keep the order they have in the document.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const DesignLayer *a, const DesignLayer *b) { return a->stackOrder() < b->stackOrder(); });

    QJsonObject types;
    for (const auto &[type, count] : byType)
        types.insert(type, count);
    QJsonArray layerList;
    for (const DesignLayer *layer : layers) {
        // A layer that no scene object links to has no entry in perLayer and reports 0.
        layerList.append(QJsonObject{{QStringLiteral("name"), layer->name()},
                                     {QStringLiteral("objectCount"), perLayer.value(layer, 0)},
                                     {QStringLiteral("visible"), layer->visibility() > 0.0},
                                     {QStringLiteral("locked"), layer->isLocked()},
                                     {QStringLiteral("active"), document.activeDesignLayer() == layer}});
    }
    QJsonObject summary;
    if (!filePath.isEmpty()) {
        summary.insert(QStringLiteral("name"), QFileInfo(filePath).completeBaseName());
        summary.insert(QStringLiteral("filePath"), filePath);
    } else {
        summary.insert(QStringLiteral("name"), tabTitle);
        summary.insert(QStringLiteral("filePath"), QJsonValue::Null);
    }
    summary.insert(QStringLiteral("objectCount"), objectCount);
    summary.insert(QStringLiteral("objectsByType"), types);
    summary.insert(QStringLiteral("layers"), layerList);
    if (extent) {
        // Scene units are 0.1 mm with Y down the screen; clients get mm, Y up.
        const double minX = extent->left() / 10.0;
        const double maxX = extent->right() / 10.0;
        // Negating swaps the ends: the bottom edge, the largest scene Y, becomes the smallest plan
        // Y. With top -200 and bottom 500, minY is -50, maxY is 20 and the height 70.
        const double minY = -extent->bottom() / 10.0;
        const double maxY = -extent->top() / 10.0;
        summary.insert(QStringLiteral("bounds"), QJsonObject{{QStringLiteral("minX"), minX},
                                                             {QStringLiteral("minY"), minY},
                                                             {QStringLiteral("maxX"), maxX},
                                                             {QStringLiteral("maxY"), maxY},
                                                             {QStringLiteral("width"), maxX - minX},
                                                             {QStringLiteral("height"), maxY - minY}});
    } else {
        // No object had a size. An explicit null keeps the key present, so this differs from
        // bounds that are all zero.
        summary.insert(QStringLiteral("bounds"), QJsonValue::Null);
    }
    summary.insert(QStringLiteral("units"), QStringLiteral("mm, Z-up, degrees"));
    return summary;
}

} // namespace VRO::mcp
