#pragma once

// Rigging scenes shared by the hoist, soft goods and stage deck suites and by
// the save/reopen suite: hosts, hoists with their plan symbols, drape runs.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SoftGoodsObject.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <cmath>

namespace VRO::testing {

// A plain equipment object standing in for a truss: rig targets are points in
// its local frame.
inline EquipmentObject *addHost(Document &doc, const glm::dvec3 &location)
{
    auto *host = doc.addObject<EquipmentObject>();
    host->setLabel(QStringLiteral("Truss"));
    host->setLocation(location);
    return host;
}

// The drop target for the host's local point `local`.
inline RigDropTarget targetOn(const SceneObject *host, const glm::dvec3 &local = glm::dvec3(0.0))
{
    RigDropTarget target;
    target.targetId = host->id();
    target.localPoint = local;
    target.point = glm::dvec3(host->worldMatrix() * glm::dvec4(local, 1.0));
    return target;
}

inline RigDropTarget freeSpace(const glm::dvec3 &point)
{
    RigDropTarget target;
    target.point = point;
    return target;
}

// A hoist built the way the placement tools build one: the "Hoist" plan
// symbol with its schema, a mesh object, then the pair.
inline HoistObject *addHoist(Document &doc, const glm::dvec3 &body, double chainDrop)
{
    ObjectType *type = ensureEquipmentObjectType(&doc, QStringLiteral("Hoist"));
    auto *plan = doc.addObject<EquipmentObject>(nullptr, type);
    plan->applySchemaFromType(type);
    plan->setLabel(QStringLiteral("Hoist"));
    plan->setSchemaFloat(QStringLiteral("chainDrop"), chainDrop);
    plan->setSchemaFloat(QStringLiteral("chainLength"), chainDrop);
    plan->setSchemaFloat(QStringLiteral("insertHeight"), body.z);
    auto *mesh = doc.addObject<SceneObject3D>();
    auto *hoist = doc.addObject<HoistObject>();
    hoist->setLabel(QStringLiteral("Hoist"));
    hoist->setLocation(body);
    hoist->setPair(plan, mesh);
    hoist->regenerateMesh();
    return hoist;
}

// A drape run from world plan point a to b at elevation z, with its children.
inline SoftGoodsObject *addRun(Document &doc, const QPointF &a, const QPointF &b, double z = 0.0)
{
    auto *run = doc.addObject<SoftGoodsObject>();
    run->setLocation(glm::dvec3((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, z));
    run->setRotation(glm::dvec3(0.0, 0.0, std::atan2(b.y() - a.y(), b.x() - a.x())));
    run->setGoodsWidth(std::hypot(b.x() - a.x(), b.y() - a.y()));
    run->buildChildren(&doc);
    return run;
}

inline std::size_t connectionCount(const Document &doc)
{
    std::size_t count = 0;
    for (const auto &object : doc.objects())
        count += qobject_cast<const Connection *>(object.get()) ? 1 : 0;
    return count;
}

inline void expectNear(const glm::dvec3 &a, const glm::dvec3 &b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void expectNear(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

inline bool allFinite(const std::vector<glm::dvec3> &points)
{
    for (const glm::dvec3 &p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    return true;
}

// Runs `change` as one committed, undoable step.
template <typename F>
void inTransaction(Document &doc, F &&change)
{
    doc.openTransaction(QStringLiteral("change"));
    change();
    doc.commitTransaction();
}

} // namespace VRO::testing
