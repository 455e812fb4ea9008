/*
 * Declares the adapter that gives a model scene its view of the 3D viewport, as a nested class of
 * the port set that forwards each question to the view it was built with.
 */
#pragma once

#include "view3d/ModelScene.h"
#include "view3d/Viewport3DPortSet.h"

namespace VRO {

class Viewport3D;

// The 3D view as its model scene sees it.
class Viewport3DPortSet::Model final : public ModelScenePort
{
public:
    explicit Model(Viewport3D &view) : m_view(view) {}

    Document *document() const override;
    Scene2DRenderer *sourceRenderer() const override;
    DocumentAssetStore *assetStore() const override;
    bool shownInBake(const SceneObject *object) const override;
    QPointF bakeOrigin() const override;
    bool hiddenLineMode() const override;
    QColor background() const override;
    bool rebuildRunning() const override;
    bool testExtrusion() const override;
    void bakePrototype(const Renderable2D &record, Viewport3DBakeEntry &entry) override;
    AssetInstanceTable *rigBraceTable() const override;

private:
    // Not owned: the view has to outlive this port, which holds because the port set goes with the
    // view.
    Viewport3D &m_view;
};

} // namespace VRO
