#pragma once

#include "scene/data/document/Transform3D.h"
#include "scene/data/document/UniqueId.h"
#include "view3d/MeshModelList.h"
#include "view3d/Viewport3DInternal.h"

#include <QHash>
#include <QPointF>
#include <QString>

#include <glm/mat4x4.hpp>

#include <array>
#include <utility>
#include <vector>

namespace VRO {

class SceneObject;

// What the model rows of the last rebuild were made from, per object: a row
// whose inputs all read the same again is taken as it was instead of being
// made anew, so a move of one object of many remakes only its own rows.
struct MeshRowMemo
{
    struct Entry
    {
        // The placement the row was made from: the local transform of an
        // object placed on its own, the world matrix of one placed in
        // another (which follows every placement above it).
        bool placedInParent = false;
        Transform3D local;
        glm::dmat4 world{1.0};
        glm::dvec3 pivot{0.0};
        bool mesh = false;
        QString assetId, format, partKey, assetUrl;
        QPointF origin;
        MeshModelListRow row;
        std::array<float, 6> bakedBox{};
        bool hasPick = false;
        glm::dvec3 pickMin{0.0}, pickMax{0.0}, pickCenter{0.0};
        bool seen = false;
    };
    QHash<UniqueId, Entry> rows;
    // The carriers shown, walked once per rebuild for the rows and the
    // hidden-line bake alike.
    std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> shown;
    bool shownValid = false;
    // Rows made anew rather than kept since the view was made, for tests
    // and benches of what an update touched.
    qint64 composed = 0;
};

} // namespace VRO
