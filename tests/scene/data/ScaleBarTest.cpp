/*
 * Checks that a scale bar builds a fixed set of child shapes once and then reshapes those same
 * shapes as its lengths and units change. The fixture helpers read the children back by slot
 * number, segments first, then labels, then fine ticks, and filter out idle slots by their zero
 * size or stroke. The tests can therefore compare what is drawn while the number of children stays
 * constant. The usual path is to set attributes, call recompute() and read the slots; a damaged
 * child list and undo and redo of the building step are covered too.
 */
#include "DocumentTestObjects.h"
#include "SceneObjectFixtures.h"

#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/ScaleBar.h"
#include "scene/data/drawing/TextObject.h"

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

class ScaleBarTest : public SceneFixture
{
protected:
    // Builds the children straight away, because the slot helpers below index into the child list
    // and need it filled.
    ScaleBar *built()
    {
        auto *bar = add<ScaleBar>();
        bar->buildChildren(doc.get());
        return bar;
    }

    // The slot number is the position in the child list. A child of another type comes back as
    // null, which the three readers below skip, but an index past the end makes at() throw.
    template <typename T>
    static T *child(const ScaleBar *bar, int index)
    {
        return qobject_cast<T *>(bar->childrenLink().linkedObjects().at(index));
    }

    // Texts of the labels in use (those with a width).
    static QStringList labels(const ScaleBar *bar)
    {
        QStringList out;
        for (int j = 0; j < ScaleBar::kLabelSlots; ++j) {
            // Label slots follow the segment slots, so label 0 is child 20.
            const TextObject *text = child<TextObject>(bar, ScaleBar::kSegmentSlots + j);
            if (text && text->width() > 0)
                out << text->richText().mid(3).chopped(4); // inside <p>...</p>
        }
        return out;
    }

    // [start, end) of the segments in use.
    static std::vector<std::pair<double, double>> segments(const ScaleBar *bar)
    {
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < ScaleBar::kSegmentSlots; ++i) {
            const RectangleObject *r = child<RectangleObject>(bar, i);
            // A used rectangle is centred on its location, so its right corner is positive. The
            // first default segment sits at x = 5000 with corners at -5000 and 5000, which gives
            // the pair 0 to 10000.
            if (r && r->corner2().x > 0)
                out.emplace_back(r->location().x + r->corner1().x, r->location().x + r->corner2().x);
        }
        return out;
    }

    // x of the fine ticks in use.
    static std::vector<double> ticks(const ScaleBar *bar)
    {
        std::vector<double> out;
        for (int j = 0; j < ScaleBar::kTickSlots; ++j) {
            // Ticks come after both other blocks, so tick 0 is child 20 + 21 = 41.
            const LineObject *line = child<LineObject>(bar, ScaleBar::kSegmentSlots + ScaleBar::kLabelSlots + j);
            if (line && line->appearance().strokeWidth.value() > 0)
                out.push_back(line->location().x);
        }
        return out;
    }

    int countOf(const char *type) const
    {
        int n = 0;
        for (const auto &object : doc->objects())
            n += object->typeName() == QLatin1String(type);
        return n;
    }
};

// Multiplies instead of adding step by step, so rounding cannot pile up; the ticks are later
// compared exactly. For example, range(300, 300, 20) runs from 300 to 6000.
std::vector<double> range(double from, double step, int count)
{
    std::vector<double> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + i * step);
    return out;
}

} // namespace

