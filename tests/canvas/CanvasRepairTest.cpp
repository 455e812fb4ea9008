/*
 * Checks how a click on a sheet links a tag or a dimension end to an object that a viewport shows.
 * The fixture gives the viewport a snapshot naming two overlapping rectangles. A test then arms
 * the canvas's attachment repair with an object id and a kind, clicks a sheet point, and reads
 * back the armed state, the undo stack and the object's attributes. Arming has to come before the
 * click, which acts on whatever is armed at that moment. A hit writes the link as one undo step; a
 * miss changes nothing and leaves the repair armed.
 */
#include "CanvasTestSupport.h"

#include "canvas/AttachmentRepair.h"
#include "canvas/CanvasParts.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace VRO;
using VRO::test::processEvents;
using VRO::test::SheetCanvasDoc;

namespace {

// A viewport at 1:10 centred on the sheet point (2000, 1500) over the model
// origin; its last render showed a small and a large rectangle, both under
// the sheet point (2001, 1501) (the model point (10, 10)).
struct Repair : SheetCanvasDoc
{
    Repair()
    {
        sheet->camera.center = QPointF(2000, 1500);
        sheet->camera.zoom = 1.0;
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        // An offset from the viewport centre on the sheet is multiplied by this to reach the
        // model: (2001, 1501) is 1 off each way, hence (10, 10), while (2050, 1500) gives (500,
        // 0), outside both rectangles.
        vp->setSourceScale(10.0);
        vp->setLocation({2000.0, 1500.0, 0.0});
        viewport = add(std::move(vp), sheetSpace);
        large = rect(QRectF(-100, -100, 300, 300));
        small = rect(QRectF(0, 0, 40, 40));
        processEvents();
        Viewport::ScopeSnapshot snapshot;
        // The large rectangle is recorded first, so a pick that took the first record under the
        // point would yield feature-2 and fail. The small one is feature-1 at index 1.
        for (const DocumentObject *o : {static_cast<DocumentObject *>(large), static_cast<DocumentObject *>(small)}) {
            Viewport::ScopeRecord r;
            r.objectId = o->id();
            r.instanceId = UniqueId();
            r.featureId = QStringLiteral("feature-%1").arg(o == small ? 1 : 2);
            snapshot.records.append(r);
        }
        viewport->setScopeSnapshot(snapshot);
        smallRecord = snapshot.records.at(1);
    }

    // The click lands on a whole pixel. Any rounding would be multiplied by the viewport's scale
    // of 10, so the checks to 1e-9 need sheet points that fall on a pixel exactly.
    void press(const QPointF &paper)
    {
        QTest::mouseClick(sheet.get(), Qt::LeftButton, Qt::NoModifier, sheet->camera.worldToScreen(paper).toPoint());
    }

    template <typename T>
    T *attr(DocumentObject *o, const char *name)
    {
        return dynamic_cast<T *>(o->attributeByName(QLatin1String(name)));
    }

    Viewport *viewport = nullptr;
    RectangleObject *large = nullptr;
    RectangleObject *small = nullptr;
    Viewport::ScopeRecord smallRecord;
};

} // namespace

