/*
 * Checks how text records get their pictures and how the quads that show them are handed on. A
 * Plan lends the drain its renderer, its document and a list for the painted ids, and a record's
 * raster callback fills in its picture. paint() works within a time budget and returns whether
 * texts are left, while drain() carries on over later turns of the event loop until it signals
 * that it is done. The quads take a separate path: they are gathered from bake entries, their
 * pictures are put in a shared registry, and show() and clear() signal a change.
 */
#include "view3d/TextQuadDrain.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/drawing/LineObject.h"
#include "support/WaitUntil.h"
#include "view3d/TextQuads.h"
#include "view3d/Viewport3DBakeEntry.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTextDocument>

#include <functional>
#include <vector>

using namespace VRO;

namespace {

// A plan's records over a document, and what the drain told the bake.
struct Plan
{
    Document doc;
    Scene2DRenderer renderer;
    QList<UniqueId> painted;
    // Lets a case hide the document from the drain while text() can still add objects to it.
    bool withDocument = true;
    // Declared last because its callbacks reach the other members through this: they exist before
    // the drain does and are still there while it is destroyed.
    TextQuadDrain drain{TextQuadDrain::Source{[this] { return &renderer; },
                                              [this] { return withDocument ? &doc : nullptr; },
                                              [this](const UniqueId &id) { painted.append(id); }}};

