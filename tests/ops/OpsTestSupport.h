#pragma once

// A document with every type registered, and the check each operation case
// ends with: what it did is exactly one undo step under its label (or none),
// undo brings the document back and redo brings the result back.
#include "scene/data/Document.h"
#include "scene/data/DocumentTypeRegistration.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include <glm/vec3.hpp>

#include <map>

namespace VRO::testing {

// Every object's attributes, by id: equal snapshots mean equal documents.
using DocumentSnapshot = std::map<QString, QVariantMap>;

inline DocumentSnapshot snapshotOf(const Document &doc)
{
    DocumentSnapshot out;
    for (const auto &object : doc.objects()) {
        QVariantMap attributes = object->attributesToVariantMap();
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
        EXPECT_TRUE(snapshotOf(doc) == before) << "undo of " << label << " left changes behind";
        doc.redo();
        EXPECT_TRUE(snapshotOf(doc) == after) << "redo of " << label << " differs from the result";
    }

    // Sets up objects as one committed step, so that tests start clean.
    template <typename F>
    void setUpStep(F &&change)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        change();
        doc.commitTransaction();
    }

    Document doc;
};

inline void expectVec(const glm::dvec3 &actual, const glm::dvec3 &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace VRO::testing
