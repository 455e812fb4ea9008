/*
 * Checks the builders that turn a stage deck's parameters into flat lists of corner points for
 * slab, legs, railings and facade, and the outline helpers beside them. A test takes default
 * parameters with a generated outline, changes some fields, runs a builder and reads the result by
 * fixed position. Tube lists are first cut back into axis and radius, so that leg and rail
 * positions can be compared directly. Non-finite input must give empty lists, huge decks must
 * finish within a time limit, and parallel calls must match sequential ones.
 */
#include "scene/data/geometry/StageMesh.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <QtConcurrent/QtConcurrentMap>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <functional>
#include <limits>

namespace SM = VRO::StageMesh;
using Soup = std::vector<glm::dvec3>;

namespace {

constexpr std::size_t kTube = 144;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

SM::Params rectangle(double width = 20000, double depth = 10000)
{
    SM::Params p;
    p.outline = SM::deckOutline(QStringLiteral("Rectangular"), width, depth, 64);
    return p;
}

// A tube's bottom and top centres are the first corners of its first pair of
// cap triangles.
struct Tube
{
    glm::dvec3 a;
    glm::dvec3 b;
    double radius;
};

// Recovers the tubes from a triangle list. Corners 0 to 71 of a tube are its wall and the caps
// start at 72: 72 is the bottom centre, 73 a ring point beside it, 75 the top centre. A change to
// the number of ring segments moves these offsets and kTube together.
std::vector<Tube> tubes(const Soup &soup)
{
    std::vector<Tube> out;
    // EXPECT, because ASSERT returns without a value and this function must return one. The loop
    // bound then drops an incomplete tail instead of reading past the end.
    EXPECT_EQ(soup.size() % kTube, 0u);
    for (std::size_t i = 0; i + kTube <= soup.size(); i += kTube)
        out.push_back({soup[i + 72], soup[i + 75], glm::length(soup[i + 73] - soup[i + 72])});
    return out;
}

void expectLegsAt(const Soup &legs, const std::vector<QPointF> &expected, double top)
{
    const std::vector<Tube> t = tubes(legs);
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t[i].a.x, expected[i].x(), 1e-9);
        EXPECT_NEAR(t[i].a.y, expected[i].y(), 1e-9);
        EXPECT_EQ(t[i].a.z, 0.0);
        EXPECT_EQ(t[i].b.z, top);
    }
}

std::vector<std::function<Soup(const SM::Params &)>> allBuilders()
{
    return {&SM::buildDeck, &SM::buildDeckEdges, &SM::buildLegs, &SM::buildRailings, &SM::buildFacade,
            &SM::buildFacadeEdges};
}

} // namespace

TEST(StageMesh, DeckOutlineShapes)
{
    const QList<QPointF> tri = SM::deckOutline(QStringLiteral("triangular"), 20000, 10000, 64);
    EXPECT_EQ(tri, (QList<QPointF>{{0, -5000}, {10000, 5000}, {-10000, 5000}}));
    EXPECT_EQ(SM::deckOutline(QStringLiteral("Circular"), 1000, 1000, 2).size(), 3);
    // The width of 100 is raised to 500, giving x from -250 to 250; the depth of 1000 is kept.
    EXPECT_EQ(SM::deckOutline(QString(), 100, 1000, 64), (QList<QPointF>{{-250, -500}, {250, -500}, {250, 500}, {-250, 500}}));

    const QList<QPointF> ellipse = SM::deckOutline(QStringLiteral("CIRCULAR"), 20000, 10000, 64);
    ASSERT_EQ(ellipse.size(), 64);
    EXPECT_EQ(ellipse[0], QPointF(10000, 0));
    EXPECT_NEAR(ellipse[16].y(), 5000, 1e-9);
    EXPECT_NEAR(ellipse[16].x(), 0, 1e-9);
    for (const QString &shape : {QStringLiteral("Rectangular"), QStringLiteral("Triangular"), QStringLiteral("Circular")})
        EXPECT_EQ(SM::windingSign(SM::deckOutline(shape, 3000, 2000, 64)), 1.0);

    // Sizes that are not finite are treated like sizes that are too small.
    for (double bad : {kInf, -kInf, kNaN})
        EXPECT_EQ(SM::deckOutline(QStringLiteral("Circular"), bad, bad, 8), SM::deckOutline(QStringLiteral("Circular"), 0, 0, 8));
}

