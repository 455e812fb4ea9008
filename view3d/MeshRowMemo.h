#pragma once

#include "scene/data/document/Transform3D.h"
#include "scene/data/document/UniqueId.h"
#include "view3d/MeshModelList.h"
#include "view3d/Viewport3DInternal.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>

#include <glm/mat4x4.hpp>

#include <array>
#include <utility>
#include <vector>

namespace VRO {

class SceneObject;

// One object's model row and what goes with it, as one rebuild made it.
struct MeshRowMade
{
    // False when no row shows the object (its model is not converted, or
    // the part is missing from the conversion).
    bool made = false;
    MeshModelListRow row;
    bool mesh = false;
    bool fileBoxed = false;
    bool hasBox = false;
    std::array<float, 6> box{};
    bool hasPick = false;
    glm::dvec3 pickMin{0.0}, pickMax{0.0}, pickCenter{0.0};
};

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

    // Where the last full rebuild put each object's share of the scene, so
    // that an edit of a few objects can redo only their shares in place
    // instead of walking the whole drawing again.
    struct Base
    {
        bool valid = false;
        // The model rows before rows of one part mesh went to instance tables.
        std::vector<MeshModelListRow> rows;
        QHash<UniqueId, int> rowAt, boxAt, pickAt, procPickAt;
        // The carriers shown and the model each showed.
        QHash<UniqueId, v3d_detail::ModelSource> shownModels;
        // Meshes of the document's own baked as items, and model items baked
        // as hidden-line art.
        QSet<UniqueId> standalone, lineArt;
        // Equipment whose record colours a truss's braces.
        QSet<UniqueId> braceEquipment;
        // Which objects are placed in or grouped under which, made by the
        // first edit after a full rebuild and kept by the edits after it
        // (only an announced object's own links can have changed).
        bool linksValid = false;
        QMultiHash<UniqueId, UniqueId> childrenOf;
        QHash<UniqueId, std::array<UniqueId, 2>> parentsOf;
        // The records' bounds lead the scene's bounds; the models' follow.
        size_t recordBounds = 0;
        int renderMode = -1;
        bool categoryFade = false;
        // The category filters' modes and the active items they compare with.
        std::array<quintptr, 7> filters{};
        void clear() { *this = Base(); }
    };
    Base base;
};

} // namespace VRO
