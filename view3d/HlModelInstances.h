#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Viewport3DInternal.h"

#include <QColor>
#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VRO {

class AssetInstanceTable;
class SceneGeometry3D;
namespace MeshLineArt {
struct Topology;
}

// What one placement of a shared part mesh draws: the map from the art's own
// frame (baked axes) into baked space, and the look its rows carry.
struct HlInstanceRow
{
    QMatrix4x4 toBaked;
    // The fill, opaque; none when the placement has no fill.
    QColor fill;
    // The lines' colour, its alpha already times the placement's fade.
    QColor stroke;
    float widthPx = 1.0f;
    // The placed box's diagonal over the art's own.
    float diagonalScale = 1.0f;
    // One over the placement's scale: the shader keeps face normals unit.
    float normalScale = 1.0f;
    // Where the placement lies in baked space.
    v3d_detail::Bounds3 bounds;
    // The assembly a shaded placement is drawn with: the parts an assembly
    // places alike are drawn together, an instance for each assembly.
    UniqueId cluster = UniqueId::createNull();

    // The row of a placement in `frame` of art made from `topology` (whose
    // box has `artDiagonal`): the fill (none when invalid) opaque, the lines
    // faded as a bake fades them at `opacity`, the box measured on the
    // placed points, about the bake's origin. Nothing when no point is finite.
    static std::optional<HlInstanceRow> of(const v3d_detail::SharedArtFrame &frame,
                                           const MeshLineArt::Topology &topology, float artDiagonal,
                                           const QColor &fill, const QColor &stroke, double widthPx, double opacity,
                                           const QPointF &bakeOrigin);
    // The same from the box of the art's points turned as the placement
    // turns them (`lo`, `hi`, before its shift).
    static HlInstanceRow of(const v3d_detail::SharedArtFrame &frame, const glm::dvec3 &lo, const glm::dvec3 &hi,
                            float artDiagonal, const QColor &fill, const QColor &stroke, double widthPx,
                            double opacity, const QPointF &bakeOrigin);
    // The box of the finite points turned by the linear part of `place`;
    // false when none is finite.
    static bool turnedBox(const MeshLineArt::Topology &topology, const glm::dmat4 &place, glm::dvec3 &lo,
                          glm::dvec3 &hi);
};

// A group's geometry in the art's frame, made once for every placement:
// fills and edge quads of width factor 1 and the art's own diagonal, white,
// with each edge's fade in its alpha.
struct HlInstanceGeometry
{
    v3d_detail::Accum fillsOpaque;
    v3d_detail::Accum fillsClosed;
    v3d_detail::EdgeQuadAccum quads;
    // Fills of the shaded view instead, their shade baked for the one turn
    // every placement of the group shares: drawn while the view is shaded,
    // never as a box, and with no edges.
    bool shaded = false;
    bool empty() const { return fillsOpaque.empty() && fillsClosed.empty() && quads.empty(); }
};

// The hidden-line models of a rig drawn through instance tables, and the
// shaded fills of its meshes placed alike: one geometry per part mesh and
// frame, uploaded once, and a row per placement.
// A moved or restyled placement rewrites its group's tables only; the scene
// draws each group as instanced models ("groups"): its fills, and its edge
// quads a model for each class of edge length.
class HlModelInstances : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)

public:
    explicit HlModelInstances(QObject *parent = nullptr);
    ~HlModelInstances() override;

    // Places id in the group of `key`, made by `build` the first time the
    // key is seen; false (and id placed nowhere) when that gives nothing.
    bool place(const UniqueId &id, const QString &key, const std::function<HlInstanceGeometry()> &build,
               const HlInstanceRow &row);
    // The row of a placement of art made from `topology`, its turned box
    // measured once for every placement turned alike (a rig's fixtures
    // mostly are) until the next full pass.
    std::optional<HlInstanceRow> rowOf(const v3d_detail::SharedArtFrame &frame,
                                       const std::shared_ptr<const MeshLineArt::Topology> &topology,
                                       float artDiagonal, const QColor &fill, const QColor &stroke, double widthPx,
                                       double opacity, const QPointF &bakeOrigin);
    void remove(const UniqueId &id);
    bool contains(const UniqueId &id) const { return m_where.count(id) != 0; }
    // The group's key as the scene holds it (shared, not a copy of the text);
    // empty when no group has that key.
    QString heldKey(const QString &key) const;
    // A full pass: what is neither placed nor kept before sweep() goes.
    void beginPass();
    void keep(const UniqueId &id);
    void sweep();
    void clear();
    // Writes the tables and geometries that changed; announces the groups
    // when their list did.
    void flush();

    const QVariantList &groups() const { return m_published; }
    // Copies of every group for a capture scene (scene objects belong to
    // one window), kept until the next call.
    QVariantList captureCopies();

    // Where a placement is drawn, in baked space: false when it is not.
    bool placedBounds(const UniqueId &id, v3d_detail::Bounds3 &out) const;
    int groupCount() const { return int(m_groups.size()); }
    int placementCount() const { return int(m_where.size()); }
    // Table uploads since the object was made, for tests of what an edit
    // re-sends.
    qint64 tableWrites() const { return m_tableWrites; }
    qint64 geometryWrites() const { return m_geometryWrites; }

Q_SIGNALS:
    void groupsChanged();

private:
    struct Slot;
    struct Group;
    struct IdHash
    {
        size_t operator()(const UniqueId &id) const noexcept { return qHash(id); }
    };
    struct Where
    {
        Group *group = nullptr;
        size_t row = 0;
        bool seen = false;
    };
    void removeAt(Where &where);
    void writeGroup(Group &group);
    void writeShadedGroup(Group &group);
    static QVariantMap entryOf(const Slot &slot);

    struct TurnedBox
    {
        std::shared_ptr<const MeshLineArt::Topology> topology;
        glm::dmat3 linear{1.0};
        glm::dvec3 lo{0.0}, hi{0.0};
        bool finite = false;
    };
    std::map<QString, std::unique_ptr<Group>> m_groups;
    // By topology, a few turns each; kept alive with it, so that no other
    // topology takes its address meanwhile.
    std::unordered_map<const MeshLineArt::Topology *, std::vector<TurnedBox>> m_turnedBoxes;
    std::unordered_map<UniqueId, Where, IdHash> m_where;
    std::vector<std::unique_ptr<Slot>> m_captureSlots;
    QVariantList m_published;
    bool m_listChanged = false;
    qint64 m_tableWrites = 0;
    qint64 m_geometryWrites = 0;
};

} // namespace VRO