TEST(StageMesh, WindingNormalsAndSides)
{
    EXPECT_EQ(SM::windingSign({}), 1.0);
    EXPECT_EQ(SM::windingSign({{0, 0}, {0, 1}, {1, 1}}), -1.0);
    EXPECT_EQ(SM::outwardNormal({0, 0}, {0, 1e-10}, 1.0), QPointF(0, 0));
    // With sign 1 the normal is (dy, -dx) over the length: edge (2, 0) gives (0, -2) / 2 = (0,
    // -1). The sign from windingSign flips it for an outline drawn the other way.
    EXPECT_EQ(SM::outwardNormal({0, 0}, {2, 0}, 1.0), QPointF(0, -1));
    EXPECT_EQ(SM::outwardNormal({0, 0}, {2, 0}, -1.0), QPointF(0, 1));

    const QList<QPointF> rect = rectangle().outline;
    // The values index Params::railings: 0 front, 1 back, 2 left, 3 right, with the front on +y.
    const int expectedSides[] = {1, 3, 0, 2}; // back, right, front, left
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(SM::railingSide(SM::outwardNormal(rect[j], rect[(j + 1) % 4], 1.0)), expectedSides[j]);

    // Normals at exactly 45° do not count as left or right.
    const QList<QPointF> tri = SM::deckOutline(QStringLiteral("Triangular"), 20000, 10000, 0);
    // The edge from (0, -5000) to (10000, 5000) has the normal (0.707, -0.707). As |x| does not
    // exceed |y|, the sign of y decides, and negative y is the back.
    EXPECT_EQ(SM::railingSide(SM::outwardNormal(tri[0], tri[1], 1.0)), 1);
    EXPECT_EQ(SM::railingSide(SM::outwardNormal(tri[2], tri[0], 1.0)), 1);
    EXPECT_EQ(SM::railingSide(QPointF(-0.8, 0.6)), 2);
}

TEST(StageMesh, DefaultDeckSlabAndLegs)
{
    const SM::Params p = rectangle();
    const Soup deck = SM::buildDeck(p);
    ASSERT_EQ(deck.size(), 36u);
    for (const glm::dvec3 &v : deck)
        EXPECT_TRUE(v.z == 5500 || v.z == 6000);
    EXPECT_EQ(SM::buildDeckEdges(p).size(), 24u);

    const Soup legs = SM::buildLegs(p);
    // Corner legs stand 491.5 in from both edges: 10000 - 491.5 = 9508.5 and 5000 - 491.5 =
    // 4508.5. Legs between them are spaced 12000 from the start of their edge, so the first edge
    // gets -10000 + 12000 = 2000, and the opposite one, which runs the other way, 10000 - 12000 =
    // -2000.
    expectLegsAt(legs,
                 {{-9508.5, -4508.5}, {2000, -4508.5}, {9508.5, -4508.5}, {9508.5, 4508.5}, {-2000, 4508.5}, {-9508.5, 4508.5}},
                 5500);
    EXPECT_NEAR(tubes(legs)[0].radius, 241.5, 1e-9);
    // A tube along z starts its ring on +y.
    EXPECT_NEAR(legs[0].y - legs[72].y, 241.5, 1e-9);

    // The same deck drawn clockwise gets the same legs, by outline point.
    SM::Params reversed = p;
    std::reverse(reversed.outline.begin(), reversed.outline.end());
    EXPECT_EQ(tubes(SM::buildLegs(reversed)).size(), 6u);
}

