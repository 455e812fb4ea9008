#pragma once

#include "render2d/providers/SceneObject2DViewProvider.h"

namespace VRO {

class SceneObject3D;

// The plan of one 3D mesh object: the hidden-line projection of its mesh
// (route 3, the default), or one of the two filled-mesh looks.
class SceneObject3DViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    static constexpr quint32 kEdgeRecordXor = 0x9E3779B9u;

    SceneObject3DViewProvider(SceneObject3D *object, Scene2DRenderer *renderer, QObject *parent = nullptr,
                              bool createdInOpenTransaction = false);

    // 1 or 2 select the filled looks; anything else the projection.
    static void setRoute(int route);
    static int route();

    void setAssetStore(DocumentAssetStore *store) override;
    void doUpdate2DRepresentation() override;
    void applyTheme() override;

    const ClassifiedPart &part() const { return m_part; }
    bool isDeferred() const { return m_deferredBuild; }

private:
    void buildHiddenLineArt(SceneObject3D *object);
    void buildProjectedGeometryFromCache();

    ClassifiedPart m_part;
    bool m_deferredBuild = false;
};

} // namespace VRO
