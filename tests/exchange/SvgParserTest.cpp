// The SVG parser: definitions with their defaults, transforms and viewports,
// inherited paint, skipped content, texts, XML errors and hostile documents.
#include "SvgHostileDocuments.h"

#include "exchange/svg/SvgParser.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

using namespace VRO;

namespace {

// Wraps the body in a root svg that declares the xlink prefix, so rows may write xlink:href
// without tripping on an undeclared prefix. Both arguments are spliced in as raw text and the
// closing tag is always added, so a document that must be cut short or have another root goes
// straight to SvgParser::parse.
SvgParseResult parseSvg(const QByteArray &body, const QByteArray &svgAttributes = QByteArray())
{
    return SvgParser::parse("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                            + svgAttributes + ">" + body + "</svg>");
}

// A whole document and what its parse must give.
struct XmlRow
{
    const char *what;
    QByteArray svg;
    // Expected r.ok. BrokenXmlKeepsWhatWasReadBefore also uses it for the error text, which must
    // be empty exactly when this is true.
    bool ok;
    // Number of primitives expected even when ok is false, since shapes read before an XML error
    // are kept.
    int primitives;
};

// Compares x and y separately against an absolute tolerance. A NaN coordinate makes the comparison
// false, so a broken transform cannot pass as near.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

} // namespace

// Each row parses one gradient and hands it to its own predicate. The id must be 'g' in every row,
// because the loop looks the result up under that key.
TEST(SvgParser, GradientDefinitionsKeepTheirDescription)
{
    struct Row
    {
        const char *svg;
        // A predicate rather than a list of expected values, so a row checks just the fields it is
        // about.
        std::function<bool(const SvgGradientDef &)> holds;
    };
    // The rows fix how attributes are read. An x2 of '50%' becomes 0.5 and '200' stays 200, while
    // '10px' falls back to the default 1 yet still sets hasCoords. spreadMethod is trimmed and
    // lowercased; gradientUnits is trimmed but keeps its case, so 'userspaceonuse' is not
    // recognised. A reference needs its '#', and xlink:href wins over href when both are present.
    const Row rows[] = {
        {"<linearGradient id='g'><stop/><stop offset='1'/></linearGradient>",
         [](const SvgGradientDef &g) {
             // With no attributes the gradient runs from (0, 0) to (1, 0), pads, and is not in
             // user space. hasCoords stays false, which tells defaults apart from coordinates that
             // were written.
             return g.x1 == 0 && g.y1 == 0 && g.x2 == 1 && g.y2 == 0 && !g.userSpaceOnUse && g.spread == "pad"
                    && !g.hasCoords && !g.radial && g.stops.size() == 2;
         }},
        {"<linearGradient id='g' x2='50%'/>", [](const SvgGradientDef &g) { return g.x2 == 0.5 && g.hasCoords; }},
        {"<linearGradient id='g' x2='200'/>", [](const SvgGradientDef &g) { return g.x2 == 200; }},
        {"<linearGradient id='g' x2='10px'/>", [](const SvgGradientDef &g) { return g.x2 == 1 && g.hasCoords; }},
        {"<radialGradient id='g' fx='0.2'/>",
         [](const SvgGradientDef &g) {
             // One focal attribute is enough to set hasCoords, but hasFx and hasFy are tracked
             // separately. The centre and radius keep their default of 0.5.
             return g.radial && g.hasFx && !g.hasFy && g.hasCoords && g.fx == 0.2 && g.cx == 0.5 && g.r == 0.5;
         }},
        {"<linearGradient id='g' spreadMethod=' Reflect '/>", [](const SvgGradientDef &g) { return g.spread == "reflect"; }},
        {"<linearGradient id='g' gradientUnits='userspaceonuse'/>", [](const SvgGradientDef &g) { return !g.userSpaceOnUse; }},
        {"<linearGradient id='g' gradientUnits=' userSpaceOnUse'/>", [](const SvgGradientDef &g) { return g.userSpaceOnUse; }},
        {"<linearGradient id='g' xlink:href='#base'/>", [](const SvgGradientDef &g) { return g.href == "base"; }},
        {"<linearGradient id='g' href='base'/>", [](const SvgGradientDef &g) { return g.href.isEmpty(); }},
        {"<linearGradient id='g' href='#b' xlink:href='#a'/>", [](const SvgGradientDef &g) { return g.href == "a"; }},
        {"<linearGradient id='g' gradientTransform='scale(2)'/>",
         [](const SvgGradientDef &g) { return g.hasTransform && g.transform.m11() == 2; }},
        {"<linearGradient id='g'><stop offset='150%'/><stop offset='-0.2'/><stop/></linearGradient>",
         [](const SvgGradientDef &g) {
             // Offsets are clamped to 0..1, so 150% becomes 1 and -0.2 becomes 0, and a missing
             // offset is 0. The stops keep document order and are not raised to the offset before
             // them: the list reads 1, 0, 0.
             return g.stops.size() == 3 && g.stops[0].offset == 1 && g.stops[1].offset == 0 && g.stops[2].offset == 0;
         }},
        {"<linearGradient id='g'><stop stop-color='#ff0000' stop-opacity='0.5'/></linearGradient>",
         [](const SvgGradientDef &g) { return g.stops[0].color.red() == 255 && std::abs(g.stops[0].color.alphaF() - 0.5) < 1e-3; }},
        {"<linearGradient id='g'><stop stop-color='#ff0000' stop-opacity='0.5' style='stop-opacity:0.25'/></linearGradient>",
         [](const SvgGradientDef &g) { return std::abs(g.stops[0].color.alphaF() - 0.25) < 1e-3; }},
        {"<linearGradient id='g'><stop stop-color='none'/></linearGradient>",
         [](const SvgGradientDef &g) { return g.stops[0].color == QColor(0, 0, 0); }},
        {"<linearGradient id='g'><stop stop-color='rgba(0,0,255,0.5)' stop-opacity='0.5'/></linearGradient>",
         [](const SvgGradientDef &g) { return std::abs(g.stops[0].color.alphaF() - 0.25) < 1e-2; }},
        {"<linearGradient id='g'><stop stop-opacity='50%'/></linearGradient>",
         [](const SvgGradientDef &g) { return g.stops[0].color.alpha() == 0; }},
        {"<linearGradient id='g'><g><stop offset='0.3'/></g></linearGradient>",
         [](const SvgGradientDef &g) { return g.stops.size() == 1 && g.stops[0].offset == 0.3; }},
    };
    // The colour rows also fix how opacity combines. A stop-opacity in the style replaces the
    // attribute's, giving 0.25 instead of 0.5, while an alpha inside the colour is multiplied by
    // stop-opacity: 0.5 * 0.5 = 0.25.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.svg);
        // The gradient sits inside defs, a container whose shapes are skipped, so each row also
        // relies on definitions being gathered there.
        const SvgParseResult r = parseSvg(QByteArray("<defs>") + row.svg + "</defs>");
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // This must be an ASSERT before the lookup below: a missing gradient then ends the test
        // here instead of reaching predicates that index into stops.
        ASSERT_TRUE(r.gradients.contains("g"));
        EXPECT_TRUE(row.holds(r.gradients["g"]));
    }
    // Without an id nothing is stored, and the stops never become shapes.
    const SvgParseResult anonymous = parseSvg("<linearGradient><stop/><rect width='1' height='1'/></linearGradient>");
    EXPECT_TRUE(anonymous.gradients.isEmpty());
    EXPECT_TRUE(anonymous.primitives.isEmpty());
}