TEST_F(ScaleBarTest, DefaultsAndPanelRows)
{
    // This bar is in no document and has no children, so the defaults and the panel rows must not
    // depend on either.
    ScaleBar bar;
    EXPECT_EQ(bar.typeName(), "ScaleBar");
    EXPECT_EQ(bar.label(), "Scale Bar");
    const QVariantMap stored = bar.attributesToPersistentMap();
    EXPECT_EQ(stored.value("TotalLength").toDouble(), 50000);
    EXPECT_EQ(stored.value("MajorInterval").toDouble(), 10000);
    EXPECT_EQ(stored.value("MinorInterval").toDouble(), 1000);
    EXPECT_EQ(stored.value("UnitFormat").toString(), "Metric");
    EXPECT_EQ(stored.value("BarHeight").toDouble(), 100);
    EXPECT_EQ(stored.value("TextHeight").toDouble(), 50);
    // Colours are stored as signed 32-bit integers: 0xff000000 is opaque black, and -1 is
    // 0xffffffff, opaque white.
    EXPECT_EQ(stored.value("PrimaryColor").toInt(), int(0xff000000u));
    EXPECT_EQ(stored.value("SecondaryColor").toInt(), -1);

    const struct
    {
        const char *label, *attribute;
        int hint;
    } rows[] = {
        {"Total Length", "TotalLength", 4}, {"Major Interval", "MajorInterval", 4},
        {"Minor Interval", "MinorInterval", 4}, {"Format", "UnitFormat", 14},
        {"Bar Height", "BarHeight", 4},     {"Text Height", "TextHeight", 4},
        {"Font", "FontFamily", 6},          {"Primary Colour", "PrimaryColor", 1},
        {"Secondary Colour", "SecondaryColor", 1}, {"Line Colour", "LineColor", 1},
        {"Text Colour", "TextColor", 1},
    };
    const QList<EditableAttribute> panel = bar.editableAttributes();
    ASSERT_EQ(panel.size(), int(std::size(rows)));
    for (int i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].label, rows[i].label);
        // The row must refer to the same attribute that a lookup by name finds, so that an edit in
        // the panel reaches the bar.
        EXPECT_EQ(panel[i].attribute, bar.attributeByName(rows[i].attribute)) << rows[i].label;
        EXPECT_EQ(panel[i].hint, rows[i].hint) << rows[i].label;
        EXPECT_EQ(panel[i].choices.isEmpty(), i != 3);
    }
    EXPECT_EQ(panel[3].choices, QList<QVariant>({"Metric", "Imperial"}));
}

TEST_F(ScaleBarTest, BuildsSixtyOneChildrenOnce)
{
    auto *bar = built();
    ASSERT_EQ(bar->childrenLink().size(), ScaleBar::kChildCount);
    for (int i = 0; i < ScaleBar::kChildCount; ++i) {
        auto *object = child<SceneObject>(bar, i);
        ASSERT_NE(object, nullptr);
        // There is one label more than there are segments, because a full bar of 20 segments has
        // 21 boundaries to mark.
        const char *expected = i < 20 ? "RectangleObject" : i < 41 ? "TextObject" : "LineObject";
        EXPECT_EQ(object->typeName(), expected) << i;
        EXPECT_EQ(object->parentGroupLink().linkedObject(), bar);
    }
    EXPECT_EQ(child<TextObject>(bar, 20)->appearance().fillOpacity.value(), 0.0);
    const size_t objects = doc->objects().size();
    // A bar that already has its children must ignore further calls, even one without a document;
    // otherwise the object count would grow.
    bar->buildChildren(doc.get());
    bar->buildChildren(nullptr);
    EXPECT_EQ(doc->objects().size(), objects);

    // The default metric bar: five black and white segments.
    EXPECT_EQ(segments(bar), (std::vector<std::pair<double, double>>{
                                 {0, 10000}, {10000, 20000}, {20000, 30000}, {30000, 40000}, {40000, 50000}}));
    EXPECT_EQ(child<RectangleObject>(bar, 0)->appearance().fillColor.value(), int(0xff000000u));
    EXPECT_EQ(child<RectangleObject>(bar, 1)->appearance().fillColor.value(), -1);
    EXPECT_EQ(child<RectangleObject>(bar, 0)->location().y, 50.0);
    // The default bar fills slots 0 to 4, so slot 5 is the first idle one and must be invisible.
    EXPECT_EQ(child<RectangleObject>(bar, 5)->appearance().fillOpacity.value(), 0.0);
    const TextObject *first = child<TextObject>(bar, 20);
    // The label is 9000 wide and starts 4500 to the left of zero, which centres it on the zero
    // mark.
    expectVecNear(first->location(), {-4500, 115, 0});
    EXPECT_EQ(first->width(), 9000);
    EXPECT_EQ(first->height(), 70);
    // The size is in inches: 10000 units make a metre, so an inch is 254 units and a text height
    // of 50 gives about 0.197.
    EXPECT_NEAR(first->fontSize(), 50 / 254.0, 1e-12);
    EXPECT_EQ(first->alignment(), 1);
    const LineObject *tick = child<LineObject>(bar, 41);
    // Adding the location to the end points places the tick between y = -50 and y = 0, just
    // outside the bar, which is 100 high around y = 50.
    expectVecNear(tick->location(), {1000, -25, 0});
    expectVecNear(tick->startPoint(), {0, -25, 0});
    expectVecNear(tick->endPoint(), {0, 25, 0});
    EXPECT_EQ(tick->appearance().strokeWidth.value(), 1.5);
}

