// Selecting in 3D on its own: the pick over a document's records, and a
// host that stands in for the view's canvas, modifiers and visibility.
#include "tests/render2d/providers/ProviderTestSupport.h"
#include "tests/view3d/FakePickSource.h"

#include "scene/data/drawing/RectangleObject.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SelectionPresenter.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Qt's own comparison hands an empty list's null data to memcmp.
std::vector<DocumentObject *> items(const QList<DocumentObject *> &list)
{
    return {list.begin(), list.end()};
}

// Plain numbers chosen for this test, not Qt modifier flags. The presenter passes them to the
// host, which gives them their meaning by equality, so both added together would count as neither.
constexpr int kAdd = 1;
constexpr int kRemove = 2;

// Stores what it is asked to select and counts the requests, but never calls the presenter back. A
// test that changes selected or visible must call rebuildMask itself for the mask to follow.
struct FakeSelectionHost : SelectionHost
{
    bool source = true;
    bool visible = true;
    QList<DocumentObject *> selected;
    // Separates a host that was not asked from one that was asked to select what it already had,
    // which selected alone can't show.
    int selects = 0;
    std::vector<UniqueId> blocked;

    // One flag answers for selecting, showing the selection and being in select mode, so clearing
    // source turns off all three together.
    bool sourceSelects() const override { return source; }
    bool sourceShowsSelection() const override { return source; }
    QList<DocumentObject *> selection() const override { return selected; }
    void select(const QList<DocumentObject *> &objects) override
    {
        selected = objects;
        ++selects;
    }
    void reportBlocked(const UniqueId &id) override { blocked.push_back(id); }
    bool inSelectMode() const override { return source; }
    bool enterContainer(DocumentObject *) override { return false; }
    void popEditContext() override {}
    QString breadcrumb() const override { return {}; }
    void editText(TextObject *) override {}
    bool selectAdds(int modifiers) const override { return modifiers == kAdd; }
    bool selectRemoves(int modifiers) const override { return modifiers == kRemove; }
    void selectionActed() override {}
    bool shown() const override { return visible; }
    // A zero origin keeps baked coordinates equal to plan coordinates, so the tests can aim rays
    // with plan numbers.
    QPointF bakeOrigin() const override { return {}; }
};

struct Selecting
{
    Selecting()
    {
        source.source = &h.renderer;
        source.doc = &h.doc;
        a = box({0, 0, 1000, 1000});
        // QRectF takes a width and a height after the corner, so this box spans x from 2000 to
        // 5000, while a spans 0 to 1000. That leaves a gap between 1000 and 2000, where a click at
        // 1500 hits neither.
        b = box({2000, 0, 3000, 1000});
    }
    RectangleObject *box(const QRectF &r)
    {
        auto *o = h.add<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        // Gives the rectangle a height of 200, far below the 10000 where the test rays start, so a
        // ray straight down begins above it.
        o->setExtrudeHeight(200);
        ProviderHarness::processEvents();
        h.renderer.buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
        return o;
    }
    // A click straight down at a plan point, in baked space.
    void click(double x, double y, int modifiers = 0)
    {
        // Height is y in baked space, so plan y becomes the third coordinate. The ray starts at
        // (x, 10000, y) and points along (0, -1, 0).
        presenter.pickSelect(false, {}, x, 10000, y, 0, -1, 0, 1.0, modifiers, {});
    }
    // The rays of a box straight down over a plan rectangle.
    static QVariantList boxRays(const QRectF &r)
    {
        QVariantList rays;
        // The corners go around the rectangle, not row by row, so neighbouring rays bound
        // neighbouring sides. Each ray is six numbers, origin then direction.
        for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
            rays.append(QVariant(QVariantList{p.x(), 10000.0, p.y(), 0.0, -1.0, 0.0}));
        return rays;
    }

    // Members are built in this order and each refers only to those before it: pick to source, and
    // presenter to host, source and pick. Reordering them would pass references to objects not yet
    // constructed.
    ProviderHarness h;
    test::FakePickSource source;
    PickService pick{source};
    FakeSelectionHost host;
    SelectionPresenter presenter{host, source, pick};
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
};

TEST(SelectionPresenter, AClickReplacesTogglesInOrTakesOutUnderTheModifiers)
{
    struct Case
    {
        const char *what;
        bool startWithA;
        double x;
        int modifiers;
        std::vector<int> expected; // 0 for a, 1 for b
    };
    // x = 500 lies on a, 2500 on b and 1500 in the gap. Adding works as a toggle: with a selected,
    // a click on b gives both, but a click on a gives an empty selection.
    const std::vector<Case> cases = {
        {"a plain click replaces", true, 2500, 0, {1}},
        {"an added click joins", true, 2500, kAdd, {0, 1}},
        {"an added click on the selected takes it out", true, 500, kAdd, {}},
        {"a removing click takes out", true, 500, kRemove, {}},
        {"a plain click on nothing empties", true, 1500, 0, {}},
        {"an added click on nothing keeps", true, 1500, kAdd, {0}},
    };
    for (const Case &c : cases) {
        // A new document and presenter for each case, so no selection or pick state carries over
        // from the case before.
        Selecting s;
        if (c.startWithA)
            s.host.selected = {s.a};
        s.click(c.x, 500, c.modifiers);
        QList<DocumentObject *> expected;
        for (int k : c.expected)
            expected.append(k == 0 ? static_cast<DocumentObject *>(s.a) : s.b);
        EXPECT_EQ(items(s.host.selected), items(expected)) << c.what;
    }

    // A greyed-out category is refused and named to the canvas.
    Selecting s;
    s.source.greyed = {s.b->id()};
    s.click(2500, 500);
    ASSERT_EQ(s.host.blocked.size(), 1u);
    EXPECT_EQ(s.host.blocked.front(), s.b->id());
    EXPECT_TRUE(s.host.selected.isEmpty());
    // Without a canvas to select on nothing is asked of it.
    s.host.source = false;
    s.host.selects = 0;
    // This point lies on a, so the click has something to hit. The count of 0 therefore comes from
    // the host's refusal to select and not from a miss.
    s.click(500, 500);
    EXPECT_EQ(s.host.selects, 0);
}

