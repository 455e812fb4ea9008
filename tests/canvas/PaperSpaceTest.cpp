/*
 * Checks that the sheet's record in a 2D renderer and the watch on the paper shown both keep up
 * with the paper. A fixture builds a document with two papers of a custom size and a paper space
 * over its own renderer. One test sets the paperwork flag, calls drawSheet and looks the record up
 * by its id. The other counts callbacks while the shown paper is changed and swapped.
 */
#include "canvas/PaperSpace.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// Finds the size by its label, so the tests carry no index of their own. Only 0 to 63 are tried,
// and -1 means none of them is labelled Custom.
int customSize()
{
    for (int size = 0; size < 64; ++size)
        if (PaperProperties::sizeLabel(size) == QStringLiteral("Custom"))
            return size;
    return -1;
}

struct Sheet
{
    Sheet()
    {
        registerDocumentTypes();
        // The document takes ownership; paper and other are plain pointers that last only as long
        // as doc.
        paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        other = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        for (PaperProperties *p : {paper, other}) {
            p->setPaperSize(customSize());
            p->setCustomSize(200, 100);
        }
    }
    Document doc;
    PaperProperties *paper = nullptr;
    PaperProperties *other = nullptr;
    Scene2DRenderer records;
    // Built on records, which must therefore stay declared above it, as members are initialised in
    // order of declaration.
    PaperSpace space{records};
    QObject context;
};

} // namespace

// The sheet's record stands only while a paper of some size shows on paper,
// under everything and out of snapping.
TEST(PaperSpace, TheSheetIsDrawnOnlyForASizedPaperOnPaper)
{
    struct Case
    {
        const char *what;
        bool onPaper;
        bool withPaper;
        double width, height;
        bool drawn;
    };
    // Each refused case differs from the first in one value, so a failure points to one condition.
    const Case cases[] = {
        {"a sheet on paper", true, true, 200, 100, true},
        {"model space", false, true, 200, 100, false},
        {"no paper", true, false, 200, 100, false},
        {"no width", true, true, 0, 100, false},
        {"no height", true, true, 200, 0, false},
        {"a negative size", true, true, -200, 100, false},
    };
    for (const Case &c : cases) {
        Sheet s;
        ASSERT_NE(customSize(), -1) << "a paper size named Custom";
        s.paper->setCustomSize(c.width, c.height);
        s.space.paperwork() = c.onPaper;
        if (c.withPaper)
            s.space.watchPaper(s.paper, &s.context, [] {});
        s.space.drawSheet();
        const Renderable2D *r = s.records.renderable(s.space.recordId(), false);
        EXPECT_EQ(r != nullptr, c.drawn) << c.what;
        if (r) {
            // The record is ten times the paper's figures: 200 by 100 gives 2000 by 1000.
            EXPECT_EQ(r->worldBounds.normalized(), QRectF(0, 0, 2000, 1000)) << c.what;
            EXPECT_TRUE(r->snapExcluded) << c.what;
            EXPECT_LT(r->z, -1e12) << c.what;
        }
        // Leaving paper takes a drawn sheet away again.
        s.space.paperwork() = false;
        s.space.drawSheet();
        EXPECT_EQ(s.records.renderable(s.space.recordId(), false), nullptr) << c.what;
    }
}

// Only the paper shown is watched: a change of one shown before reaches
// no one, and showing the same paper again is no change.
TEST(PaperSpace, WatchesOnlyThePaperShown)
{
    Sheet s;
    int paperChanges = 0;
    int otherChanges = 0;
    EXPECT_TRUE(s.space.watchPaper(s.paper, &s.context, [&] { ++paperChanges; }));
    // The refused call must not install its callback either: otherwise the resize below would
    // count in otherChanges, which would then reach 2 instead of 1.
    EXPECT_FALSE(s.space.watchPaper(s.paper, &s.context, [&] { ++otherChanges; }));
    s.paper->setCustomSize(300, 100);
    EXPECT_EQ(paperChanges, 1);
    EXPECT_EQ(s.space.sheetRect(), QRectF(0, 0, 3000, 1000));
    EXPECT_TRUE(s.space.watchPaper(s.other, &s.context, [&] { ++otherChanges; }));
    EXPECT_EQ(s.space.paper(), s.other);
    s.paper->setCustomSize(400, 100);
    s.other->setCustomSize(500, 100);
    EXPECT_EQ(paperChanges, 1);
    EXPECT_EQ(otherChanges, 1);
    EXPECT_TRUE(s.space.watchPaper(nullptr, &s.context, [] {}));
    EXPECT_EQ(s.space.sheetRect(), QRectF(0, 0, 0, 0));
    s.other->setCustomSize(600, 100);
    EXPECT_EQ(otherChanges, 1);
}
