#include "canvas/ContentFraming.h"

#include "ops/DrawingOps.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "platform/turns/TurnQueue.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace VRO;

namespace {

// No canvas: bare providers over a document's rectangles, a bare camera and
// a frame that records what it was handed.
struct Shown
{
    Shown() { registerDocumentTypes(); }

    RectangleObject *show(const QRectF &r)
    {
        RectangleObject *o = Ops::drawRectangle(&doc, r.topLeft(), r.bottomRight());
        add(o);
        return o;
    }
    void add(DocumentObject *object)
    {
        owned.push_back(std::make_unique<ViewProvider>(object));
        providers.insert(object->id(), owned.back().get());
    }
    void hide(DocumentObject *object)
    {
        providers.remove(object->id());
        owned.erase(std::remove_if(owned.begin(), owned.end(), [&](const auto &p) { return p->object() == object; }),
                    owned.end());
    }

    Document doc;
    std::vector<std::unique_ptr<ViewProvider>> owned;
    ContentFraming::Providers providers;
    CanvasCamera camera;
    QList<QRectF> framed;
    ContentFraming framing{providers, camera, [](const SceneObject *) { return QRectF(); },
                           [this](const QRectF &r) { framed.append(r); }};
};

} // namespace

// At once: the union of the shown objects' bounds; an object that is not
// drawn in the plan adds nothing, and nothing shown gives a null rectangle.
TEST(ContentFraming, MeasuredAtOnceIsTheUnionOfWhatShows)
{
    Shown s;
    EXPECT_EQ(s.framing.measureNow(), QRectF(0, 0, 0, 0));
    s.show(QRectF(0, 0, 100, 50));
    s.show(QRectF(300, -20, 10, 10));
    EXPECT_EQ(s.framing.measureNow(), QRectF(0, -20, 310, 70));
    auto *layer = static_cast<DesignLayer *>(s.doc.addObject(std::make_unique<DesignLayer>()));
    s.add(layer);
    EXPECT_EQ(s.framing.measureNow(), QRectF(0, -20, 310, 70)) << "a layer is no shown content";
    EXPECT_TRUE(s.framed.isEmpty()) << "measuring frames nothing";
}

// Over turns, one object a slice: it waits, then frames the union once;
// objects that went meanwhile count no more.
TEST(ContentFraming, OverTurnsFramesOnceMeasured)
{
    Shown s;
    s.framing.setOneObjectSlices(true);
    s.show(QRectF(0, 0, 100, 50));
    RectangleObject *far = s.show(QRectF(5000, 5000, 10, 10));
    s.show(QRectF(-50, 20, 10, 10));
    std::vector<bool> heard;
    s.framing.start([&](bool framed) { heard.push_back(framed); });
    EXPECT_TRUE(s.framing.waiting()) << "three objects take more than one slice";
    EXPECT_TRUE(s.framed.isEmpty());
    s.hide(far);
    ASSERT_TRUE(test::waitUntil([&] { return !s.framing.waiting(); }));
    ASSERT_EQ(heard, std::vector<bool>({true}));
    ASSERT_EQ(s.framed.size(), 1);
    EXPECT_EQ(s.framed[0], QRectF(-50, 0, 150, 50));
}

// A view moved meanwhile stands; a second framing replaces the first, which
// hears that it did not frame; with nothing shown nothing is framed.
TEST(ContentFraming, AMovedViewOrALaterFramingWins)
{
    struct Case
    {
        const char *what;
        bool moveView;
        bool restart;
        std::vector<bool> first;
        std::vector<bool> second;
        int frames;
    };
    const Case cases[] = {
        {"the view moved meanwhile", true, false, {false}, {}, 0},
        {"a later framing", false, true, {false}, {true}, 1},
    };
    for (const Case &c : cases) {
        Shown s;
        s.framing.setOneObjectSlices(true);
        s.show(QRectF(0, 0, 100, 50));
        s.show(QRectF(200, 0, 100, 50));
        std::vector<bool> first;
        std::vector<bool> second;
        s.framing.start([&](bool framed) { first.push_back(framed); });
        ASSERT_TRUE(s.framing.waiting()) << c.what;
        if (c.moveView)
            s.camera.center += QPointF(10, 0);
        if (c.restart)
            s.framing.start([&](bool framed) { second.push_back(framed); });
        ASSERT_TRUE(test::waitUntil([&] { return !s.framing.waiting(); })) << c.what;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
        EXPECT_EQ(s.framed.size(), c.frames) << c.what;
    }

    Shown empty;
    std::vector<bool> heard;
    empty.framing.start([&](bool framed) { heard.push_back(framed); });
    ASSERT_TRUE(test::waitUntil([&] { return !empty.framing.waiting(); }));
    EXPECT_EQ(heard, std::vector<bool>({false}));
    EXPECT_TRUE(empty.framed.isEmpty());
}

