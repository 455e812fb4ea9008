/*
 * Checks how ghost previews pick render records and what they draw from them. The first tests
 * build scene objects, add matching records to a renderer and ask which records a group or a list
 * of targets resolves to, and in what order. Membership comes from an object's id or from a
 * record's owner id, so the tests vary both. The last test needs no scene: it fills single records
 * by hand and checks the fill and line inks derived from them.
 */
#include "tools/GhostPreview.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"

#include "tests/tools/ToolTestSupport.h"

#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

class GhostPreviewTest : public ToolTestBase
{
protected:
    // A null owner leaves the record to stand for the object with the same id. With an owner set,
    // the record's own id need not belong to any object, and it is found through the owner
    // instead. The order of calls matters, since creation order decides between records with equal
    // z.
    Renderable2D *record(const UniqueId &id, double z, const UniqueId &owner = UniqueId::createNull())
    {
        Renderable2D *r = renderer.renderable(id, true);
        r->z = z;
        r->hitOwnerId = owner;
        return r;
    }

    // Keeps only the record pointers, so a whole sequence can be compared at once.
    QList<const Renderable2D *> order(const QList<GhostPreviewRecord> &records)
    {
        QList<const Renderable2D *> out;
        for (const GhostPreviewRecord &r : records)
            out << r.renderable;
        return out;
    }

    Scene2DRenderer renderer;
};

} // namespace

TEST_F(GhostPreviewTest, GroupRecordsListedOnceByZThenCreation)
{
    RectangleObject *a = rect({0, 0, 0});
    RectangleObject *b = rect({0, 0, 0});
    RectangleObject *c = rect({0, 0, 0});
    SceneGroup *inner = groupOf({0, 0, 0}, {b, c});
    SceneGroup *outer = groupOf({0, 0, 0}, {a, inner});
    Renderable2D *ra = record(a->id(), 5);
    Renderable2D *rb = record(b->id(), 3);
    Renderable2D *rc = record(c->id(), 5); // created after ra, same z
    const UniqueId extra = UniqueId();
    Renderable2D *rx = record(extra, 1, c->id()); // owned by c
    // At z 0 this record would come first in the result if unrelated records were let in.
    record(UniqueId(), 0);               // someone else's
    const QList<GhostPreviewRecord> got = resolveGhostPreviewRecords(renderer, outer);
    // By z this gives rx (1), rb (3), then ra and rc (both 5), where ra goes first as the earlier
    // one. The groups have no records of their own, and c is reached through the inner group.
    EXPECT_EQ(order(got), (QList<const Renderable2D *>{rx, rb, ra, rc}));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got.first().object, c) << "an extra record is drawn for its owner";

    // A record reachable both as its own and through an owner: once.
    rb->hitOwnerId = a->id();
    EXPECT_EQ(resolveGhostPreviewRecords(renderer, outer).size(), 4);
}

TEST_F(GhostPreviewTest, TargetsClaimTheirDescendantsLastOneWins)
{
    RectangleObject *child = rect({0, 0, 0});
    RectangleObject *other = rect({0, 0, 0});
    RectangleObject *bare = rect({0, 0, 0});
    SceneGroup *group = groupOf({0, 0, 0}, {child});
    Renderable2D *rg = record(group->id(), 0);
    Renderable2D *rc = record(child->id(), 1);
    // The object other gets no record under its own id, only this one that names it as owner. The
    // object bare gets none at all.
    record(UniqueId(), 2, other->id());
    struct Case
    {
        const char *name;
        QList<DocumentObject *> targets;
        QHash<UniqueId, int> counts;
    };
    // A later target takes records from an earlier one. With group then child, group first claims
    // rg and rc, then child takes rc, leaving one each. With child then group, group ends up with
    // both and child has no entry left. The null target in the first case is skipped, and bare
    // gives no entry either.
    const Case cases[] = {
        {"group then child", {group, child, nullptr}, {{group->id(), 1}, {child->id(), 1}}},
        {"child then group", {child, group}, {{group->id(), 2}}},
        {"an object with only an extra record", {other, bare}, {{other->id(), 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = resolveGhostPreviewRecordsForTargets(renderer, c.targets);
        QHash<UniqueId, int> counts;
        for (auto it = got.cbegin(); it != got.cend(); ++it)
            counts.insert(it.key(), int(it->size()));
        // Comparing whole hashes also fails on an extra key, so a target left with an empty list
        // would be noticed.
        EXPECT_EQ(counts, c.counts);
    }
    EXPECT_EQ(order(resolveGhostPreviewRecordsForTargets(renderer, {child, group}).value(group->id())),
              (QList<const Renderable2D *>{rg, rc}));
}

TEST_F(GhostPreviewTest, InkFollowsFillStrokeAndProjection)
{
    QPainterPath square;
    square.addRect(0, 0, 10, 10);
    struct Case
    {
        const char *name;
        int fillKind;
        bool stroke;
        int segments;      // projected segments, the second with an invalid colour
        QList<bool> fills; // isFill of each ink, in order
    };
    // A texture fill gives no fill ink, only the stroke. A projection replaces both the fill and
    // the stroke of the record: of its three segments the second has an invalid colour and is left
    // out, so two line inks remain.
    const Case cases[] = {
        {"solid fill and stroke", Renderable2D::FillSolid, true, 0, {true, false}},
        {"texture and stroke", Renderable2D::FillTexture, true, 0, {false}},
        {"solid fill alone", Renderable2D::FillSolid, false, 0, {true}},
        {"nothing", Renderable2D::FillNone, false, 0, {}},
        {"projection", Renderable2D::FillSolid, true, 3, {false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renderable2D r{UniqueId()};
        r.worldPath = square;
        r.fillKind = c.fillKind;
        r.fillColor = Qt::red;
        r.fillOpacity = 0.4;
        r.hasStroke = c.stroke;
        r.strokeColor = Qt::blue;
        r.strokeWidthPx = 2.5;
        r.strokeDash = Renderable2D::DashDot;
        if (c.segments > 0) {
            auto projected = std::make_shared<Renderable2D::ProjectedGeometry>();
            for (int i = 0; i < c.segments; ++i) {
                Renderable2D::ProjectedGeometry::Segment s;
                s.x1 = float(i + 1);
                // The first segment gets width 0 and still has to give an ink; only the invalid
                // colour drops one.
                s.width = float(i);
                s.color = i == 1 ? QColor() : QColor(Qt::green);
                projected->segments.append(s);
            }
            r.projected = projected;
        }
        const QList<GhostPreviewInk> inks = ghostPreviewInk(r);
        QList<bool> fills;
        for (const GhostPreviewInk &ink : inks)
            fills << ink.isFill;
        EXPECT_EQ(fills, c.fills);
        for (const GhostPreviewInk &ink : inks) {
            // Three sources are told apart here. A fill takes the fill colour and opacity and has
            // no width. A plain stroke takes the record's colour, width and dash. A projected line
            // takes its segment's colour and has line style 0, even though the record asks for
            // DashDot.
            if (ink.isFill) {
                EXPECT_EQ(ink.color, QColor(Qt::red));
                EXPECT_EQ(ink.opacity, 0.4);
                EXPECT_EQ(ink.width, 0.0);
            } else if (c.segments == 0) {
                EXPECT_EQ(ink.color, QColor(Qt::blue));
                EXPECT_EQ(ink.width, 2.5);
                EXPECT_EQ(ink.lineStyle, int(Renderable2D::DashDot));
            } else {
                EXPECT_EQ(ink.color, QColor(Qt::green));
                EXPECT_EQ(ink.lineStyle, 0);
            }
        }
    }
}
