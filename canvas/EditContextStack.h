#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QTransform>

#include <memory>

namespace VRO {

class Actor;
class Asset;
class SceneGroup;

// One level of editing inside a container: a group in place, or an asset
// through one of its placements.
struct EditContext
{
    enum Kind : qint32 { Asset = 0, Group = 1 };
    qint32 kind = Group;
    VRO::Asset *asset = nullptr;
    Actor *actor = nullptr;
    SceneGroup *group = nullptr;
    UniqueId containerId = UniqueId::createNull();
    UniqueId actorId = UniqueId::createNull();
    QTransform transform;
    QList<UniqueId> childProviderIds;
    QList<QMetaObject::Connection> connections;
};

// The containers a canvas is inside, outermost first, and the ids the
// innermost one lets a pick or an edit reach.
class EditContextStack
{
public:
    // The canvas's editStack and editScopeIds fields refer to these.
    QList<EditContext> &contexts() { return levels; }
    std::unique_ptr<QSet<UniqueId>> &scopeIds() { return scope; }

    // The level that edits the container `id`, or a placement `id` of an
    // asset; -1 when none does.
    qsizetype levelOf(const UniqueId &id) const;
    // The innermost level's reach: a group's members, deeply, or the
    // children an asset edit made; none outside any edit.
    void computeScope();
    bool outsideScope(const UniqueId &id) const;
    SceneGroup *editedGroup() const;
    VRO::Asset *editedAsset() const;

private:
    QList<EditContext> levels;
    std::unique_ptr<QSet<UniqueId>> scope;
};

} // namespace VRO