// What a selection frames, read without a canvas: the model bounds of its
// scene objects, points and flat lines included; construction lines only by
// their points and only when nothing else is selected; nothing to count
// frames nothing.
TEST(ContentFraming, ASelectionFramesItsContentAndConstructionLinesOnlyAlone)
{
    struct Case
    {
        const char *name;
        std::function<QList<DocumentObject *>(Shown &)> select;
        std::optional<QRectF> framed;
    };
    const auto constructionLine = [](Shown &s, QPointF at) -> DocumentObject * {
        auto line = std::make_unique<ConstructionLineObject>();
        line->setLocation({at.x(), at.y(), 0});
        line->setDirection({0.6, 0.8, 0});
        line->setInfinite(true);
        return s.doc.addObject(std::move(line));
    };
    const auto layer = [](Shown &s) { return s.doc.addObject(std::make_unique<DesignLayer>()); };
    const auto line = [](Shown &s, QPointF a, QPointF b) -> DocumentObject * {
        auto o = std::make_unique<LineObject>();
        o->setStartPoint({a.x(), a.y(), 0});
        o->setEndPoint({b.x(), b.y(), 0});
        return s.doc.addObject(std::move(o));
    };
    const Case cases[] = {
        {"nothing", [](Shown &) { return QList<DocumentObject *>(); }, std::nullopt},
        {"no scene object", [&](Shown &s) { return QList<DocumentObject *>{layer(s)}; }, std::nullopt},
        {"a rectangle and a layer", [&](Shown &s) { return QList<DocumentObject *>{s.show(QRectF(0, 0, 100, 50)), layer(s)}; },
         QRectF(0, 0, 100, 50)},
        {"a line without length", [&](Shown &s) { return QList<DocumentObject *>{line(s, {70, -30}, {70, -30})}; },
         QRectF(70, -30, 0, 0)},
        {"a flat line", [&](Shown &s) { return QList<DocumentObject *>{line(s, {0, 20}, {5000, 20})}; },
         QRectF(0, 20, 5000, 0)},
        {"a construction line beside a drawing", [&](Shown &s) {
             return QList<DocumentObject *>{constructionLine(s, {3e7, -3e7}), s.show(QRectF(0, 0, 100, 50))};
         }, QRectF(0, 0, 100, 50)},
        {"construction lines alone", [&](Shown &s) {
             return QList<DocumentObject *>{constructionLine(s, {3e7, -3e7}), constructionLine(s, {-10, 10})};
         }, QRectF(QPointF(-10, -3e7), QPointF(3e7, 10))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shown s;
        Scene2DRenderer records;
        const std::optional<QRectF> framed = ContentFraming::selectionRect(records, c.select(s));
        EXPECT_EQ(framed.has_value(), c.framed.has_value());
        if (framed && c.framed)
            EXPECT_EQ(*framed, *c.framed);
    }
}

// Behind a view the user sees (the plan hidden under the 3D view), the
// framing's slices wait behind that view's work, which is spread over turns
// the same way; shown again, the plan's framing goes ahead once more and
// still frames.
TEST(ContentFraming, AHiddenPlanLetsTheShownViewsWorkGoFirst)
{
    Shown s;
    s.framing.setOneObjectSlices(true);
    for (int i = 0; i < 6; ++i)
        s.show(QRectF(i * 100, 0, 50, 50));
    QObject shownView;
    std::vector<char> order;
    // The shown view's rebuild: a slice a turn, each posting the next.
    std::function<void(int)> rebuild = [&](int left) {
        order.push_back('v');
        if (left > 1)
            turns::post(&shownView, [&, left] { rebuild(left - 1); });
    };
    struct Case
    {
        const char *name;
        bool hiddenAtFirst;
        // Slices of the shown view's work done before the framing ends.
        bool viewFirst;
    };
    const Case cases[] = {
        {"hidden throughout", true, true},
        {"shown throughout", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        order.clear();
        s.framed.clear();
        bool hidden = c.hiddenAtFirst;
        bool heard = false;
        turns::post(&shownView, [&] { rebuild(4); });
        s.framing.start(
            [&](bool framed) {
                heard = framed;
                order.push_back('f');
            },
            [&] { return hidden; });
        ASSERT_TRUE(test::waitUntil([&] { return !s.framing.waiting() && order.size() == 5; }));
        EXPECT_TRUE(heard);
        ASSERT_EQ(s.framed.size(), 1);
        EXPECT_EQ(s.framed[0], QRectF(0, 0, 550, 50));
        const auto framedAt = std::find(order.begin(), order.end(), 'f') - order.begin();
        EXPECT_EQ(framedAt, c.viewFirst ? 4 : 0) << std::string(order.begin(), order.end());
    }

    // Shown again midway: the rest of the framing goes ahead of the view's.
    order.clear();
    s.framed.clear();
    bool hidden = true;
    turns::post(&shownView, [&] { rebuild(40); });
    s.framing.start([&](bool) { order.push_back('f'); }, [&] { return hidden; });
    // Stepped a job at a time: a turn would run all these small jobs at once.
    while (order.size() < 2 && turns::runOne()) {
    }
    ASSERT_EQ(std::string(order.begin(), order.end()), "vv");
    hidden = false;
    while (s.framing.waiting() && turns::runOne()) {
    }
    EXPECT_FALSE(s.framing.waiting());
    EXPECT_LE(std::find(order.begin(), order.end(), 'f') - order.begin(), 3)
        << std::string(order.begin(), order.end());
    ASSERT_TRUE(test::waitUntil([&] { return order.size() == 41; }));
    EXPECT_EQ(s.framed.size(), 1);
}