TEST_F(ScaleBarTest, LengthsIntervalsAndUnits)
{
    // The rows run in turn on one bar, so slots filled by an earlier row must be emptied again:
    // the row with 20 segments is followed by one with five.
    const struct
    {
        const char *name;
        double total, major, minor;
        const char *format;
        // 10000 units read as 1 m, or as 1.094 yd when the format is exactly "Imperial". The last
        // label alone carries the unit.
        QStringList labels;
        int segments;
        // A total of 25000 gives two full segments and one cut off at 25000. A total of 300000
        // would need 30 segments, but the 20 slots end the bar at 200000.
        double lastEnd;
        // Ticks divide the first major interval without its ends, so a step of 1000 gives 1000 to
        // 9000. They also stop before the end of a shorter bar: a total of 5000 leaves four. A
        // step of 300 would give 33 and is cut to 20.
        std::vector<double> ticks;
    } cases[] = {
        {"metric defaults", 50000, 10000, 1000, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000,
         range(1000, 1000, 9)},
        {"imperial defaults", 50000, 10000, 1000, "Imperial", {"0", "1.094", "2.187", "3.281", "4.374", "5.468 yd"}, 5,
         50000, range(1000, 1000, 9)},
        {"lower-case imperial is metric", 50000, 10000, 1000, "imperial", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000,
         range(1000, 1000, 9)},
        {"partial last segment", 25000, 10000, 1000, "Metric", {"0", "1", "2", "2.5 m"}, 3, 25000,
         range(1000, 1000, 9)},
        {"at most 20 segments", 300000, 10000, 1000, "Metric",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
          "20 m"},
         20, 200000, range(1000, 1000, 9)},
        {"minor equal to major", 50000, 10000, 10000, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000, {}},
        {"minor zero", 50000, 10000, 0, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000, {}},
        {"minor negative", 50000, 10000, -5, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000, {}},
        {"at most 20 ticks", 50000, 10000, 300, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000,
         range(300, 300, 20)},
        {"short bar in centimetres", 5000, 10000, 1000, "Metric", {"0", "50 cm"}, 1, 5000, range(1000, 1000, 4)},
        {"zero counts as default", 0, -1, 1000, "Metric", {"0", "1", "2", "3", "4", "5 m"}, 5, 50000,
         range(1000, 1000, 9)},
        {"not a number counts as default", std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), "Metric",
         {"0", "1", "2", "3", "4", "5 m"}, 5, 50000, {}},
        {"huge over tiny", 1e300, 1e-300, 0, "Metric", {}, 20, 2e-299, {}},
    };
    auto *bar = built();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bar->setTotalLength(c.total);
        bar->setMajorInterval(c.major);
        bar->setMinorInterval(c.minor);
        bar->setUnitFormat(QString::fromLatin1(c.format));
        bar->recompute();
        // An empty list marks the row whose quotient, 1e300 / 1e-300, overflows a double. Its
        // texts are left open, but the cap of 20 segments must still hold and use 21 labels.
        if (!c.labels.isEmpty()) {
            EXPECT_EQ(labels(bar), c.labels);
        } else {
            EXPECT_EQ(labels(bar).size(), 21);
        }
        const auto used = segments(bar);
        ASSERT_EQ(int(used.size()), c.segments);
        // The tolerance is relative because the ends range from 2e-299 to 200000; a fixed one
        // would accept anything for the tiny bar.
        EXPECT_NEAR(used.back().second, c.lastEnd, c.lastEnd * 1e-12);
        EXPECT_EQ(ticks(bar), c.ticks);
    }
}

