#pragma once

#include "view3d/DropPlacement.h"
#include "view3d/OriginTool.h"
#include "view3d/PickService.h"

namespace VRO {

class Viewport3D;

// The 3D view as its collaborators see it: its source canvas, hooks,
// models and tool.
class Viewport3DPorts final : public PickSource, public OriginHost, public DropHost
{
public:
    explicit Viewport3DPorts(Viewport3D &view) : m_view(view) {}

    Scene2DRenderer *renderer() const override;
    Document *document() const override;
    bool planHit(const QPointF &world, UniqueId &id) const override;
    glm::dvec3 docFromBaked(const QVector3D &baked) const override;
    const std::vector<MeshPickBox> &meshPickBoxes() const override;
    bool isModelRow(const UniqueId &id) const override;
    const GlbMeshData *loadedModel(const QString &assetId) const override;
    bool editContextOpen() const override;
    const QSet<UniqueId> *editScope() const override;
    bool bandUnselectable(const UniqueId &id) const override;
    DocumentObject *selectionTarget(DocumentObject *leaf) const override;

    Tool *activeTool() const override;
    bool canSelect() const override;
    QList<DocumentObject *> selection() const override;
    void select(const QList<DocumentObject *> &objects) override;
    void documentEdited() override;

    DocumentAssetStore *assetStore() const override;
    double centrePixelSize() const override;
    QPointF bakeOrigin() const override;
    SceneGeometry3D *sceneGeometry(const QString &name) const override;
    void dropped(DocumentObject *object) override;

private:
    Viewport3D &m_view;
};

} // namespace VRO