// Feeds more than the caps allow, 1000 stops against 256 and 10000 points against 4096, and
// expects the surplus to be dropped while the definition itself is kept.
TEST(SvgParser, GradientStopsAndClipPointsAreCapped)
{
    QByteArray stops;
    for (int i = 0; i < 1000; ++i)
        stops += "<stop offset='0.5'/>";
    // The points run 0,0 1,0 2,0 and so on, so each x equals its index. A last point of (4095, 0)
    // therefore shows that the first 4096 were kept, in order.
    QByteArray points;
    for (int i = 0; i < 10000; ++i)
        points += QByteArray::number(i) + ",0 ";
    const SvgParseResult r = parseSvg("<linearGradient id='g'>" + stops + "</linearGradient><clipPath id='c'><polygon points='"
                                      + points + "'/></clipPath>");
    EXPECT_EQ(r.gradients["g"].stops.size(), 256);
    EXPECT_EQ(r.clips["c"].points.size(), 4096);
    EXPECT_EQ(r.clips["c"].points.last(), QPointF(4095, 0));
}

// A filter is boiled down to one kind with one set of values. A blur alone stays a Blur, a blur
// with an offset becomes a DropShadow, and a filter with neither a blur nor a drop shadow is not
// stored.
TEST(SvgParser, FiltersReduceToABlurOrADropShadow)
{
    struct Row
    {
        const char *svg;
        // When false, the filter must be missing from the result and the remaining columns of the
        // row are not checked.
        bool stored;
        SvgFilterDef::Kind kind;
        double deviation, dx, dy;
        QColor colour;
        // Elements counted inside the filter, including those that do not affect the result and
        // those nested deeper. The feMerge row gives 6: blur, offset, flood, merge and its two
        // nodes.
        int primitives;
    };
    // Black at the default shadow alpha: 0xA0A0 of 0xFFFF is about 0.627, the same as 160 of 255.
    const QColor shadow = QColor::fromRgba64(0, 0, 0, 0xA0A0);
    // An feDropShadow without attributes takes 2 for its deviation and both offsets. Once one has
    // been read, a later blur does not override it: the deviation stays 2, not 9, though the blur
    // still counts as an element. A shadow built from blur and offset without a flood is opaque
    // black rather than the default shadow colour.
    const Row rows[] = {
        {"<feGaussianBlur stdDeviation='4'/>", true, SvgFilterDef::Blur, 4, 0, 0, shadow, 1},
        {"<feGaussianBlur stdDeviation='3'/><feOffset dx='2' dy='5'/><feFlood flood-color='blue' flood-opacity='0.4'/>"
         "<feMerge><feMergeNode/><feMergeNode/></feMerge>",
         true, SvgFilterDef::DropShadow, 3, 2, 5, QColor::fromRgbF(0, 0, 1, 0.4f), 6},
        {"<feGaussianBlur stdDeviation='3'/><feOffset dx='2' dy='5'/>", true, SvgFilterDef::DropShadow, 3, 2, 5,
         QColor(0, 0, 0), 2},
        {"<feDropShadow/>", true, SvgFilterDef::DropShadow, 2, 2, 2, shadow, 1},
        {"<feDropShadow flood-color='red' flood-opacity='0.5'/><feGaussianBlur stdDeviation='9'/>", true,
         SvgFilterDef::DropShadow, 2, 2, 2, QColor::fromRgbF(1, 0, 0, 0.5f), 2},
        {"<feGaussianBlur stdDeviation='2 3'/>", true, SvgFilterDef::Blur, 0, 0, 0, shadow, 1},
        {"<feOffset dx='3'/>", false, SvgFilterDef::None, 0, 0, 0, shadow, 1},
        {"<feColorMatrix/><feComposite/>", false, SvgFilterDef::None, 0, 0, 0, shadow, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.svg);
        const SvgParseResult r = parseSvg(QByteArray("<filter id='f'>") + row.svg + "</filter>");
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.filters.contains("f"), row.stored);
        if (!row.stored)
            continue;
        const SvgFilterDef &f = r.filters["f"];
        EXPECT_EQ(f.kind, row.kind);
        EXPECT_DOUBLE_EQ(f.stdDeviation, row.deviation);
        EXPECT_DOUBLE_EQ(f.dx, row.dx);
        EXPECT_DOUBLE_EQ(f.dy, row.dy);
        // rgb() leaves alpha out, so alpha is compared on its own next. Its tolerance of 2e-3
        // leaves room for rounding to 8 bits, which is off by at most 0.5 / 255, about 0.00196.
        EXPECT_EQ(f.color.rgb(), row.colour.rgb());
        EXPECT_NEAR(f.color.alphaF(), row.colour.alphaF(), 2e-3);
        EXPECT_EQ(f.primitiveCount, row.primitives);
    }
}