    // A record whose callback paints a picture (or none) when asked.
    Renderable2D *record(const UniqueId &id, bool paints)
    {
        Renderable2D *r = renderer.renderable(id, true);
        // Marks the record as waiting for a picture; together with the callback this makes it a
        // candidate for the drain.
        r->rasterPending = true;
        r->rasterCallback = [r, paints](double scale) {
            EXPECT_EQ(scale, 0.0) << "a text is painted at its base size";
            if (paints)
                r->textureImage = QImage(4, 4, QImage::Format_ARGB32);
        };
        return r;
    }
    UniqueId text() { return doc.addObject<TextObject>()->id(); }
};

TEST(TextQuadDrain, OnlyShownTextsStillWithoutAPictureArePainted)
{
    // Outlives the cases and their plans, because a record keeps just a pointer to it.
    QTextDocument rich;
    struct Case
    {
        const char *what;
        // Builds the record in the plan it is given and runs once per case, so no case sees
        // another's records.
        std::function<Renderable2D *(Plan &)> make;
        bool awaits;
    };
    const std::vector<Case> cases = {
        {"a text", [](Plan &p) { return p.record(p.text(), true); }, true},
        {"a record a text owns",
         [](Plan &p) {
             // The record's own id names no object, so the owner has to decide, and the owner is a
             // text.
             Renderable2D *r = p.record(UniqueId(), true);
             r->hitOwnerId = p.text();
             return r;
         },
         true},
        {"a line's record",
         [](Plan &p) { return p.record(p.doc.addObject<LineObject>()->id(), true); }, false},
        {"a line's record a text owns",
         [](Plan &p) {
             // Here the record's own id does name an object, a line, and that wins over the text
             // that owns it.
             Renderable2D *r = p.record(p.doc.addObject<LineObject>()->id(), true);
             r->hitOwnerId = p.text();
             return r;
         },
         false},
        {"a record of nothing", [](Plan &p) { return p.record(UniqueId(), true); }, false},
        {"painted already",
         [](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->textureImage = QImage(2, 2, QImage::Format_ARGB32);
             return r;
         },
         false},
        {"no picture asked for",
         [](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->rasterPending = false;
             return r;
         },
         false},
        {"no way to paint",
         [](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->rasterCallback = nullptr;
             return r;
         },
         false},
        {"rich text, drawn by the scene",
         [&rich](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->textDocument = &rich;
             return r;
         },
         false},
        {"hidden",
         [](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->visible = false;
             return r;
         },
         false},
        {"fully transparent",
         [](Plan &p) {
             Renderable2D *r = p.record(p.text(), true);
             r->opacity = 0.0;
             return r;
         },
         false},
        {"no document",
         [](Plan &p) {
             p.withDocument = false;
             return p.record(p.text(), true);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Plan p;
        Renderable2D *r = c.make(p);
        // Read before painting, since the row that is painted already has a picture although
        // nothing waits; the last check below needs to tell that from a new one.
        const bool hadPicture = !r->textureImage.isNull();
        EXPECT_EQ(TextQuadDrain::awaitsPicture(*r, p.withDocument ? &p.doc : nullptr), c.awaits);
        // False means that nothing is left to do, which holds both when the record was painted and
        // when it never waited.
        EXPECT_FALSE(p.drain.paint(1000));
        // The id reported is the record's own, even where a text owns it.
        EXPECT_EQ(p.painted, c.awaits ? QList<UniqueId>{r->id} : QList<UniqueId>{});
        EXPECT_EQ(!r->textureImage.isNull(), c.awaits || hadPicture);
    }
}

TEST(TextQuadDrain, ATextThatPaintsNothingIsNotAskedAgain)
{
    Plan p;
    Renderable2D *r = p.record(p.text(), false);
    EXPECT_FALSE(p.drain.paint(1000));
    EXPECT_EQ(p.painted.size(), 1);
    // The flag is cleared although no picture came of it. Otherwise the record would count as
    // waiting for good, and a drain would never come to its end.
    EXPECT_FALSE(r->rasterPending);
    EXPECT_FALSE(p.drain.paint(1000));
    EXPECT_EQ(p.painted.size(), 1);
}

TEST(TextQuadDrain, ADrainPaintsEveryWaitingTextOverTurnsAndSaysWhenItIsDone)
{
    Plan p;
    std::vector<Renderable2D *> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(p.record(p.text(), true));
    // Set up before the drain starts so that its signal can't be missed.
    QSignalSpy drained(&p.drain, &TextQuadDrain::drained);
    // Out of time at once: what is left goes on later turns.
    EXPECT_TRUE(p.drain.paint(-1));
    // A budget of -1 is spent before the first text, so nothing is painted and the true above says
    // that work remains.
    EXPECT_TRUE(p.painted.isEmpty());
    p.drain.drain(-1);
    // Nothing was finished within the call, so the rest waits for later turns. Those turns have to
    // get on with the work although the budget given here was already spent.
    EXPECT_TRUE(p.drain.draining());
    ASSERT_TRUE(test::waitUntil([&] { return drained.count() == 1; }));
    EXPECT_FALSE(p.drain.draining());
    EXPECT_EQ(p.painted.size(), 40);
    for (Renderable2D *r : texts)
        EXPECT_FALSE(r->textureImage.isNull());

    // Nothing waiting: nothing to drain, and paintAll has nothing to do.
    p.drain.drain(-1);
    // The spent budget makes no difference when nothing waits: no turn is left pending.
    EXPECT_FALSE(p.drain.draining());
    p.record(p.text(), true);
    p.drain.paintAll();
    // The 40 from the drain and the one just added, painted within the call without waiting for a
    // turn.
    EXPECT_EQ(p.painted.size(), 41);
}

TEST(TextQuadDrain, QuadsAreTheRecordsOwnShownOnlyWhenTheyChangeOrWhenAskedTo)
{
    std::vector<Viewport3DBakeEntry> entries(4);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry 1 has no quad but does get a key, so it shows that the flag decides and not the
        // key.
        entries[i].hasTexQuad = i != 1;
        entries[i].texQuad = {{QStringLiteral("key"), QString::number(i)}};
        entries[i].texKey = QString::number(i);
    }
    std::vector<Viewport3DBakeEntry *> all;
    for (Viewport3DBakeEntry &e : entries)
        all.push_back(&e);
    // The first three are records; a mesh listed after them shows no text.
    const QVariantList quads = TextQuadDrain::quadsOf(all, 3);
    ASSERT_EQ(quads.size(), 2);
    EXPECT_EQ(quads[0].toMap().value(QStringLiteral("key")), QStringLiteral("0"));
    EXPECT_EQ(quads[1].toMap().value(QStringLiteral("key")), QStringLiteral("2"));
    // With all four entries in reach, 0, 2 and 3 have quads, so the fourth is now included.
    EXPECT_EQ(TextQuadDrain::quadsOf(all, 99).size(), 3) << "a count past the list stops at its end";

    TextQuadDrain::registerPictures(all);
    // Three of the four: entry 1 has no quad to show a picture on.
    EXPECT_EQ(TextQuadTexture::registrySize(), 3);

    Plan p;
    QSignalSpy changed(&p.drain, &TextQuadDrain::quadsChanged);
    p.drain.show(quads, false);
    p.drain.show(quads, false);
    // The second call brought an equal list, so only the first one signalled.
    EXPECT_EQ(changed.count(), 1);
    p.drain.show(quads, true);
    // The same list again, but the true asks for the signal regardless.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(p.drain.quads(), quads);
    p.drain.clear();
    p.drain.clear();
    // One more for the first clear(); the second finds the list already empty and stays silent.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(p.drain.quads().isEmpty());
    // Clearing the quads also lets go of the pictures registered for them.
    EXPECT_EQ(TextQuadTexture::registrySize(), 0);
}

} // namespace
