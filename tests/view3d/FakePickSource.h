#pragma once

// Stands in for the 3D view where its pick or tools need only what it reads
// of its canvas: the renderer, the document and the canvas's rules, set by
// the test.
#include "tools/SnapEngine.h"
#include "view3d/PickService.h"
#include "view3d/Snap3DService.h"

#include <QSet>

#include <functional>
#include <vector>

namespace VRO::test {

struct FakePickSource : PickSource
{
    Scene2DRenderer *source = nullptr;
    Document *doc = nullptr;
    std::vector<MeshPickBox> boxes;
    bool contextOpen = false;
    QSet<UniqueId> scope;
    QSet<UniqueId> greyed;
    std::function<DocumentObject *(DocumentObject *)> target;

    Scene2DRenderer *renderer() const override { return source; }
    Document *document() const override { return doc; }
    bool planHit(const QPointF &, UniqueId &) const override { return false; }
    // Baked space is document space turned y up, at the document's origin.
    glm::dvec3 docFromBaked(const QVector3D &b) const override { return {b.x(), b.z(), b.y()}; }
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    const std::vector<MeshPickBox> &meshPickBoxes() const override { return boxes; }
    bool isModelRow(const UniqueId &) const override { return false; }
    const GlbMeshData *loadedModel(const QString &) const override { return nullptr; }
    bool editContextOpen() const override { return contextOpen; }
    const QSet<UniqueId> *editScope() const override { return contextOpen ? &scope : nullptr; }
    bool bandUnselectable(const UniqueId &id) const override { return greyed.contains(id); }
    DocumentObject *selectionTarget(DocumentObject *leaf) const override { return target ? target(leaf) : leaf; }
};

// The same canvas with its snap engine, as the snapping service reads it.
struct FakeSnapSource : FakePickSource, SnapSource
{
    SnapEngine engine;
    bool hasEngine = true;

    Scene2DRenderer *renderer() const override { return FakePickSource::renderer(); }
    Document *document() const override { return FakePickSource::document(); }
    const SnapEngine *snapEngine() const override { return hasEngine ? &engine : nullptr; }
};

} // namespace VRO::test