TEST(SvgParser, ClipPathsReduceToTheirFirstPolygon)
{
    struct Row
    {
        const char *svg;
        bool stored;
        int points;
        // For a circle or ellipse this is the point at angle zero, the centre plus the x radius:
        // cx 1 and rx 2 give (3, 0).
        QPointF first;
        // Set when a further shape had to be ignored. Turning a circle or ellipse into 32 points
        // does not set it, nor does dropping the later subpaths of a path.
        bool approximate;
    };
    // The first shape that yields an outline wins. A rect of zero width yields none, so the circle
    // after it is taken and the result does not count as approximate. A path gives its first
    // subpath alone, three points here, and shapes inside a group are found too. A clip in
    // objectBoundingBox units is not stored.
    const Row rows[] = {
        {"<clipPath id='c'><rect x='10' y='20' width='30' height='40'/></clipPath>", true, 4, {10, 20}, false},
        {"<clipPath id='c'><circle r='2'/><rect width='1' height='1'/></clipPath>", true, 32, {2, 0}, true},
        {"<clipPath id='c'><rect width='0' height='1'/><circle r='2'/></clipPath>", true, 32, {2, 0}, false},
        {"<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>", false, 0, {}, false},
        {"<clipPath id='c'><path d='M0 0 L1 0 L1 1 M5 5 L6 6'/></clipPath>", true, 3, {0, 0}, false},
        {"<clipPath id='c'><ellipse cx='1' rx='2' ry='1'/></clipPath>", true, 32, {3, 0}, false},
        {"<clipPath id='c'><g><polygon points='1,1 2,2 3,1'/></g></clipPath>", true, 3, {1, 1}, false},
        {"<clipPath id='c'><text>x</text><use/></clipPath>", false, 0, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.svg);
        const SvgParseResult r = parseSvg(row.svg);
        ASSERT_EQ(r.clips.contains("c"), row.stored);
        // Checked before the stored test, so clips that are rejected must also keep their content
        // from being drawn.
        EXPECT_TRUE(r.primitives.isEmpty());
        if (!row.stored)
            continue;
        const SvgClipDef &c = r.clips["c"];
        EXPECT_TRUE(c.valid);
        EXPECT_EQ(c.points.size(), row.points);
        EXPECT_TRUE(near(c.points.first(), row.first, 1e-9));
        EXPECT_EQ(c.approximate, row.approximate);
    }
}