TEST(SelectionPresenter, ABoxTakesOnlyWellFormedCornerRays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Nested variant lists are copied out when read, so the changed ray must be written back into
    // its corner. The good rays are taken by value and stay intact for the next case.
    const auto with = [](QVariantList rays, int corner, int k, const QVariant &value) {
        QVariantList ray = rays[corner].toList();
        ray[k] = value;
        rays[corner] = QVariant(ray);
        return rays;
    };
    const QVariantList good = Selecting::boxRays(QRectF(-100, -100, 1200, 1200));
    struct Case
    {
        const char *what;
        QVariantList rays;
    };
    // Within a ray, indices 0 to 2 are the origin and 3 to 5 the direction. The last case sets
    // index 4, the only direction part that isn't already zero, to 0, which leaves a ray that
    // points nowhere.
    const std::vector<Case> hostile = {
        {"no corners", {}},
        {"three corners", QVariantList(good.begin(), good.begin() + 3)},
        {"five corners", good + QVariantList{good.front()}},
        {"a short ray", QVariantList{good[0], QVariant(QVariantList{1.0, 2.0}), good[2], good[3]}},
        {"a corner that is no list", QVariantList{good[0], QStringLiteral("ray"), good[2], good[3]}},
        {"a word for a number", with(good, 2, 3, QStringLiteral("down"))},
        {"not a number", with(good, 0, 1, nan)},
        {"an infinite origin", with(good, 3, 0, inf)},
        {"a ray of no direction", with(with(good, 1, 4, 0.0), 1, 3, 0.0)},
    };
    for (const Case &c : hostile) {
        Selecting s;
        // Starts with b selected although the box lies over a. Clearing the selection or picking a
        // would both show, so rejected input must leave everything as it was.
        s.host.selected = {s.b};
        s.presenter.marqueeSelect(c.rays, false, 0);
        EXPECT_EQ(s.host.selects, 0) << c.what;
        EXPECT_EQ(items(s.host.selected), items({s.b})) << c.what;
    }

    // A window takes what lies inside it, a crossing box what it touches.
    Selecting s;
    // The box runs from -100 to 1100 both ways and so holds all of a, which ends at 1000, and none
    // of b, which begins at 2000.
    s.presenter.marqueeSelect(good, false, 0);
    EXPECT_EQ(items(s.host.selected), items({s.a}));
    s.presenter.marqueeSelect(Selecting::boxRays(QRectF(500, 200, 2000, 300)), false, 0);
    EXPECT_TRUE(s.host.selected.isEmpty()) << "a window over parts of both holds neither";
    // The same rays as the window before, spanning x from 500 to 2500 and plan y from 200 to 500.
    // They cut through both boxes, so only the crossing flag changes the answer from none to two.
    s.presenter.marqueeSelect(Selecting::boxRays(QRectF(500, 200, 2000, 300)), true, 0);
    EXPECT_EQ(s.host.selected.size(), 2);
}

TEST(SelectionPresenter, TheMaskIsDrawnWhileShownAndAnnouncedWhenItAppearsOrGoes)
{
    Selecting s;
    SceneGeometry3D fill, line;
    s.presenter.setMaskGeometries(&fill, &line);
    QSignalSpy changed(&s.presenter, &SelectionPresenter::maskChanged);
    s.host.selected = {s.a};
    s.host.visible = false;
    // While the view is hidden, the rebuild only leaves the mask pending and the geometry empty.
    // Becoming visible doesn't draw it by itself here; the next rebuild does.
    s.presenter.rebuildMask();
    EXPECT_TRUE(s.presenter.maskPending()) << "a hidden view draws it when shown";
    EXPECT_FALSE(fill.hasData());
    s.host.visible = true;
    s.presenter.rebuildMask();
    EXPECT_FALSE(s.presenter.maskPending());
    EXPECT_TRUE(s.presenter.hasSelection());
    EXPECT_TRUE(fill.hasData());
    // The signal follows hasSelection, not the selected objects. Going from none to a, then to b,
    // gives one signal; emptying the selection gives the second and clears the fill.
    s.host.selected = {s.b};
    s.presenter.rebuildMask();
    EXPECT_EQ(changed.count(), 1) << "another selection is no change of having one";
    s.host.selected = {};
    s.presenter.rebuildMask();
    EXPECT_FALSE(s.presenter.hasSelection());
    EXPECT_FALSE(fill.hasData());
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
