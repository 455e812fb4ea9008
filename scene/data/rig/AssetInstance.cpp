#include "scene/data/rig/AssetInstance.h"

#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/WorldBoundsMemo.h"
#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace VRO {

namespace {

// Deeper than this a group's content is not searched for meshes.
constexpr int maxMeshSearchDepth = 9;

// The symbols being measured on this thread, outermost first. A symbol that
// holds an instance of itself (a damaged file) is not measured again inside
// itself, nor symbols nested deeper than the plan draws them: the walk
// recursed until the stack ran out.
constexpr size_t kMostNestedSymbols = 9;
thread_local std::vector<const Asset *> measuredSymbols;

struct MeasuringSymbol
{
    explicit MeasuringSymbol(const Asset *asset) { measuredSymbols.push_back(asset); }
    ~MeasuringSymbol() { measuredSymbols.pop_back(); }
    MeasuringSymbol(const MeasuringSymbol &) = delete;
    MeasuringSymbol &operator=(const MeasuringSymbol &) = delete;

    static bool refused(const Asset *asset)
    {
        return measuredSymbols.size() >= kMostNestedSymbols
            || std::find(measuredSymbols.cbegin(), measuredSymbols.cend(), asset) != measuredSymbols.cend();
    }
};

// Each object is searched again only where it sits higher than before: one
// listed many times, or inside itself (a damaged file), would otherwise
// multiply the search at every level, while one met deep first may still
// hold a mesh within reach where it is listed higher up.
bool subtreeHasDrawableMesh(const DocumentObject *object, int depth, QHash<const DocumentObject *, int> &searched)
{
    if (depth >= maxMeshSearchDepth || !object)
        return false;
    const auto seen = searched.constFind(object);
    if (seen != searched.cend() && *seen <= depth)
        return false;
    searched.insert(object, depth);
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(object)) {
        if (!mesh->meshVertices().empty() || !mesh->meshAssetId().isEmpty())
            return true;
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        for (DocumentObject *child : group->childrenLink().linkedObjects()) {
            if (qobject_cast<const SceneObject *>(child) && subtreeHasDrawableMesh(child, depth + 1, searched))
                return true;
        }
    }
    return false;
}

} // namespace

AssetInstance::AssetInstance()
{
    addAttribute(&m_representation2D, QStringLiteral("Representation2D"));
    addAttribute(&m_symbolAsset, QStringLiteral("SymbolAsset"));
    addAttribute(&m_model3DAssetId, QStringLiteral("Model3DAssetId"));
}

QString AssetInstance::typeName() const
{
    return QStringLiteral("AssetInstance");
}

bool AssetInstance::hasProjected2D() const
{
    // Only the top-most group of an unbroken chain of groups is searched.
    // A corrupt cycle of "ParentGroup" links ends the walk instead of
    // looping forever.
    const SceneGroup *top = nullptr;
    QSet<const SceneGroup *> visited;
    auto *group = qobject_cast<const SceneGroup *>(m_parentGroup.linkedObject());
    while (group && !visited.contains(group)) {
        visited.insert(group);
        top = group;
        group = qobject_cast<const SceneGroup *>(group->parentGroupLink().linkedObject());
    }
    QHash<const DocumentObject *, int> searched;
    return top && subtreeHasDrawableMesh(top, 0, searched);
}

bool AssetInstance::hasGenerated2D() const
{
    return false;
}

int AssetInstance::resolved2DSource() const
{
    const int requested = m_representation2D.value();
    const bool symbol = m_symbolAsset.linkedObject() != nullptr;
    if (requested == 1 && symbol)
        return 1;
    const bool projected = hasProjected2D();
    if (requested == 2 && projected)
        return 2;
    const bool generated = hasGenerated2D();
    if (requested == 3 && generated)
        return 3;
    if (projected)
        return 2;
    if (symbol)
        return 1;
    if (generated)
        return 3;
    return 1;
}

bool AssetInstance::hasAnyRepresentation() const
{
    return m_symbolAsset.linkedObject() != nullptr || !m_model3DAssetId.value().isEmpty() || hasProjected2D()
        || hasGenerated2D();
}

QRectF AssetInstance::worldBounds() const
{
    QRectF local;
    if (const auto *asset = qobject_cast<const Asset *>(m_symbolAsset.linkedObject())) {
        // Measured inside itself it adds nothing to what holds it.
        if (MeasuringSymbol::refused(asset))
            return QRectF();
        local = WorldBoundsMemo::symbolBounds(asset, [asset] {
            const MeasuringSymbol measuring(asset);
            QRectF united;
            for (DocumentObject *child : asset->childObjects().linkedObjects()) {
                const auto *scene = qobject_cast<const SceneObject *>(child);
                if (!scene)
                    continue;
                const QRectF bounds = scene->worldBounds();
                if (bounds.width() > 0.0 && bounds.height() > 0.0)
                    united = united.isNull() ? bounds : united.united(bounds);
            }
            return united;
        });
    }
    if (local.isNull())
        local = QRectF(-100.0, -100.0, 200.0, 200.0);

    const PlanFrame frame(*this);
    const QPointF corners[4] = {frame.map(local.topLeft()), frame.map(local.topRight()),
                                frame.map(local.bottomRight()), frame.map(local.bottomLeft())};
    double minX = corners[0].x(), maxX = minX, minY = corners[0].y(), maxY = minY;
    for (const QPointF &p : corners) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QList<QPointF> AssetInstance::keyVertices() const
{
    return {localToWorld(QPointF(0.0, 0.0))};
}

} // namespace VRO