// A definition without an id is read to its end and dropped, so its content
// never becomes shapes; one cut short by the end of the input keeps what was
// gathered.
TEST(SvgParser, DefinitionsWithoutIdOrCutShort)
{
    // An empty id is treated like a missing one. The rects inside the filter and the clip would
    // show up as primitives if reading resumed before the definition's end tag.
    const SvgParseResult anonymous =
        parseSvg("<filter><feGaussianBlur stdDeviation='2'/><rect width='1' height='1'/></filter>"
                 "<clipPath><rect width='1' height='1'/></clipPath><filter id=''><feGaussianBlur/></filter>");
    EXPECT_TRUE(anonymous.ok);
    EXPECT_TRUE(anonymous.filters.isEmpty());
    EXPECT_TRUE(anonymous.clips.isEmpty());
    EXPECT_TRUE(anonymous.primitives.isEmpty());

    struct Row
    {
        const char *what;
        QByteArray svg;
        std::function<bool(const SvgParseResult &)> holds;
    };
    // Opens the root without closing it, and the rows are parsed directly, because parseSvg would
    // append an end tag to the cut input.
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg'>";
    // An element whose own tag is cut off does not count. The second stop is lost, leaving one,
    // and the unfinished feOffset does not turn the blur into a drop shadow. The clip's rect is
    // complete, so its four corners are kept although the group and clipPath around it never end.
    const Row rows[] = {
        {"gradient", head + "<linearGradient id='g'><stop offset='0.2'/><stop offset='0.7'",
         [](const SvgParseResult &r) { return r.gradients.value("g").stops.size() == 1; }},
        {"filter", head + "<filter id='f'><feGaussianBlur stdDeviation='3'/><feOffset dx='1'",
         [](const SvgParseResult &r) {
             return r.filters.value("f").kind == SvgFilterDef::Blur && r.filters.value("f").stdDeviation == 3;
         }},
        {"clip", head + "<clipPath id='c'><g><rect width='2' height='3'/>",
         [](const SvgParseResult &r) { return r.clips.value("c").points.size() == 4; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const SvgParseResult r = SvgParser::parse(row.svg);
        // The result is marked as failed but still filled. The predicates look up with value(),
        // which yields a default object for a missing id, and such an object fails the checks.
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(row.holds(r));
    }
}

TEST(SvgParser, TransformsAndViewportsCompose)
{
    struct Row
    {
        const char *svgAttributes;
        const char *body;
        // A point in the shape's own coordinates. The next field is where the primitive's whole
        // transform, viewport included, must carry it.
        QPointF in;
        QPointF out;
        // The document size expected in the result, with 0 for both when neither the attributes
        // nor a usable viewBox give one.
        double width, height;
    };
    // User units in a millimetre at 96 to the inch, about 3.78. A root of 100mm is thus about 378
    // wide.
    const double mm = 96 / 25.4;
    // Inner transforms apply first: (1, 0) is scaled to (2, 0), then moved to (12, 0). For the 400
    // by 100 box the smaller scale, 1, is used and the spare 300 is halved, so x starts at 150.
    // With one length given, that length sets the scale, 200 / 100 = 2, and the other size comes
    // from the viewBox. A viewBox of zero width or with three numbers is ignored. A nested svg
    // supplies the size when the root has none.
    const Row rows[] = {
        {"", "<g transform='translate(10,0)'><rect transform='scale(2)' x='1' y='0' width='1' height='1'/></g>",
         {1, 0}, {12, 0}, 0, 0},
        {"width='100mm' height='50mm' viewBox='0 0 100 50'", "<rect width='1' height='1'/>", {1, 1}, {mm, mm},
         100 * mm, 50 * mm},
        {"viewBox='10 10 200 100'", "<rect width='1' height='1'/>", {0, 0}, {-10, -10}, 200, 100},
        // Wider than its box: scaled by the height and centred across.
        {"width='400' height='100' viewBox='0 0 100 100'", "<rect width='1' height='1'/>", {0, 0}, {150, 0}, 400, 100},
        {"width='200' viewBox='0,0,100,50'", "<rect width='1' height='1'/>", {1, 1}, {2, 2}, 200, 50},
        {"height='100' viewBox='0 0 100 50'", "<rect width='1' height='1'/>", {1, 1}, {2, 2}, 100, 100},
        {"width='10' height='10' viewBox='0 0 0 10'", "<rect width='1' height='1'/>", {1, 1}, {1, 1}, 10, 10},
        {"viewBox='0 0 10'", "<rect width='1' height='1'/>", {1, 1}, {1, 1}, 0, 0},
        {"", "<svg width='50' height='50' viewBox='0 0 5 5'><rect width='1' height='1'/></svg>", {1, 1}, {10, 10}, 50, 50},
        {"transform='translate(5)'", "<rect width='1' height='1'/>", {0, 0}, {5, 0}, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.svgAttributes) + " " + row.body);
        const SvgParseResult r = parseSvg(row.body, row.svgAttributes);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The check below reads primitives[0], so the count has to be asserted first.
        ASSERT_EQ(r.primitives.size(), 1);
        EXPECT_TRUE(near(r.primitives[0].transform.map(row.in), row.out, 1e-9))
            << r.primitives[0].transform.map(row.in).x() << ", " << r.primitives[0].transform.map(row.in).y();
        EXPECT_DOUBLE_EQ(r.width, row.width);
        EXPECT_DOUBLE_EQ(r.height, row.height);
    }
}

TEST(SvgParser, ShapesTheirConditionsAndInheritedPaint)
{
    // Mixes shapes that must survive with ones that must vanish: a rect or circle without extent,
    // an ellipse with one zero radius and a polyline of a single point leave no primitive. The
    // indices used below count the survivors alone, so adding a shape here shifts them.
    const SvgParseResult r = parseSvg(
        "<g opacity='0.5' fill='red' stroke='blue' filter='url(#f)' clip-path='url(#c)'>"
        "<rect width='10mm' height='5mm' fill-opacity='0.8'/>"
        "<rect width='0' height='5'/><circle r='0'/><circle r='2' style='fill:none;stroke:green'/>"
        "<line x1='1' y1='1' x2='1' y2='1' filter='url(#own)'/>"
        "<polygon points='0,0 10,0'/><polyline points='3,3'/>"
        "<ellipse rx='2' ry='0'/><ellipse rx='2' ry='1' clip-path='url(#mine)'/>"
        "<rect width='2' height='2' rx='1'/><rect width='2' height='2' ry='0.5'/>"
        "</g>"
        "<path d='M 0 0 L 10 0 M 5 5'/><path d='M0 0 L1 1 Z M2 2 L3 3'/>"
        "<image width='1' height='1'/><text>  </text>");
    ASSERT_TRUE(r.ok);
    // Seven come from the group and three from the two paths. The first path drops its trailing
    // lone move, and the second is split into a closed and an open primitive.
    ASSERT_EQ(r.primitives.size(), 10);
    const SvgPrimitive &rect = r.primitives[0];
    EXPECT_EQ(rect.kind, SvgPrimitive::Rect);
    // A shape's '10mm' is read as plain 10, unlike the root's size, which is converted to user
    // units.
    EXPECT_EQ(rect.width, 10);
    EXPECT_EQ(rect.height, 5);
    // The rect's own fill-opacity of 0.8 replaces the group's 0.5 rather than multiplying to 0.4.
    // The stroke has no value of its own and keeps the 0.5.
    EXPECT_DOUBLE_EQ(rect.paint.fillOpacity, 0.8);
    EXPECT_DOUBLE_EQ(rect.paint.strokeOpacity, 0.5);
    EXPECT_EQ(rect.paint.fillColor, QColor(255, 0, 0));
    // Group effects are not handed down; only a shape's own reference counts.
    EXPECT_TRUE(rect.filterId.isEmpty());
    EXPECT_TRUE(rect.clipId.isEmpty());
    const SvgPrimitive &circle = r.primitives[1];
    EXPECT_FALSE(circle.paint.hasFill);
    EXPECT_EQ(circle.paint.strokeColor, QColor(0, 128, 0));
    // A line from a point to itself is kept, unlike the other shapes without extent. Its own
    // filter reference is not recorded.
    const SvgPrimitive &line = r.primitives[2];
    EXPECT_EQ(line.kind, SvgPrimitive::Line);
    EXPECT_TRUE(line.filterId.isEmpty());
    // A polygon has no kind of its own: it is a Polyline marked closed, even with two points.
    EXPECT_EQ(r.primitives[3].kind, SvgPrimitive::Polyline);
    EXPECT_TRUE(r.primitives[3].closed);
    EXPECT_EQ(r.primitives[4].clipId, "mine");
    // A corner radius given for one axis is used for both, here from rx and in the next rect from
    // ry.
    EXPECT_EQ(r.primitives[5].rx, 1);
    EXPECT_EQ(r.primitives[5].ry, 1);
    EXPECT_EQ(r.primitives[6].rx, 0.5);
    EXPECT_EQ(r.primitives[7].kind, SvgPrimitive::Path);
    EXPECT_FALSE(r.primitives[7].closed);
    EXPECT_TRUE(r.primitives[8].closed);
    EXPECT_FALSE(r.primitives[9].closed);
    // Counts path elements, not the primitives they split into. The blank text likewise counts in
    // textCount though it leaves no primitive, and the image goes into droppedImages without also
    // raising droppedOther.
    EXPECT_EQ(r.pathCount, 2);
    EXPECT_EQ(r.droppedImages, 1);
    EXPECT_EQ(r.textCount, 1);
    EXPECT_EQ(r.droppedOther, 0);
}

TEST(SvgParser, StyleBeatsAttributesAndEveryElementStartsFromItsParent)
{
    struct Row
    {
        const char *body;
        int shapes;
        QColor fill;
        bool hasStroke;
        // Compared just when hasStroke is true; the other rows fill it with black as a
        // placeholder.
        QColor stroke;
        double strokeWidth;
        QPointF origin; // where the first shape's (0, 0) lands
    };
    const QColor black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255), lime(0, 255, 0);
    // Later declarations win within a style, and one without a colon is skipped while the rest is
    // still read: 'fill;;stroke:red;' sets the stroke and leaves the fill black. The nearest
    // stroke-width counts, 5 over the group's 3. Paint set on a title, desc or tspan must not leak
    // to the shape that follows.
    const Row rows[] = {
        {"<rect width='1' height='1' fill='red' style='fill:blue'/>", 1, blue, false, black, 1, {}},
        {"<rect width='1' height='1' style='fill:red;fill:lime'/>", 1, lime, false, black, 1, {}},
        {"<rect width='1' height='1' style='fill;;stroke:red;'/>", 1, black, true, red, 1, {}},
        {"<g fill='red'><g stroke='blue'><rect width='1' height='1'/></g></g>", 1, red, true, blue, 1, {}},
        {"<g style='stroke-width:3'><rect width='1' height='1' stroke-width='5'/></g>", 1, black, false, black, 5, {}},
        // What a closed group set does not reach its next sibling.
        {"<g fill='red' transform='translate(4,0)'></g><rect width='1' height='1'/>", 1, black, false, black, 1, {}},
        // Every child of a switch is read, not only the first.
        {"<switch fill='red'><rect width='1' height='1'/><circle r='1'/></switch>", 2, red, false, black, 1, {}},
        // Elements not named are read as groups.
        {"<foo transform='translate(3,0)' fill='red'><rect width='1' height='1'/></foo>", 1, red, false, black, 1,
         {3, 0}},
        {"<title fill='red'>t</title><desc stroke='red'/><rect width='1' height='1'/>", 1, black, false, black, 1, {}},
        {"<a transform='translate(0,2)'><tspan fill='blue'/><rect width='1' height='1'/></a>", 1, black, false, black,
         1, {0, 2}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.body);
        const SvgParseResult r = parseSvg(row.body);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.primitives.size(), row.shapes);
        // Each shape of a row must carry the same paint, which matters for the switch row with its
        // two shapes. The origin is checked for the first shape alone.
        for (const SvgPrimitive &p : r.primitives) {
            EXPECT_EQ(p.paint.fillColor, row.fill);
            EXPECT_EQ(p.paint.hasStroke, row.hasStroke);
            if (row.hasStroke) {
                EXPECT_EQ(p.paint.strokeColor, row.stroke);
            }
            EXPECT_DOUBLE_EQ(p.paint.strokeWidth, row.strokeWidth);
        }
        EXPECT_TRUE(near(r.primitives[0].transform.map(QPointF(0, 0)), row.origin));
    }
}