TEST(StageMesh, LegLayoutsBySize)
{
    const Soup big = SM::buildLegs(rectangle(40000, 30000));
    // 14 legs follow the outline and 6 stand inside. The outline has four corners, three more legs
    // on each 40000 edge (at 12000, 24000 and 36000) and two more on each 30000 edge.
    ASSERT_EQ(big.size(), 20 * kTube);
    // Inner legs come last, x running fastest. The grid steps 12000 from the minimum corner: x is
    // -20000 + 12000 = -8000, then 4000 and 16000; y is -3000, then 9000.
    const Soup grid(big.end() - 6 * std::ptrdiff_t(kTube), big.end());
    expectLegsAt(grid, {{-8000, -3000}, {4000, -3000}, {16000, -3000}, {-8000, 9000}, {4000, 9000}, {16000, 9000}}, 5500);

    expectLegsAt(SM::buildLegs(rectangle(2000, 2000)), {{-508.5, -508.5}, {508.5, -508.5}, {508.5, 508.5}, {-508.5, 508.5}}, 5500);
    // The four inset corners would be 17 apart, less than a leg's diameter of 483, so just the
    // first one gets a leg.
    expectLegsAt(SM::buildLegs(rectangle(1000, 1000)), {{-8.5, -8.5}}, 5500);

    SM::Params round;
    round.outline = SM::deckOutline(QStringLiteral("Circular"), 3000, 3000, 64);
    const std::vector<Tube> fallback = tubes(SM::buildLegs(round));
    ASSERT_EQ(fallback.size(), 4u);
    // These four legs are placed around the centre in grid order, not in outline order. 705.95 is
    // 0.7 × (1500 - 491.5), the inset half size drawn further in.
    const double xs[] = {-705.95, 705.95, -705.95, 705.95};
    const double ys[] = {-705.95, -705.95, 705.95, 705.95};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fallback[i].a.x, xs[i], 1e-6);
        EXPECT_NEAR(fallback[i].a.y, ys[i], 1e-6);
    }

    // A deck thicker than it is high has no legs; its facade then runs from
    // the floor down to the slab's underside.
    SM::Params sunk = rectangle();
    sunk.deckThickness = 7000;
    sunk.facade = true;
    EXPECT_TRUE(SM::buildLegs(sunk).empty());
    const Soup facade = SM::buildFacade(sunk);
    ASSERT_EQ(facade.size(), 4 * 36u);
    EXPECT_EQ(facade[2].z, -1000);
}

TEST(StageMesh, RailingsBySide)
{
    SM::Params p = rectangle();
    p.railings = {true, false, false, false};
    const std::vector<Tube> front = tubes(SM::buildRailings(p));
    ASSERT_EQ(front.size(), 5u);
    // The front edge runs from +x to -x, and the inset of 500 moves it from y = 5000 to 4500.
    // Tubes come in a fixed order: top rail, middle rail at half of 11000, two end posts, then the
    // posts between. Those are 15000 apart, so one stands at 10000 - 15000 = -5000.
    const glm::dvec3 a(10000, 4500, 6000), b(-10000, 4500, 6000);
    EXPECT_EQ(front[0].a, a + glm::dvec3(0, 0, 11000));
    EXPECT_EQ(front[0].b, b + glm::dvec3(0, 0, 11000));
    EXPECT_EQ(front[1].a, a + glm::dvec3(0, 0, 5500));
    EXPECT_EQ(front[2].a, a);
    EXPECT_EQ(front[3].a, b);
    EXPECT_EQ(front[4].a, glm::dvec3(-5000, 4500, 6000));
    EXPECT_EQ(front[4].b, glm::dvec3(-5000, 4500, 17000));
    EXPECT_NEAR(front[0].radius, 210, 1e-9);
    // A tube along x starts its ring on the side the cross product with +z gives.
    const Soup rails = SM::buildRailings(p);
    // The rail runs along -x, and (-1, 0, 0) × (0, 0, 1) = (0, 1, 0), so its first ring point lies
    // on +y.
    EXPECT_NEAR(rails[0].y - 4500, 210, 1e-9);

    struct Case
    {
        // A 20000 edge gives two rails, two end posts and one post between, five tubes; a 10000
        // edge gives four. With all sides on that is 5 + 5 + 4 + 4 = 18.
        std::array<bool, 4> sides;
        std::size_t tubes;
    };
    // Long edges get one intermediate post, short edges none.
    for (const Case &c : {Case{{false, true, false, false}, 5}, Case{{false, false, true, true}, 8},
                          Case{{true, true, true, true}, 18}, Case{{false, false, false, false}, 0}})
        EXPECT_EQ(SM::buildRailings([&] { SM::Params q = p; q.railings = c.sides; return q; }()).size(), c.tubes * kTube);

    SM::Params round;
    round.outline = SM::deckOutline(QStringLiteral("Circular"), 20000, 20000, 64);
    round.railings = {true, false, false, false};
    // A quarter of the 64 edges faces the front. Each is about 981 long, too short for a post
    // between its ends, so it has four tubes.
    EXPECT_EQ(SM::buildRailings(round).size(), 16 * 4 * kTube);

    SM::Params sliver = p;
    sliver.railingInset = 5000; // the front line then lies on the back edge, still 20000 long
    EXPECT_EQ(SM::buildRailings(sliver).size(), 5 * kTube);
    sliver.railingDiameter = 0;
    EXPECT_TRUE(SM::buildRailings(sliver).empty());
}

