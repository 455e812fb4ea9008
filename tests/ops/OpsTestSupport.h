#pragma once

// A document with every type registered, and the check each operation case
// ends with: what it did is exactly one undo step under its label (or none),
// undo brings the document back and redo brings the result back.
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"

#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include <glm/vec3.hpp>

#include <map>
#include <string>

namespace VRO::testing {

// Every object's attributes, by id: equal snapshots mean equal documents.
using DocumentSnapshot = std::map<QString, QVariantMap>;

inline std::string variantText(const QVariant &value)
{
    if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
        std::string out = "(";
        for (const QVariant &item : value.toList())
            out += variantText(item) + " ";
        return out + ")";
    }
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17).toStdString();
    return value.toString().toStdString();
}

// The first difference between two snapshots, for failure messages.
inline std::string firstDifference(const DocumentSnapshot &a, const DocumentSnapshot &b)
{
    if (a.size() != b.size())
        return "object count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (const auto &[id, attributes] : a) {
        const auto it = b.find(id);
        if (it == b.end())
            return "object " + id.toStdString() + " missing";
        for (auto at = attributes.cbegin(); at != attributes.cend(); ++at) {
            if (it->second.value(at.key()) != at.value())
                return id.toStdString() + " " + at.key().toStdString() + ": " + variantText(at.value()) + " vs "
                       + variantText(it->second.value(at.key()));
        }
        if (attributes.size() != it->second.size())
            return id.toStdString() + " attribute count differs";
    }
    return "none";
}

inline DocumentSnapshot snapshotOf(const Document &doc)
{
    DocumentSnapshot out;
    for (const auto &object : doc.objects()) {
        QVariantMap attributes = object->attributesToVariantMap();
        // A time stamp of the last edit, not document content.
        attributes.remove(QStringLiteral("ModifiedAt"));
        attributes.insert(QStringLiteral("@type"), object->typeName());
        out.emplace(object->id().toString(), attributes);
    }
    return out;
}

class OpsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    // Runs the operation with no transaction open. With a label, it must
    // leave exactly one undo step so named, which undo and redo replay;
    // without, it must leave the document and its undo history untouched.
    template <typename F>
    void expectStep(const char *label, F &&operation)
    {
        ASSERT_FALSE(doc.hasActiveTransaction());
        const DocumentSnapshot before = snapshotOf(doc);
        const QStringList stackBefore = doc.undoStackNames();
        operation();
        EXPECT_FALSE(doc.hasActiveTransaction());
        const DocumentSnapshot after = snapshotOf(doc);
        if (!label) {
            EXPECT_EQ(doc.undoStackNames(), stackBefore);
            EXPECT_TRUE(after == before) << "a refused call changed the document";
            return;
        }
        QStringList expected = stackBefore;
        expected.append(QString::fromUtf8(label));
        ASSERT_EQ(doc.undoStackNames(), expected);
        doc.undo();
        const DocumentSnapshot undone = snapshotOf(doc);
        EXPECT_TRUE(undone == before) << "undo of " << label << " left changes behind: "
                                      << firstDifference(before, undone);
        doc.redo();
        const DocumentSnapshot redone = snapshotOf(doc);
        EXPECT_TRUE(redone == after) << "redo of " << label << " differs from the result: "
                                     << firstDifference(after, redone);
    }

    // Sets up objects as one committed step, so that tests start clean.
    template <typename F>
    void setUpStep(F &&change)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        change();
        doc.commitTransaction();
    }

    // Undo and redo recreate objects, so tests hold ids and look them up.
    template <typename T>
    T *byId(const UniqueId &id)
    {
        return qobject_cast<T *>(doc.objectById(id));
    }

    Document doc;
};

// A graphic data tag style whose graphic is a 40 x 20 rectangle centred on
// its origin; inside the caller's transaction.
inline Asset *addFramedTagStyle(Document *doc, const glm::dvec3 &offset = {0, -60, 0},
                                const QString &appliesTo = QString())
{
    auto *style = doc->addObject<Asset>();
    style->setDataTagStyle(true);
    style->setDataTagStyleFormat(1);
    style->setTagDefaultOffset(offset);
    style->setTagAppliesTo(appliesTo);
    auto *frame = Ops::drawRectangle(doc, {-20, -10}, {20, 10});
    frame->parentAssetLink().setLink(style);
    style->childObjects().addLink(frame);
    return style;
}

// A fixture with the equipment schema (so it has its "position" link).
inline LightingDevice *makeFixture(Document *doc, const glm::dvec3 &at = {0, 0, 0})
{
    auto *device = doc->addObject<LightingDevice>();
    device->applySchemaFromType(ensureEquipmentObjectType(doc, QStringLiteral("Lighting Device")));
    device->setLocation(at);
    return device;
}

// The snap at fraction t along the member's first bottom chord.
inline ChordSnap snapOn(const RigMemberObject *member, double t)
{
    const std::optional<ChordSnap> snap = chordSnapAt(member, t, RigMemberObject::Bottom, -1);
    EXPECT_TRUE(snap.has_value());
    return snap.value_or(ChordSnap{});
}

inline std::vector<Connection *> connectionsOfType(const Document &doc, const QString &type)
{
    std::vector<Connection *> out;
    for (const auto &object : doc.objects()) {
        auto *connection = qobject_cast<Connection *>(object.get());
        if (connection && connection->connectionType() == type)
            out.push_back(connection);
    }
    return out;
}

inline glm::dvec3 worldLocation(const SceneObject *object)
{
    return glm::dvec3(object->worldMatrix()[3]);
}

inline void expectVec(const glm::dvec3 &actual, const glm::dvec3 &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace VRO::testing