// Drawings exported with a style sheet name their paint by class: a shape
// painted only through its classes is drawn in those colours, not black.
TEST(SvgParser, ClassRulesOfAStyleSheetPaintTheirShapes)
{
    struct Row
    {
        const char *what;
        QByteArray body;
        QColor fill;
        bool hasStroke;
        QColor stroke;
    };
    const QColor black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255), lime(0, 255, 0);
    const QColor grey(0xCC, 0xCC, 0xCC), ink(0x1D, 0x1D, 0x1B);
    const QByteArray rect = "<rect width='1' height='1' class='a'/>";
    // Together the rows set the order of precedence: the element's own style, then its classes,
    // then its attributes. The sheet is applied as reading goes, so one placed after the shape has
    // no effect. Selectors other than a single plain class are dropped whole: '.b .a' and
    // '.a:hover' do not paint class a. Broken input costs just the rule it touches: after
    // '.a{fill:{red}}' the next rule still sets the stroke.
    const Row rows[] = {
        {"a class's fill and stroke", "<style>.a{fill:#CCCCCC;stroke:#1D1D1B;stroke-miterlimit:10;}</style>" + rect,
         grey, true, ink},
        {"as the exporter writes it", "<style type='text/css'>\n\t.st0{fill-rule:evenodd;fill:#CCCCCC;}\n</style>"
                                      "<rect width='1' height='1' class='st0'/>",
         grey, false, black},
        {"the class beats the attribute", "<style>.a{fill:red}</style><rect width='1' height='1' class='a' fill='blue'/>",
         red, false, black},
        {"the element's own style beats the class",
         "<style>.a{fill:red}</style><rect width='1' height='1' class='a' style='fill:lime'/>", lime, false, black},
        {"two classes", "<style>.a{fill:red} .b{stroke:blue}</style><rect width='1' height='1' class=' a  b '/>", red,
         true, blue},
        {"a list of selectors", "<style>.x, .a {fill:red}</style>" + rect, red, false, black},
        {"in character data", "<style><![CDATA[.a{fill:red}]]></style>" + rect, red, false, black},
        {"a comment", "<style>/* .a{fill:blue} */ .a{fill:red}</style>" + rect, red, false, black},
        {"a later rule adds to an earlier", "<style>.a{fill:red} .a{fill:blue;stroke:red}</style>" + rect, blue, true,
         red},
        {"the group's class reaches its children",
         "<style>.a{fill:red}</style><g class='a'><rect width='1' height='1'/></g>", red, false, black},
        {"other selectors are not read", "<style>rect{fill:red} #r{fill:red} *{fill:red} .b .a{fill:red} "
                                         ".a:hover{fill:red} [class]{fill:red}</style>"
                                         "<rect id='r' width='1' height='1' class='a'/>",
         black, false, black},
        {"a class not defined", "<style>.b{fill:red}</style>" + rect, black, false, black},
        {"a sheet after the shape", rect + "<style>.a{fill:red}</style>", black, false, black},
        {"a rule without its end", "<style>.a{fill:red</style>" + rect, black, false, black},
        {"braces out of order", "<style>}}.a{fill:red}{{</style>" + rect, red, false, black},
        {"a brace inside a rule", "<style>.a{fill:{red}} .a{stroke:blue}</style>" + rect, black, true, blue},
        {"a comment without its end", "<style>.a{fill:red} /* .a{fill:blue}</style>" + rect, red, false, black},
        {"a selector of strange letters", "<style>.a\"b{fill:red} .{fill:red}</style>" + rect, black, false, black},
        {"a sheet in a skipped container", "<defs><style>.a{fill:red}</style></defs>" + rect, red, false, black},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const SvgParseResult r = parseSvg(row.body);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.primitives.size(), 1);
        const SvgPaint &paint = r.primitives[0].paint;
        EXPECT_EQ(paint.fillColor, row.fill) << paint.fillColor.name().toStdString();
        EXPECT_EQ(paint.hasStroke, row.hasStroke);
        if (row.hasStroke)
            EXPECT_EQ(paint.strokeColor, row.stroke) << paint.strokeColor.name().toStdString();
    }
}