TEST(CanvasRepair, APressReattachesTheArmedObjectToTheSmallestShownObject)
{
    struct Case
    {
        const char *name;
        std::function<DocumentObject *(Repair &)> make;
        // 0 arms a tag; 1 and 2 pick the first and second end of a dimension.
        int kind;
        const char *label;
        // Put before each attribute name, so a dimension keeps its two ends apart: "Endpoint2" and
        // "FeatureId" make "Endpoint2FeatureId", while a tag uses the bare name.
        const char *prefix;
    };
    const Case cases[] = {
        {"placed data tag", [](Repair &t) { return t.add(std::make_unique<DataTagInstance>(), t.sheetSpace); }, 0,
         "Repair Data Tag Attachment", ""},
        {"legacy data tag", [](Repair &t) { return t.add(std::make_unique<DataTag>(), t.sheetSpace); }, 0,
         "Repair Data Tag Attachment", ""},
        {"dimension, first end",
         [](Repair &t) { return t.add(std::make_unique<DimensionLinearObject>(), t.sheetSpace); }, 1,
         "Repair Dimension Attachment", "Endpoint1"},
        {"dimension, second end",
         [](Repair &t) { return t.add(std::make_unique<DimensionLinearObject>(), t.sheetSpace); }, 2,
         "Repair Dimension Attachment", "Endpoint2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Repair t;
        DocumentObject *armed = c.make(t);
        processEvents();
        t.sheet->owners().attachmentRepair.arm(armed->id(), c.kind);
        // Counted after the object was added and armed, so the one extra step found below comes
        // from the press alone.
        const int steps = t.doc.undoStackNames().size();
        t.press(QPointF(2001, 1501));
        EXPECT_TRUE(t.sheet->owners().attachmentRepair.armedId().isNull());
        // Tags are armed with 0 as well, so it is the null id above that tells a finished repair
        // from an armed tag.
        EXPECT_EQ(t.sheet->owners().attachmentRepair.kind(), 0);
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + 1);
        EXPECT_EQ(t.doc.undoText(), QString::fromLatin1(c.label));
        const QString p = QString::fromLatin1(c.prefix);
        auto *link = dynamic_cast<AttributeLink *>(armed->attributeByName(p + QStringLiteral("Viewport")));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->linkedObject(), t.viewport);
        auto text = [&](const char *name) {
            return dynamic_cast<AttributeString *>(armed->attributeByName(p + QLatin1String(name)))->value();
        };
        EXPECT_EQ(text("SourceObjectId"), t.small->id().toString());
        EXPECT_EQ(text("SourceInstanceId"), t.smallRecord.instanceId.toString());
        EXPECT_EQ(text("FeatureId"), QStringLiteral("feature-1"));
        // The flag's name differs by more than the prefix: "AttachmentValid" on a tag,
        // "Endpoint1Valid" on a dimension's first end.
        const char *validName = c.kind == 0 ? "AttachmentValid" : "Valid";
        EXPECT_TRUE(dynamic_cast<AttributeBool *>(armed->attributeByName(p + QLatin1String(validName)))->value());
        // The repaired end names an object the viewport shows, so the next
        // recompute confirms it rather than undoing the repair.
        armed->recompute();
        EXPECT_TRUE(dynamic_cast<AttributeBool *>(armed->attributeByName(p + QLatin1String(validName)))->value());
        if (auto *tag = qobject_cast<DataTagInstance *>(armed)) {
            EXPECT_EQ(tag->targetLink().linkedObject(), t.small);
            EXPECT_NEAR(tag->attachLocal().x, 10.0, 1e-9);
            EXPECT_NEAR(tag->attachLocal().y, 10.0, 1e-9);
        } else {
            // Objects other than a DataTagInstance hold the attached model point in a vector
            // attribute, for example "Endpoint1SourceCoordinate".
            auto *at = dynamic_cast<AttributeVector *>(
                armed->attributeByName(p + QStringLiteral("SourceCoordinate")));
            ASSERT_TRUE(at);
            EXPECT_NEAR(at->value().x, 10.0, 1e-9);
            EXPECT_NEAR(at->value().y, 10.0, 1e-9);
        }
        if (auto *legacy = qobject_cast<DataTag *>(armed)) {
            auto *target = dynamic_cast<AttributeLink *>(legacy->attributeByName(QStringLiteral("TargetObject")));
            EXPECT_EQ(target->linkedObject(), t.small);
        }
    }
}

TEST(CanvasRepair, APressWithoutACandidateKeepsTheRepairArmed)
{
    struct Case
    {
        const char *name;
        QPointF at;
        // Marks the viewport's index as out of date. That case presses the very point that
        // succeeds in the test above, so the flag alone makes it fail.
        bool stale;
    };
    const Case cases[] = {
        {"outside every shown object", {2050, 1500}, false},
        {"away from the viewport", {100, 100}, false},
        {"an index that is out of date", {2001, 1501}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Repair t;
        auto *tag = t.add(std::make_unique<DataTagInstance>(), t.sheetSpace);
        processEvents();
        t.sheet->owners().attachmentRepair.arm(tag->id(), AttachmentRepair::Tag);
        // The flag is set after the queued events have run and right before the press, so nothing
        // in between can refresh the index.
        t.viewport->visibleIndexStale = c.stale;
        const QStringList before = t.doc.undoStackNames();
        t.press(c.at);
        EXPECT_EQ(t.sheet->owners().attachmentRepair.armedId(), tag->id());
        // The whole list of names is compared, so a step that replaced another would show even
        // though the count stayed the same.
        EXPECT_EQ(t.doc.undoStackNames(), before);
        EXPECT_EQ(tag->targetLink().linkedObject(), nullptr);
        // The press was used up: nothing got selected.
        EXPECT_TRUE(t.sheet->selection.isEmpty());
    }
}
