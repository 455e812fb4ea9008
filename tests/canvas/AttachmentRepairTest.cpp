/*
 * Checks how an armed repair turns a press on a sheet into a new attachment for a dimension end or
 * a tag. Each case builds its own Sheet, adds the object to repair, arms the repair with that
 * object's id and a kind, then calls repairAt with the document, the viewport and a sheet point.
 * The viewport's scope snapshot tells the repair what is shown, so it has to be filled before the
 * press. The undo stack names are read just before repairAt, so a difference afterwards comes from
 * the repair alone.
 */
#include "canvas/AttachmentRepair.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace VRO;

namespace {

// No canvas: a document with a 1:10 viewport at the sheet point (2000, 1500)
// over the model origin, whose last render showed a large and a small
// rectangle, both under the sheet point (2001, 1501).
struct Sheet
{
    Sheet()
    {
        registerDocumentTypes();
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(10.0);
        vp->setLocation({2000.0, 1500.0, 0.0});
        viewport = static_cast<Viewport *>(doc.addObject(std::move(vp)));
        // At scale 10 the sheet point (2001, 1501) lies 1 unit right and down of the viewport's
        // location, which is (10, 10) in the model. That is inside this rectangle, spanning -100
        // to 200 on both axes, and inside the small one, spanning 0 to 40.
        large = rect(QRectF(-100, -100, 300, 300));
        small = rect(QRectF(0, 0, 40, 40));
        Viewport::ScopeSnapshot snapshot;
        // The large record goes in first, so a pick that simply took the first match would return
        // the wrong object.
        for (RectangleObject *o : {large, small}) {
            Viewport::ScopeRecord r;
            r.objectId = o->id();
            // Distinct feature ids let a test tell which record the repair copied, apart from
            // which object it linked.
            r.featureId = o == small ? QStringLiteral("small") : QStringLiteral("large");
            snapshot.records.append(r);
        }
        viewport->setScopeSnapshot(snapshot);
    }

    RectangleObject *rect(const QRectF &r)
    {
        return Ops::drawRectangle(&doc, r.topLeft(), r.bottomRight());
    }

    // A missing attribute, or one that is not a string, gives a non-empty marker. An isEmpty()
    // check therefore passes only when the attribute exists and is blank.
    QString text(DocumentObject *o, const QString &name)
    {
        auto *a = dynamic_cast<AttributeString *>(o->attributeByName(name));
        return a ? a->value() : QStringLiteral("<missing>");
    }

    // The document owns the objects; the pointers below merely refer to them and must not be
    // followed once a case has removed their object.
    Document doc;
    Viewport *viewport = nullptr;
    RectangleObject *large = nullptr;
    RectangleObject *small = nullptr;
};

} // namespace

// Each kind writes its own attachment and only that one, as one step.
TEST(AttachmentRepair, WritesTheArmedAttachmentToTheSmallestShownObject)
{
    struct Case
    {
        const char *name;
        int kind;
        const char *prefix;
        const char *untouched;
    };
    const Case cases[] = {
        {"first end", AttachmentRepair::FirstEnd, "Endpoint1", "Endpoint2"},
        {"second end", AttachmentRepair::SecondEnd, "Endpoint2", "Endpoint1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        DocumentObject *dimension = t.doc.addObject(std::make_unique<DimensionLinearObject>());
        AttachmentRepair repair;
        repair.arm(dimension->id(), c.kind);
        // Counted after the dimension was added, so that adding it cannot pass for the repair's
        // step.
        const int steps = t.doc.undoStackNames().size();
        ASSERT_TRUE(repair.repairAt(&t.doc, t.viewport, QPointF(2001, 1501)));
        EXPECT_FALSE(repair.armed());
        // A finished repair falls back to the Tag kind, whichever end it was armed for.
        EXPECT_EQ(repair.kind(), AttachmentRepair::Tag);
        // Object id and feature id are two attributes, yet one undo has to take both back.
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + 1);
        const QString p = QString::fromLatin1(c.prefix);
        EXPECT_EQ(t.text(dimension, p + QStringLiteral("SourceObjectId")), t.small->id().toString());
        EXPECT_EQ(t.text(dimension, p + QStringLiteral("FeatureId")), QStringLiteral("small"));
        EXPECT_TRUE(t.text(dimension, QString::fromLatin1(c.untouched) + QStringLiteral("SourceObjectId")).isEmpty());
    }

    // A tag holds its target as an object link, not as the prefixed string attributes, so it is
    // checked apart from the table.
    Sheet t;
    auto *tag = static_cast<DataTagInstance *>(t.doc.addObject(std::make_unique<DataTagInstance>()));
    AttachmentRepair repair;
    repair.arm(tag->id(), AttachmentRepair::Tag);
    ASSERT_TRUE(repair.repairAt(&t.doc, t.viewport, QPointF(2001, 1501)));
    EXPECT_EQ(tag->targetLink().linkedObject(), t.small);
    EXPECT_TRUE(tag->attachmentValid());
}

// What cannot be repaired keeps the repair armed and the document unchanged.
TEST(AttachmentRepair, AMissKeepsItArmedAndChangesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(Sheet &)> setUp;
        QPointF at;
        bool noViewport = false;
        bool noDocument = false;
    };
    const Case cases[] = {
        {"nothing shown there", [](Sheet &) {}, QPointF(2100, 1600)},
        {"index stale", [](Sheet &t) { t.viewport->visibleIndexStale = true; }, QPointF(2001, 1501)},
        {"index never built", [](Sheet &t) { t.viewport->visibleIndexReady = false; }, QPointF(2001, 1501)},
        {"shown object gone",
         [](Sheet &t) { t.doc.removeObjects({t.small->id(), t.large->id()}); }, QPointF(2001, 1501)},
        {"no viewport", [](Sheet &) {}, QPointF(2001, 1501), true},
        {"no document", [](Sheet &) {}, QPointF(2001, 1501), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        auto *tag = static_cast<DataTagInstance *>(t.doc.addObject(std::make_unique<DataTagInstance>()));
        // Runs before the undo names are read, so a case that removes objects does not count its
        // own change as one made by the repair.
        c.setUp(t);
        AttachmentRepair repair;
        repair.arm(tag->id(), AttachmentRepair::Tag);
        const QStringList before = t.doc.undoStackNames();
        EXPECT_FALSE(repair.repairAt(c.noDocument ? nullptr : &t.doc, c.noViewport ? nullptr : t.viewport, c.at));
        EXPECT_EQ(repair.armedId(), tag->id());
        EXPECT_EQ(t.doc.undoStackNames(), before);
        EXPECT_EQ(tag->targetLink().linkedObject(), nullptr);
    }
}

// An armed object gone before the press is dropped from the repair, with no step.
TEST(AttachmentRepair, AGoneArmedObjectDisarmsWithoutAStep)
{
    Sheet t;
    DocumentObject *dimension = t.doc.addObject(std::make_unique<DimensionLinearObject>());
    // Copied while the dimension still exists, since the pointer is of no use after the removal.
    const UniqueId id = dimension->id();
    AttachmentRepair repair;
    repair.arm(id, AttachmentRepair::FirstEnd);
    t.doc.removeObjects({id});
    const QStringList before = t.doc.undoStackNames();
    // True although nothing was written: the press ended the repair, unlike a miss, which returns
    // false and leaves it armed.
    EXPECT_TRUE(repair.repairAt(&t.doc, t.viewport, QPointF(2001, 1501)));
    EXPECT_FALSE(repair.armed());
    EXPECT_EQ(t.doc.undoStackNames(), before);
}