// A style sheet of any size is read within its bounds: of a huge one, or one
// of very many rules, only what fits is kept, and the shapes still parse.
TEST(SvgParser, AHugeStyleSheetIsReadWithinItsBound)
{
    // The rule for class a comes last, after 200000 others, and c1 is among the first. The shape
    // names both, so its colour tells which rules were kept: red from c1, blue if the last one had
    // been.
    QByteArray many = "<style>";
    for (int i = 0; i < 200000; ++i)
        many += ".c" + QByteArray::number(i) + "{fill:red}";
    many += ".a{fill:blue}</style><rect width='1' height='1' class='a c1'/>";
    // One rule whose closing brace lies 8 MiB after its start. The valid fill:red comes first on
    // purpose, as it would paint the shape if the cut rule were applied in part.
    QByteArray long_ = "<style>.a{fill:red;" + QByteArray(8 * 1024 * 1024, 'x') + "}</style>"
                       "<rect width='1' height='1' class='a'/>";
    for (const QByteArray *body : {&many, &long_}) {
        const SvgParseResult r = parseSvg(*body);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.primitives.size(), 1);
    }
    // The first rules within the cap paint; the rule past it is not kept.
    EXPECT_EQ(parseSvg(many).primitives[0].paint.fillColor, QColor(255, 0, 0));
    // A rule cut off by the cap is not read half.
    EXPECT_EQ(parseSvg(long_).primitives[0].paint.fillColor, QColor(0, 0, 0));
}

