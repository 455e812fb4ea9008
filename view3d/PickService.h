#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/MeshPickBox.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace VRO {

class Document;
class DocumentObject;
class SceneGroup;
class Scene2DRenderer;
struct GlbMeshData;
struct Renderable2D;

// What a 3D pick reads of the view it serves: the source canvas's records,
// hit test and selection rules, the document, and the converted models.
class PickSource
{
public:
    virtual ~PickSource() = default;
    // Null while the view has no source canvas.
    virtual Scene2DRenderer *renderer() const = 0;
    virtual Document *document() const = 0;
    // The canvas's own hit test at a plan point; false when it has none.
    virtual bool planHit(const QPointF &world, UniqueId &id) const = 0;
    // A point of the baked scene in document space.
    virtual glm::dvec3 docFromBaked(const QVector3D &baked) const = 0;
    virtual QVector3D bakedFromDoc(const glm::dvec3 &doc) const = 0;
    virtual const std::vector<MeshPickBox> &meshPickBoxes() const = 0;
    virtual bool isModelRow(const UniqueId &id) const = 0;
    // A converted model already read, else null.
    virtual const GlbMeshData *loadedModel(const QString &assetId) const = 0;
    // The canvas's rules: inside an entered group only its members are
    // picked, a greyed-out category is not, and a click selects the leaf's
    // target.
    virtual bool editContextOpen() const = 0;
    virtual const QSet<UniqueId> *editScope() const = 0;
    virtual bool bandUnselectable(const UniqueId &id) const = 0;
    virtual DocumentObject *selectionTarget(DocumentObject *leaf) const = 0;
};

// The 3D view's ray pick: the document object under a ray in document space
// (unit direction), found in doubles against every drawn record lifted into
// its 3D shape, the models' boxes and meshes, and Qt Quick 3D's own hit
// (`hit`, `scenePos` and `meshObjectId`), which sees merged geometry only.
class PickService
{
public:
    explicit PickService(const PickSource &source);
    ~PickService();

    // The leaf that owns the hit geometry, and what a click on it selects.
    // `distance`, when given, is set to where the ray meets what it hit,
    // also when the pick then refuses the object (an edit level, a band).
    DocumentObject *leaf(bool hit, const QVector3D &scenePos, const glm::dvec3 &origin, const glm::dvec3 &dir,
                         double wpp, const QString &meshObjectId = {}, double *distance = nullptr) const;
    DocumentObject *object(bool hit, const QVector3D &scenePos, const glm::dvec3 &origin, const glm::dvec3 &dir,
                           double wpp, const QString &meshObjectId = {}) const;
    // The object the last pick refused because its category is greyed out.
    UniqueId blockedId() const { return m_blockedId; }
    bool groupOwnsRenderable3D(const SceneGroup *group, int depth) const;

    // Qt's hit under the pointer, in baked space.
    struct SceneHit
    {
        bool hit = false;
        QVector3D pos;
        QVector3D normal;
        QString meshObjectId;
    };
    struct RayEntry
    {
        // What the pick found, also where no surface is entered (a stroke
        // met within its pixel reach).
        DocumentObject *leaf = nullptr;
        bool entered = false;
        glm::dvec3 point{0.0};
        // Towards the ray's origin; zero where no face is known (the box
        // of an object turned out of the plan).
        glm::dvec3 normal{0.0};
        // Entered on the faces of a 2D shape's prism.
        bool prism = false;
        // Entered on a surface without height (a flat drawing).
        bool flat = false;
        // The scene's own hit was nearer.
        bool scene = false;
    };
    // Where a unit ray first enters what the view shows: the scene's own hit
    // (converted models, text quads) or, since baked plan geometry takes no
    // Qt pick, the picked object met on its exact prism where it is a 2D
    // shape, on its record's box where it is not. Every press that needs a
    // surface point asks here and keeps its own rules about what it does
    // with it.
    RayEntry rayEntry(const glm::dvec3 &origin, const glm::dvec3 &dir, double wpp, const SceneHit &sceneHit) const;

    // The records' plan bounds, held together so that a pick walks them
    // fast; records the renderer logs as made, edited or removed are
    // refreshed, appended or dropped, a replaced table makes it again.
    struct IndexEntry
    {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        double strokeHalfPx = 0.0;
        double zb = 0.0, zt = 0.0;
        bool quad = false;
        bool chrome = false;
        Renderable2D *record = nullptr;
        UniqueId id;
    };
    const std::vector<IndexEntry> &index(bool heights) const;
    // The entry's record while it is still the canvas's, else null.
    Renderable2D *indexRecord(const IndexEntry &entry) const;
    void invalidateIndex() { m_indexDirty = true; }

private:
    const PickSource &m_source;
    mutable UniqueId m_blockedId = UniqueId::createNull();
    mutable std::vector<IndexEntry> m_index;
    mutable bool m_indexDirty = true;
    // Where the index stands in the renderer's change log, and whose log and
    // objects it read.
    mutable const Scene2DRenderer *m_indexRenderer = nullptr;
    mutable const Document *m_indexDocument = nullptr;
    mutable quint64 m_generation = 0;
    mutable size_t m_changedSeen = 0;
    mutable QHash<UniqueId, int> m_slots;
    mutable bool m_heightsDirty = true;
};

} // namespace VRO
