#pragma once

// What the scene description cannot say about this program's own rig: the
// sizes, weights and load data of its trusses, hoists and stage decks and
// which object hangs on which, by the UUIDs the scene gives them. It travels
// as an archive entry of its own beside the scene description, which other
// readers pass over, so its own files read back as the rig they were.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <glm/vec3.hpp>

namespace VRO {

class MvrArchiveReader;
struct MvrScene;

struct MvrRigObject
{
    enum Kind : int { Truss = 0, Hoist = 1, Deck = 2 };

    struct Value
    {
        QString key;
        // A double, a qlonglong, a bool or a QString.
        QVariant value;

        friend bool operator==(const Value &, const Value &) = default;
    };

    Kind kind = Truss;
    // The schema values of the object's plan half, in the document's units.
    QList<Value> values;

    friend bool operator==(const MvrRigObject &, const MvrRigObject &) = default;
};

// One hanging connection: `object` hangs at its own point `from` on `host`,
// at the host's point `to` (document units, each in its own frame).
struct MvrRigHang
{
    QString object;
    QString host;
    glm::dvec3 from{0.0};
    glm::dvec3 to{0.0};

    friend bool operator==(const MvrRigHang &, const MvrRigHang &) = default;
};

struct MvrRigData
{
    // The archive entry; no model or fixture type the exporter writes ends so.
    static constexpr char kEntryName[] = "QuilletRig.xml";
    static constexpr int kMaxObjects = 200000;
    static constexpr int kMaxHangs = 200000;
    static constexpr int kMaxValues = 256;
    static constexpr int kMaxKeyLength = 128;
    static constexpr int kMaxTextLength = 4096;
    // Larger numbers, and points farther out, are no size a rig has.
    static constexpr double kMaxMagnitude = 1e12;

    // By normalised UUID.
    QHash<QString, MvrRigObject> objects;
    QList<MvrRigHang> hangs;

    bool isEmpty() const { return objects.isEmpty() && hangs.isEmpty(); }

    QByteArray toXml() const;
    // Entries that are damaged, repeated or past the bounds are left out and
    // counted in `rejected` (when given); text that is no such document at
    // all gives empty data and counts 1.
    static MvrRigData fromXml(const QByteArray &xml, int *rejected = nullptr);
    // The rig entry of an archive whose scene this program wrote; empty for
    // any other writer's, whose objects the entry may no longer describe.
    static MvrRigData read(const MvrArchiveReader &archive, const MvrScene &scene, int *rejected = nullptr);

    friend bool operator==(const MvrRigData &, const MvrRigData &) = default;
};

} // namespace VRO