TEST_F(ScaleBarTest, DamagedChildListIsLeftAlone)
{
    auto *bar = built();
    auto *segment = child<RectangleObject>(bar, 0);
    doc->removeObject(child<LineObject>(bar, 60)->id());
    ASSERT_EQ(bar->childrenLink().size(), 60);
    bar->setMajorInterval(20000);
    bar->recompute();
    // Had recompute() run, half of the new interval would stand here, 10000 instead of 5000.
    EXPECT_EQ(segment->corner2().x, 5000.0); // frozen at the last state

    // A child of the wrong kind at a slot is skipped, the rest still drawn.
    auto *other = built();
    auto *intruder = add<TextObject>();
    auto &list = other->childrenLink();
    // The list is copied before clearLinks(), so that the children can be linked again in their
    // old order with only slot 0 changed and the count still complete.
    std::vector<DocumentObject *> kids = list.linkedObjects();
    kids[0] = intruder;
    list.clearLinks();
    for (DocumentObject *kid : kids)
        list.addLink(kid);
    other->setTotalLength(20000);
    other->recompute();
    EXPECT_EQ(intruder->richText(), QString());
    EXPECT_EQ(segments(other).size(), 1u); // slot 0 is not a rectangle
    EXPECT_EQ(labels(other), QStringList({"0", "1", "2 m"}));
}

TEST_F(ScaleBarTest, UndoRedoNeverDuplicatesOrOrphansChildren)
{
    ScaleBar *bar = nullptr;
    // Building and resizing are separate transactions, so each can be undone by itself.
    inTransaction([&] { bar = built(); });
    const UniqueId id = bar->id();
    inTransaction([&] {
        bar->setTotalLength(25000);
        bar->recompute();
    });
    EXPECT_EQ(labels(bar).back(), "2.5 m");
    doc->undo();
    // The labels must be back without a call to recompute(), as the undo step restores the
    // children's own state too.
    EXPECT_EQ(labels(bar).back(), "5 m");
    EXPECT_EQ(segments(bar).size(), 5u);
    doc->redo();
    EXPECT_EQ(labels(bar).back(), "2.5 m");

    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->objects().size(), 0u);
    doc->redo();
    // The bar is looked up by id after the redo, since its removal means the earlier pointer
    // cannot be relied on.
    auto *again = qobject_cast<ScaleBar *>(doc->objectById(id));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(doc->objects().size(), 1u + ScaleBar::kChildCount);
    ASSERT_EQ(again->childrenLink().size(), ScaleBar::kChildCount);
    for (DocumentObject *kid : again->childrenLink().linkedObjects()) {
        ASSERT_NE(kid, nullptr);
        EXPECT_EQ(qobject_cast<SceneObject *>(kid)->parentGroupLink().linkedObject(), again);
    }
    again->recompute();
    // The restored bar must recognise the restored children as its own; building a second set
    // would add another 61 objects.
    again->buildChildren(doc.get());
    EXPECT_EQ(doc->objects().size(), 1u + ScaleBar::kChildCount);
    EXPECT_EQ(labels(again).back(), "5 m");
}