TEST(StageMesh, FacadePanels)
{
    SM::Params p = rectangle();
    EXPECT_TRUE(SM::buildFacade(p).empty());
    p.facade = true;
    const Soup panels = SM::buildFacade(p);
    ASSERT_EQ(panels.size(), 4 * 36u);
    // First panel: plan quad (−10000, −5000), (10000, −5000), (10000, −4820), (−10000, −4820).
    EXPECT_EQ(panels[0], glm::dvec3(-10000, -5000, 0));
    EXPECT_EQ(panels[2], glm::dvec3(10000, -5000, 5500));
    // Side faces come first with six corners each, so 6 * 1 + 1 is the second corner of the second
    // face. The points checked here fix the panel's thickness at 180.
    EXPECT_EQ(panels[6 * 1 + 1], glm::dvec3(10000, -4820, 0));
    EXPECT_EQ(panels[6 * 3], glm::dvec3(-10000, -4820, 0));
    EXPECT_EQ(SM::buildFacadeEdges(p).size(), 4 * 24u);
}

TEST(StageMesh, NonFiniteInputGivesEmptyGeometryWithoutHanging)
{
    SM::Params all = rectangle();
    all.railings = {true, true, true, true};
    all.facade = true;
    // Without this baseline, a builder that returned nothing even for good input would pass the
    // checks for empty results below.
    for (const auto &build : allBuilders())
        ASSERT_FALSE(build(all).empty());

    struct Case
    {
        const char *name;
        std::function<void(SM::Params &)> spoil;
    };
    // In the overflow case each corner is finite, but the width, 1e308 - (-1e308), exceeds the
    // largest double and becomes infinite. Checking the corners one by one would not catch it.
    const std::vector<Case> cases{
        {"infinite width", [](SM::Params &p) { p.outline = {{-kInf, -5000}, {kInf, -5000}, {kInf, 5000}, {-kInf, 5000}}; }},
        {"NaN corner", [](SM::Params &p) { p.outline[2].setX(kNaN); }},
        {"extent overflows", [](SM::Params &p) { p.outline = {{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}}; }},
        {"infinite height", [](SM::Params &p) { p.height = kInf; }},
        {"NaN height", [](SM::Params &p) { p.height = kNaN; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SM::Params p = all;
        c.spoil(p);
        for (const auto &build : allBuilders())
            EXPECT_TRUE(build(p).empty());
    }

    // A size that only one builder uses empties that builder alone.
    struct Single
    {
        const char *name;
        std::function<void(SM::Params &)> spoil;
        std::function<Soup(const SM::Params &)> build;
    };
    const std::vector<Single> singles{
        {"deck thickness", [](SM::Params &p) { p.deckThickness = kNaN; }, &SM::buildDeck},
        {"leg diameter", [](SM::Params &p) { p.legDiameter = kInf; }, &SM::buildLegs},
        {"railing height", [](SM::Params &p) { p.railingHeight = kInf; }, &SM::buildRailings},
        {"railing diameter", [](SM::Params &p) { p.railingDiameter = kNaN; }, &SM::buildRailings},
        {"railing inset", [](SM::Params &p) { p.railingInset = -kInf; }, &SM::buildRailings},
        {"facade thickness", [](SM::Params &p) { p.facadeThickness = kInf; }, &SM::buildFacadeEdges},
    };
    for (const Single &s : singles) {
        SCOPED_TRACE(s.name);
        SM::Params p = all;
        s.spoil(p);
        EXPECT_TRUE(s.build(p).empty());
    }

    // Spacings with a default fall back to it.
    const Soup legs = SM::buildLegs(all);
    const Soup railings = SM::buildRailings(all);
    for (double bad : {kInf, kNaN, -kInf}) {
        SM::Params p = all;
        p.legSpacing = bad;
        p.postSpacing = bad;
        EXPECT_EQ(SM::buildLegs(p), legs);
        EXPECT_EQ(SM::buildRailings(p), railings);
    }
}

TEST(StageMesh, ConcurrentCallsMatchSequentialOnes)
{
    QList<SM::Params> decks;
    const QString shapes[] = {QStringLiteral("Rectangular"), QStringLiteral("Circular"), QStringLiteral("Triangular")};
    for (int i = 0; i < 48; ++i) {
        SM::Params p;
        p.outline = SM::deckOutline(shapes[i % 3], 2000 + 1500 * i, 3000 + 700 * i, 64);
        p.railings = {i % 2 == 0, i % 3 == 0, true, false};
        p.facade = i % 2 == 1;
        decks.append(p);
    }
    auto run = [](const SM::Params &p) {
        std::vector<Soup> parts;
        for (const auto &build : allBuilders())
            parts.push_back(build(p));
        return parts;
    };
    // blockingMapped keeps the input order, so result i belongs to deck i. Both runs do the same
    // arithmetic, hence the exact comparison.
    const auto parallel = QtConcurrent::blockingMapped<QList<std::vector<Soup>>>(decks, run);
    ASSERT_EQ(parallel.size(), decks.size());
    for (qsizetype i = 0; i < decks.size(); ++i)
        EXPECT_EQ(parallel[i], run(decks[i]));
}

namespace {

// The builder's answer, or a failure once `seconds` pass without one: the
// builder is left running and the suite ends, as a hung open would.
template <typename Answer>
Answer withinSeconds(const char *what, int seconds, std::function<Answer()> build)
{
    // Shared with the detached thread, which may still need the promise after this function has
    // left its scope. A future taken from a promise does not wait in its destructor, as one from
    // std::async would, so the timeout can take effect.
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    std::thread([promise, build] { promise->set_value(build()); }).detach();
    if (answer.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << what << ": no answer within " << seconds << " s";
        // _Exit runs no destructors, which the stuck thread might otherwise race with, and it need
        // not flush streams, so the failure text is flushed first.
        std::fflush(stdout);
        std::_Exit(1);
    }
    return answer.get();
}

} // namespace

// A document can hold a deck of any size: past a bound on the places tried
// the deck gets no legs (and says so) rather than an open that never ends.
TEST(StageMesh, LegsAreBoundedAndAHugeDeckEndsWithoutThem)
{
    struct Case
    {
        const char *what;
        SM::Params params;
        bool leftOut;
    };
    SM::Params finest = rectangle(1e6, 1e6); // 100 m square at the finest spacing
    finest.legSpacing = 1e-3;
    SM::Params thin = rectangle(1e8, 10000); // 10 km long, 1 m deep: legs along its edges
    SM::Params edges;
    // The extent of 2e307 is still finite, so unlike corners at 1e308 this is accepted as input:
    // the deck gets railings, but no legs.
    edges.outline = {{-1e307, -1e307}, {1e307, -1e307}, {1e307, 1e307}, {-1e307, 1e307}};
    // At the default spacing the 150 m deck has about 125 × 125 = 15625 places and keeps its legs,
    // while the 1 km deck has about 833 × 833 = 694000 and loses them. The bound has to lie
    // between the two.
    const Case cases[] = {
        {"a 10 km deck", rectangle(1e8, 1e8), true},
        {"a 1 km deck", rectangle(1e7, 1e7), true},
        {"a 100 m deck at the finest spacing", finest, true},
        {"corners at 1e307", edges, true},
        {"a 150 m deck", rectangle(1.5e6, 1.5e6), false},
        {"a 10 km long, 1 m deep deck", thin, false},
        {"the default deck", rectangle(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Soup legs = withinSeconds<Soup>(c.what, 60, [p = c.params] { return SM::buildLegs(p); });
        EXPECT_EQ(SM::legsLeftOut(c.params), c.leftOut);
        EXPECT_EQ(legs.empty(), c.leftOut);
        SM::Params off = c.params;
        off.legs = false;
        EXPECT_FALSE(SM::legsLeftOut(off)) << "a deck without legs leaves none out";
    }
    const std::vector<Tube> along = tubes(SM::buildLegs(thin));
    EXPECT_GT(along.size(), std::size_t(2 * 1e8 / 12000) - 4);

    // Railings on the same decks end too, their posts bounded.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SM::Params p = c.params;
        p.railings = {true, true, true, true};
        const Soup railings = withinSeconds<Soup>(c.what, 60, [p] { return SM::buildRailings(p); });
        EXPECT_FALSE(railings.empty());
        // The 4 * 4 covers two rails and two end posts on each of the four sides.
        EXPECT_LE(railings.size(), kTube * std::size_t(SM::kMaxLegPlaces + 4 * 4));
    }
}