TEST(SvgParser, SkippedContainersHoldNoShapesButCount)
{
    // Each container ends with an empty element of its own name. The end of that inner element
    // must not upset the tracking of the outer one, and the rect after the container must still be
    // drawn.
    for (const char *container : {"defs", "symbol", "pattern", "mask", "marker"}) {
        SCOPED_TRACE(container);
        const QByteArray c(container);
        const SvgParseResult r = parseSvg("<" + c + "><rect width='1' height='1'/><path d='M0 0 L1 1'/><image/>"
                                          "<text>t</text><linearGradient id='g'/><" + c + "/></" + c + ">"
                                          "<rect width='2' height='2'/>");
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.primitives.size(), 1);
        // The skipped rect has width 1 and the one outside has width 2, so this shows that the
        // right one was kept.
        EXPECT_EQ(r.primitives[0].width, 2);
        // Skipping holds back the primitives, not the bookkeeping: path, image and text are still
        // counted and the gradient is still stored.
        EXPECT_EQ(r.pathCount, 1);
        EXPECT_EQ(r.droppedImages, 1);
        EXPECT_EQ(r.textCount, 1);
        EXPECT_TRUE(r.gradients.contains("g"));
    }
}

TEST(SvgParser, TextsGatherTheirSpansIntoOnePrimitive)
{
    struct Row
    {
        const char *svg;
        QStringList texts;
        // The name of the text, taken from data-field or the inkscape label, with the id as a
        // fallback: 'lab' beats 't' when both are present. It is empty when none is given.
        QString label;
    };
    // White space is dropped where it stands alone between tags. The space in 'Hello ' belongs to
    // a run with letters and survives, giving 'Hello World'.
    const Row rows[] = {
        {"<text x='5' y='9' data-field='title'>Hello <tspan>World</tspan></text>", {"Hello World"}, "title"},
        {"<text><tspan>A</tspan> <tspan>B</tspan></text>", {"AB"}, ""},
        {"<text id='t' inkscape:label='lab' xmlns:inkscape='x'>x</text>", {"x"}, "lab"},
        {"<text id='t'>x</text>", {"x"}, "t"},
        // A text inside a text is stored once, by its own end.
        {"<text>A<text>B</text>C</text>", {"B"}, ""},
        {"<text>one</text><text>two</text>", {"one", "two"}, ""},
        {"<text><![CDATA[a<b]]></text>", {"a<b"}, ""},
        // White space between spans is dropped however it is written.
        {"<text><tspan>A</tspan><![CDATA[ ]]><tspan>B</tspan></text>", {"AB"}, ""},
        {"<text><tspan>A</tspan>&#32;<tspan>B</tspan></text>", {"AB"}, ""},
        {"<text><tspan>A</tspan>\n\t <tspan>B</tspan></text>", {"AB"}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.svg);
        const SvgParseResult r = parseSvg(row.svg);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList texts;
        for (const SvgPrimitive &p : r.primitives) {
            EXPECT_EQ(p.kind, SvgPrimitive::Text);
            texts << p.text;
        }
        EXPECT_EQ(texts, row.texts);
        if (!r.primitives.isEmpty()) {
            EXPECT_EQ(r.primitives[0].label, row.label);
        }
    }
    const SvgParseResult placed = parseSvg("<text x='5' y='9' font-size='20' text-anchor='end'>Hi</text>");
    // x and y are kept apart from the transform as the text's position. The anchor is stored as a
    // number, where 'end' is 2.
    EXPECT_EQ(placed.primitives[0].textPos, QPointF(5, 9));
    EXPECT_EQ(placed.primitives[0].paint.fontSize, 20);
    EXPECT_EQ(placed.primitives[0].paint.textAnchor, 2);
}

