#include "canvas/SelectionCommands.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// A model space with one open and one locked design layer, no canvas.
struct Layers
{
    Layers()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        open = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        locked = static_cast<DesignLayer *>(doc.addObject(std::make_unique<DesignLayer>()));
        locked->setLocked(true);
    }
    RectangleObject *rect(DesignLayer *layer, const char *key)
    {
        auto r = std::make_unique<RectangleObject>();
        if (layer)
            r->designLayerLink().setLink(layer);
        r->setSortKey(QString::fromLatin1(key));
        space->addMember(r.get());
        return static_cast<RectangleObject *>(doc.addObject(std::move(r)));
    }
    Document doc;
    GeneralSceneDescription *space = nullptr;
    DesignLayer *open = nullptr;
    DesignLayer *locked = nullptr;
};

} // namespace

// Whatever order the selection comes in, a command sees it in document
// order and without what lies on a locked layer.
TEST(SelectionCommands, CommandObjectsAreInDocumentOrderWithoutLockedOnes)
{
    Layers t;
    RectangleObject *a = t.rect(t.open, "k1");
    RectangleObject *b = t.rect(t.locked, "k2");
    RectangleObject *c = t.rect(nullptr, "k3");
    RectangleObject *d = t.rect(t.open, "k4");
    struct Case
    {
        QList<DocumentObject *> selected;
        QList<DocumentObject *> expected;
    };
    const Case cases[] = {
        {{}, {}},
        {{b}, {}},
        {{d, a}, {a, d}},
        {{d, b, c, a}, {a, c, d}},
        {{t.open, d}, {t.open, d}},
    };
    // As vectors: Qt's list compare trips the sanitizer on an empty list.
    auto plain = [](const QList<DocumentObject *> &l) { return std::vector<DocumentObject *>(l.begin(), l.end()); };
    for (const Case &k : cases)
        EXPECT_EQ(plain(SelectionCommands::commandObjects(t.doc, k.selected)), plain(k.expected))
            << k.selected.size();
}

// A restack that has a scope to work in is one named undo step; one that
// has none leaves the document as it was and says so.
TEST(SelectionCommands, RestackIsOneUndoStepOrNothing)
{
    Layers t;
    RectangleObject *low = t.rect(t.open, "k1");
    RectangleObject *mid = t.rect(t.open, "k2");
    RectangleObject *stray = t.rect(nullptr, "k0");
    EXPECT_FALSE(SelectionCommands::applyStack(t.doc, {stray}, QStringLiteral("Bring to Front"),
                                               &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    EXPECT_FALSE(SelectionCommands::applyStack(t.doc, {}, QStringLiteral("Bring to Front"),
                                               &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
    ASSERT_TRUE(SelectionCommands::applyStack(t.doc, {low}, QStringLiteral("Bring to Front"),
                                              &DesignLayer::sendToFront, &DesignLayer::sendToFrontAmong));
    EXPECT_EQ(t.doc.undoStackNames(), QStringList{QStringLiteral("Bring to Front")});
    EXPECT_GT(low->sortKey(), mid->sortKey());
    EXPECT_EQ(stray->sortKey(), QStringLiteral("k0"));
    t.doc.undo();
    EXPECT_LT(low->sortKey(), mid->sortKey());
}
