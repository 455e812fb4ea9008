#pragma once

// MVR's matrix and number text forms, and the conversions between MVR
// placements (mm, MVR axes) and document placements (scene units, plan Y
// opposite to MVR's Y).

#include "exchange/mvr/MvrScene.h"
#include "scene/data/document/Transform3D.h"

#include <glm/mat4x4.hpp>

#include <QString>
#include <QStringView>

namespace VRO {

class MvrMat
{
public:
    // 12 significant digits, "0" for non-finite or |v| < 1e-12, '.' always.
    static QString formatNumber(double value);
    // "{u.x,u.y,u.z}{v.x,v.y,v.z}{w.x,w.y,w.z}{o.x,o.y,o.z}"
    static QString format(const MvrMatrix &matrix);
    // On failure out is the identity and the result false.
    static bool parse(QStringView text, MvrMatrix &out);
    static MvrMatrix identity() { return {}; }
    static bool isIdentity(const MvrMatrix &matrix, double tolerance);
    // Whether the axes (not the offset) differ from the identity.
    static bool hasNonTranslation(const MvrMatrix &matrix, double tolerance);
    static bool isMirrored(const MvrMatrix &matrix);
    // b first, then a.
    static MvrMatrix multiply(const MvrMatrix &a, const MvrMatrix &b);
    // The identity for a singular or non-finite matrix.
    static MvrMatrix inverse(const MvrMatrix &matrix);
    static glm::dmat4 toMat4d(const MvrMatrix &matrix);
    static MvrMatrix fromMat4d(const glm::dmat4 &matrix);
    static glm::dmat4 mvrToDocMat(const MvrMatrix &matrix);
    static MvrMatrix docMatToMvr(const glm::dmat4 &matrix);
    static Transform3D mvrToDocTransform(const MvrMatrix &matrix);
};

} // namespace VRO
