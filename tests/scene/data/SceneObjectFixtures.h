/*
 * Provides a box with predictable bounds, a composite the factory can build, a test fixture with a
 * fresh document, and comparison helpers with tolerances. SetUp registers the types and creates
 * the document; tests then fill it with add() and groupOf() and wrap undoable edits in
 * inTransaction(). The document owns what add() creates, so the raw pointers handed out are for
 * use only while it holds those objects. The helpers at the end report differences through
 * non-fatal EXPECT checks, so a test goes on after a mismatch.
 */
#pragma once

// Small scene objects and a document fixture shared by the scene object
// suites.
#include "scene/data/document/CompositeObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace VRO::testing {

// A 2D object whose world bounds are a fixed rectangle moved by its location.
class TestBox : public SceneObject2D
{
public:
    // Must match the name registered with the factory in registerTestTypes.
    QString typeName() const override { return QStringLiteral("TestBox"); }
    QRectF worldBounds() const override
    {
        // Only the world location is used; rotation and scale have no effect on the bounds. A size
        // of (0, 0, 4, 4) at x -20 gives (-20, 0, 4, 4).
        const Transform3D w = worldTransform();
        return QRectF(size.x() + w.location.x, size.y() + w.location.y, size.width(), size.height());
    }
    // A plain member rather than an attribute, so it does not appear in the attribute maps. Its x
    // and y are an offset from the location.
    QRectF size{0, 0, 10, 10};
};

// A composite that the factory can create.
class TestComposite : public CompositeObject
{
public:
    QString typeName() const override { return QStringLiteral("TestComposite"); }
};

// Runs again before each test of the fixture, so the same names are registered repeatedly within
// one process.
inline void registerTestTypes()
{
    DocumentObjectFactory::registerType(QStringLiteral("TestBox"), [] { return new TestBox; });
    DocumentObjectFactory::registerType(QStringLiteral("TestComposite"), [] { return new TestComposite; });
    registerDocumentTypes();
}

class SceneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes();
        // A new document for each test, so no objects or undo steps carry over.
        doc = std::make_unique<Document>();
    }

    template <typename T>
    T *add()
    {
        // Ownership passes to the document. The cast is unchecked and relies on addObject
        // returning the object it was given.
        return static_cast<T *>(doc->addObject(std::make_unique<T>()));
    }

    // Runs `change` inside one committed transaction.
    template <typename F>
    void inTransaction(F &&change)
    {
        doc->openTransaction(QStringLiteral("change"));
        // A failed ASSERT inside the callable leaves only the callable, so the commit below still
        // runs.
        change();
        doc->commitTransaction();
    }

    // A sheet's space (paper set up), made the active container.
    GeneralSceneDescription *activeSheet()
    {
        auto *paper = add<PaperProperties>();
        auto *sheet = add<GeneralSceneDescription>();
        sheet->paperSetupLink().setLink(paper);
        doc->setActiveContainer(sheet);
        return sheet;
    }

    GeneralSceneDescription *activeModelSpace()
    {
        // Differs from activeSheet only in having no paper setup linked.
        auto *space = add<GeneralSceneDescription>();
        doc->setActiveContainer(space);
        return space;
    }

    // Leaves the children's locations alone, so they are read as local to the new group. A child
    // that was in another group stays in that group's list; only its parent link is turned to this
    // one.
    SceneGroup *groupOf(std::initializer_list<SceneObject *> children)
    {
        auto *group = add<SceneGroup>();
        for (SceneObject *child : children) {
            // Both directions are needed: walks down use the child list, world placement uses the
            // parent link.
            group->childrenLink().addLink(child);
            child->parentGroupLink().setLink(group);
        }
        return group;
    }

    std::unique_ptr<Document> doc;
};

inline void expectVecNear(const glm::dvec3 &a, const glm::dvec3 &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotations are compared as plain numbers, so two angles a full turn apart count as different.
inline void expectTransformNear(const Transform3D &a, const Transform3D &b, double tolerance = 1e-9)
{
    expectVecNear(a.location, b.location, tolerance);
    expectVecNear(a.rotation, b.rotation, tolerance);
    expectVecNear(a.scale, b.scale, tolerance);
}

// Runs an edit that must be refused and checks that nothing changed or was announced.
inline void expectRefused(SceneObject2D &object, const std::function<bool()> &edit, const char *what)
{
    const QVariantMap before = object.attributesToVariantMap();
    int changes = 0;
    // The slot holds a reference to the local counter, so it has to be disconnected before this
    // function returns; the object lives on and may emit again.
    const auto connection = QObject::connect(&object, &DocumentObject::objectChanged, [&] { ++changes; });
    EXPECT_FALSE(edit()) << what;
    QObject::disconnect(connection);
    EXPECT_EQ(object.attributesToVariantMap(), before) << what;
    EXPECT_EQ(changes, 0) << what;
}

// Componentwise comparisons; a failure on one coordinate shows the other.
inline void expectPointNear(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance) << "at y " << a.y() << " vs " << b.y();
    EXPECT_NEAR(a.y(), b.y(), tolerance) << "at x " << a.x() << " vs " << b.x();
}

// Position and size are compared separately, so the right and bottom edges may differ by up to
// twice the tolerance.
inline void expectRectNear(const QRectF &a, const QRectF &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.left(), b.left(), tolerance);
    EXPECT_NEAR(a.top(), b.top(), tolerance);
    EXPECT_NEAR(a.width(), b.width(), tolerance);
    EXPECT_NEAR(a.height(), b.height(), tolerance);
}

} // namespace VRO::testing