TEST(SvgParser, BrokenXmlKeepsWhatWasReadBefore)
{
    // The garbage row passes its length, 9, because its first byte is zero and would otherwise end
    // the string at once. A root other than svg is accepted and its shapes are read. An undeclared
    // prefix fails on the rect's own tag, so that rect is not kept, while the mismatched end tag
    // comes after a complete rect, which is.
    const XmlRow rows[] = {
        {"bare svg", "<svg width='30' height='20'/>", true, 0},
        {"cut off", "<svg><rect width='1' height='1'/><rect width='2' height='2'/><rect wid", false, 2},
        {"empty", "", false, 0},
        {"not xml", QByteArray("\x00\x01garbage", 9), false, 0},
        {"mismatched", "<svg><g><rect width='1' height='1'/></svg>", false, 1},
        {"no svg root", "<html><rect width='1' height='1'/></html>", true, 1},
        {"undeclared prefix", "<svg><rect a:b='1' width='1' height='1'/></svg>", false, 0},
    };
    for (const XmlRow &row : rows) {
        SCOPED_TRACE(row.what);
        const SvgParseResult r = SvgParser::parse(row.svg);
        EXPECT_EQ(r.ok, row.ok);
        EXPECT_EQ(r.error.isEmpty(), row.ok);
        EXPECT_EQ(r.primitives.size(), row.primitives);
    }
    const SvgParseResult bare = SvgParser::parse("<svg width='30' height='20'/>");
    EXPECT_EQ(bare.width, 30);
    EXPECT_EQ(bare.height, 20);
}

TEST(SvgParser, HostileDocumentsEndQuicklyWithoutLoadingAnything)
{
    // External entities and DTDs are not an error: the parse succeeds and the reference
    // contributes nothing, so the text is empty and leaves no primitive. The expansion bomb must
    // fail instead. The nested groups must still yield the one shape inside, which a parser
    // recursing once a level could miss by running out of stack.
    const XmlRow rows[] = {
        {"entity expansion bomb", test::entityExpansionBomb(), false, 0},
        {"external entity", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg><text>&x;</text></svg>",
         true, 0},
        {"external DTD", "<!DOCTYPE svg SYSTEM 'file:///etc/passwd'><svg><rect width='1' height='1'/></svg>", true, 1},
        {"parameter entity", "<!DOCTYPE svg [<!ENTITY % p SYSTEM 'file:///etc/passwd'> %p;]><svg/>", true, 0},
        {"100 000 nested groups", test::nestedGroups(100000), true, 1},
    };
    for (const XmlRow &row : rows) {
        SCOPED_TRACE(row.what);
        QElapsedTimer clock;
        clock.start();
        const SvgParseResult r = SvgParser::parse(row.svg);
        // elapsed() is in milliseconds, so the bound is 20 seconds for each document.
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(r.ok, row.ok) << r.error.toStdString();
        EXPECT_EQ(r.primitives.size(), row.primitives);
        // On Unix systems the named file normally has an entry starting with 'root:', so finding
        // that in a text would mean its content got in.
        for (const SvgPrimitive &p : r.primitives)
            EXPECT_FALSE(p.text.contains("root:")) << "a local file was read";
    }
}

TEST(SvgParser, OnePathOfFiftyMegabytesStaysWithinTheBudget)
{
    // Two bytes a number: the densest curve data there is.
    QByteArray d = "M0 0c";
    // The minus sign also separates the numbers, so no spaces are needed. Six numbers make one
    // relative cubic curve in 12 bytes, which puts about 4.4 million curves into the 50 << 20
    // bytes.
    const QByteArray curve = "-0-0-0-0-0-0";
    d.reserve(50 << 20);
    while (d.size() < (50 << 20))
        d += curve;
    const SvgParseResult r = SvgParser::parse("<svg><path d='" + d + "'/></svg>");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.primitives.size(), 1);
    EXPECT_LE(r.primitives[0].points.size(), SvgParser::kPointBudget);
    // More than half the budget must be used, so the oversized path is kept in part instead of
    // being thrown away or cut far too early. The cut is recorded once in droppedOther.
    EXPECT_GT(r.primitives[0].points.size(), SvgParser::kPointBudget / 2);
    EXPECT_EQ(r.droppedOther, 1);
}

TEST(SvgParser, ParsesOnManyThreadsAtOnceAlike)
{
    // Each pass adds a rect and an arc path, so 200 passes give the 400 primitives asserted below.
    // The varying rotation makes neighbouring transforms differ, so mixed-up results would show.
    QByteArray body;
    for (int i = 0; i < 200; ++i)
        body += "<rect x='" + QByteArray::number(i) + "' width='3mm' height='2' transform='rotate(" + QByteArray::number(i)
                + ")' style='fill:rgb(1,2,3)'/><path d='M0 0 A 5 5 0 0 1 10 0'/>";
    const QByteArray svg = "<svg width='10mm' height='10mm' viewBox='0 0 10 10'>" + body + "</svg>";
    QList<QFuture<SvgParseResult>> runs;
    // svg is captured by value, so a task still running does not depend on this function's locals
    // if an assertion returns early.
    for (int i = 0; i < 8; ++i)
        runs.append(QtConcurrent::run([svg] { return SvgParser::parse(svg); }));
    // Runs on the test's own thread while the eight tasks may still be working, so it adds to the
    // overlap as well as giving the reference result.
    const SvgParseResult alone = SvgParser::parse(svg);
    ASSERT_EQ(alone.primitives.size(), 400);
    for (QFuture<SvgParseResult> &run : runs) {
        // Waits until that task has finished, so the comparison never sees a partly filled result.
        const SvgParseResult r = run.result();
        ASSERT_EQ(r.primitives.size(), alone.primitives.size());
        for (qsizetype i = 0; i < r.primitives.size(); ++i) {
            // Compared without a tolerance of its own: the same bytes go through the same
            // arithmetic, so a difference would point to state shared between parses.
            EXPECT_EQ(r.primitives[i].transform, alone.primitives[i].transform);
            EXPECT_EQ(r.primitives[i].points, alone.primitives[i].points);
        }
    }
}
