/*
 * Checks the rectangle DrawnBounds::of gives for what is drawn, which can be larger than the
 * bounds the model keeps. The first test compares texts and a tag with their model bounds and with
 * each other; the second feeds in extreme numbers, broken markup and groups that contain
 * themselves or repeat their members. The fixture's text helper builds the texts for both, and a
 * text without a width and height sizes itself.
 */
#include "scene/data/paperwork/DrawnBounds.h"

#include "scene/data/SceneObjectFixtures.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;
using VRO::testing::SceneFixture;

namespace {

class DrawnBoundsTest : public SceneFixture
{
protected:
    // The zero defaults make a text that sizes itself; passing both sizes makes a boxed one.
    TextObject *text(const QString &html, double width = 0.0, double height = 0.0)
    {
        auto *t = add<TextObject>();
        t->setRichText(html);
        t->setWidth(width);
        t->setHeight(height);
        return t;
    }

    static bool finite(const QRectF &r)
    {
        return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
    }
};

// A text that sizes itself covers its value as laid out, where the model
// keeps only a point; a boxed text covers its box; a tag covers its parts.
TEST_F(DrawnBoundsTest, SelfSizingTextsCoverTheirValueAndTagsTheirParts)
{
    TextObject *number = text(QStringLiteral("<p>101</p>"));
    number->setLocation({500.0, 100.0, 0.0});
    EXPECT_LT(number->worldBounds().width(), 1e-6) << "the model keeps no size for it";
    const QRectF drawn = DrawnBounds::of(number);
    EXPECT_GT(drawn.width(), 10.0);
    EXPECT_GT(drawn.height(), 10.0);
    // The margin of one unit admits a location that lies on the edge of the rectangle or just
    // outside it.
    EXPECT_TRUE(drawn.adjusted(-1, -1, 1, 1).contains(QPointF(500.0, 100.0))) << "about its own place";
    TextObject *longer = text(QStringLiteral("<p>101 / 23</p>"));
    EXPECT_GT(DrawnBounds::of(longer).width(), drawn.width());
    TextObject *twoLines = text(QStringLiteral("<p>101</p><p>23</p>"));
    // A second paragraph should nearly double the height. Asking for 1.5 times leaves room for
    // spacing that does not grow with the lines: a height of 100 must become more than 150.
    EXPECT_GT(DrawnBounds::of(twoLines).height(), 1.5 * drawn.height());

    TextObject *boxed = text(QStringLiteral("<p>101</p>"), 600.0, 240.0);
    EXPECT_EQ(DrawnBounds::of(boxed), boxed->worldBounds());

    auto *tag = add<DataTagInstance>();
    for (SceneObject *part : {static_cast<SceneObject *>(number), static_cast<SceneObject *>(boxed)}) {
        // Membership is written on both sides: the tag lists the part, and the part links back to
        // the tag.
        tag->childrenLink().addLink(part);
        part->parentGroupLink().setLink(tag);
    }
    EXPECT_EQ(DrawnBounds::of(tag), DrawnBounds::of(number).united(DrawnBounds::of(boxed)));
    EXPECT_EQ(DrawnBounds::of(nullptr), QRectF(0, 0, 0, 0));
}

// Values a damaged or hostile file can hold: the bounds stay finite or
// empty, and groups that list themselves or one group many times end.
TEST_F(DrawnBoundsTest, DamagedTextsAndGroupsGiveFiniteBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *name;
        QString html;
        double fontSize;
        glm::dvec3 location;
        double rotation;
    } cases[] = {
        {"a font size that is not a number", QStringLiteral("<p>1</p>"), nan, {0, 0, 0}, 0.0},
        {"an infinite font size", QStringLiteral("<p>1</p>"), inf, {0, 0, 0}, 0.0},
        {"a negative font size", QStringLiteral("<p>1</p>"), -5.0, {0, 0, 0}, 0.0},
        {"an infinite place", QStringLiteral("<p>1</p>"), 12.0, {inf, 0, 0}, 0.0},
        {"a place that is not a number", QStringLiteral("<p>1</p>"), 12.0, {nan, nan, 0}, 0.0},
        {"a turn that is not a number", QStringLiteral("<p>1</p>"), 12.0, {0, 0, 0}, nan},
        {"no text at all", QString(), 12.0, {0, 0, 0}, 0.0},
        {"broken markup", QStringLiteral("<p><span style='font-size:1e308pt'>{object."), 12.0, {0, 0, 0}, 0.0},
        {"many lines", QStringLiteral("<p>x</p>").repeated(2000), 12.0, {0, 0, 0}, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TextObject *t = text(c.html);
        t->setFontSize(c.fontSize);
        t->setLocation(c.location);
        t->setRotation({0.0, 0.0, c.rotation});
        const QRectF r = DrawnBounds::of(t);
        // An empty rectangle passes even when its position is not finite, as may happen with an
        // infinite location. A NaN width or height fails both halves, since NaN equals nothing.
        EXPECT_TRUE(finite(r) || (r.width() == 0.0 && r.height() == 0.0)) << r.x() << " " << r.width();
    }

    // A group that lists itself, and a chain whose every level lists the
    // next a hundred times over.
    auto *self = add<SceneGroup>();
    self->childrenLink().addLink(self);
    // The group has no member but itself, so nothing can enlarge its own bounds, and the walk must
    // stop on meeting it again.
    EXPECT_EQ(DrawnBounds::of(self), self->worldBounds());
    SceneGroup *top = add<SceneGroup>();
    SceneGroup *level = top;
    // Twelve levels of a hundred links each make 100^12, or 10^24, paths down to the text.
    // Following every path would never finish in practice, so repeated groups must not be walked
    // afresh each time.
    for (int depth = 0; depth < 12; ++depth) {
        auto *next = add<SceneGroup>();
        for (int i = 0; i < 100; ++i)
            level->childrenLink().addLink(next);
        level = next;
    }
    level->childrenLink().addLink(text(QStringLiteral("<p>end</p>")));
    EXPECT_TRUE(finite(DrawnBounds::of(top)));
}

} // namespace
