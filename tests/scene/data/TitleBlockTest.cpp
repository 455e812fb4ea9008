/*
 * Exercises title blocks with GoogleTest: the fixed cell grid, slot lists and their JSON, the
 * resolver that turns slots and part sizes into rectangles in millimetres, and the instances that
 * copy part objects onto a sheet. The tests that regenerate start from SheetFixture, link a sheet
 * and a layout to an instance, and read the copies back in scene units, ten to the millimetre. The
 * starter tests build the standard layout and feed it to the same resolver. The fixture leaves its
 * first transaction open, so tests that look at undo steps commit it before they go on.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "support/DocumentState.h"

#include <functional>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// The attribute is found by name and cast to its concrete type, and the result is used unchecked.
// The name must therefore belong to an AttributeString of this object; a wrong name or type is a
// null dereference, not a failed expectation.
void setString(DocumentObject *object, const char *name, const QString &value)
{
    dynamic_cast<AttributeString *>(object->attributeByName(QLatin1String(name)))->setValue(value);
}

// Same contract as setString, for an AttributeFloat. It writes the raw attribute, so values such
// as 0 or -5 get in and the code that reads them has to cope.
void setFloat(DocumentObject *object, const char *name, double value)
{
    dynamic_cast<AttributeFloat *>(object->attributeByName(QLatin1String(name)))->setValue(value);
}

void setBool(DocumentObject *object, const char *name, bool value)
{
    dynamic_cast<AttributeBool *>(object->attributeByName(QLatin1String(name)))->setValue(value);
}

// A sheet with its space, ready for title blocks.
struct SheetFixture
{
    // The document owns everything the fixture creates; paper, space and the pointers returned by
    // the helpers are borrowed and last only as long as their object stays in the document.
    Document doc;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *space = nullptr;

    SheetFixture()
    {
        registerDocumentTypes();
        // This transaction stays open when the constructor returns, so a test can go on adding
        // objects. A test that counts undo steps, or undoes, must commit it first or its own edits
        // end up in this step.
        doc.openTransaction("Setup");
        paper = doc.addObject<PaperProperties>();
        paper->setPaperSize(PaperProperties::A4);
        paper->setOrientation(PaperProperties::Portrait);
        // A4 portrait is 210 x 297 mm, so margins of 10 mm leave a printable area at (10, 10) of
        // 190 x 277 mm, whose bottom-right corner is (200, 287). The expected positions on this
        // sheet follow from that corner.
        paper->setMargins(10.0, 10.0, 10.0, 10.0);
        // The label is what {sheet.name} resolves to in the texts and what a linked title cell
        // shows.
        paper->setLabel(QStringLiteral("Ground Plan"));
        space = doc.addObject<GeneralSceneDescription>();
        // The link runs from the space to the paper. A paper that no space links to has no sheet
        // to draw on, and syncSheetTitleBlock gives it no instance.
        space->paperSetupLink().setLink(paper);
    }

    // A title block part whose only content is the given objects.
    Asset *part(const std::vector<SceneObject *> &content)
    {
        auto *asset = doc.addObject<Asset>();
        asset->setTitleBlockPart(true);
        // Membership is recorded on both sides: the object names its asset and the asset lists the
        // object. The order of the content is kept, and tests rely on it when they take child 0 or
        // 1 of an instance as the copy of member 0 or 1.
        for (SceneObject *object : content) {
            object->parentAssetLink().setLink(asset);
            asset->childObjects().addLink(object);
        }
        return asset;
    }

    // Takes the edges in scene units and stores them as a centre with two corners relative to it.
    // For (-400, -200, 0, 0) the location is (-200, -100) and the corners are (-200, -100) and
    // (200, 100), so the shape ends at the part's origin, bottom-right.
    RectangleObject *rectangle(double x0, double y0, double x1, double y1)
    {
        auto *r = doc.addObject<RectangleObject>();
        r->setLocation({0.5 * (x0 + x1), 0.5 * (y0 + y1), 0.0});
        r->setCorner1({-0.5 * (x1 - x0), -0.5 * (y1 - y0), 0.0});
        r->setCorner2({0.5 * (x1 - x0), 0.5 * (y1 - y0), 0.0});
        return r;
    }

    TitleBlockLayout *layout(const QList<tbl::Slot> &slotList)
    {
        auto *l = doc.addObject<TitleBlockLayout>();
        l->setSlots(slotList);
        return l;
    }
};

// Sets only the id, the part and the two position numbers; the rest of the rule keeps its
// defaults, so the slot hangs on the printable area. With 0, 0 a part is placed from the area's
// top-left corner, with 1, 1 from its bottom-right one.
tbl::Slot sheetSlot(const QString &id, const QString &part, double fx, double fy)
{
    tbl::Slot s;
    s.id = id;
    s.part = part;
    s.rule.fx = fx;
    s.rule.fy = fy;
    return s;
}

// Sizes are in millimetres. A negative minimum means "the natural size", so metrics(10, 10, 0, 0)
// cannot go below 10 x 10, while metrics(10, 10, 0, 0, 5, 10, true) may stretch sideways and
// shrink to 5. Pass 0 for no minimum; leaving it out does not mean that.
tbl::PartMetrics metrics(double w, double h, double ox, double oy, double minW = -1, double minH = -1,
                         bool sh = false, bool sv = false)
{
    return tbl::PartMetrics{w, h, ox, oy, minW < 0 ? w : minW, minH < 0 ? h : minH, sh, sv};
}

} // namespace

// --- the fixed cell block

TEST(TitleBlockTest, GridMeasuresFollowTheTextHeight)
{
    // One text height as stored and the unit the whole grid is then measured in.
    struct Case
    {
        double textHeight;
        double a;
    };
    // Zero and negative heights fall back to 35, so the grid never collapses or turns inside out;
    // 70 shows that a valid height is taken as it is.
    const Case cases[] = {{35.0, 35.0}, {0.0, 35.0}, {-5.0, 35.0}, {70.0, 70.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.textHeight);
        SheetFixture f;
        auto *block = f.doc.addObject<TitleBlock>();
        setFloat(block, "TextHeight", c.textHeight);
        block->buildChildren(&f.doc);
        const auto &children = block->childrenLink().linkedObjects();
        // The 13 children have a fixed order: frame, three horizontal dividers, one vertical
        // divider, eight labels. The indices below depend on it.
        ASSERT_EQ(children.size(), 13u);
        auto *frame = qobject_cast<RectangleObject *>(children[0]);
        ASSERT_NE(frame, nullptr);
        const double a = c.a;
        // With a = 35 the frame is 980 wide and 336 high: two columns of 14 a and four rows of 2.4
        // a.
        EXPECT_EQ(frame->corner2().x - frame->corner1().x, 28 * a);
        EXPECT_DOUBLE_EQ(frame->corner2().y - frame->corner1().y, 9.6 * a);
        EXPECT_DOUBLE_EQ(frame->location().x, 14 * a);
        EXPECT_EQ(frame->appearance().strokeWidth.value(), 4.0);
        for (int k = 1; k <= 3; ++k) {
            auto *line = qobject_cast<LineObject *>(children[size_t(k)]);
            ASSERT_NE(line, nullptr);
            EXPECT_DOUBLE_EQ(line->location().y, k * 2.4 * a) << "divider " << k;
            EXPECT_DOUBLE_EQ(line->endPoint().x - line->startPoint().x, 28 * a);
        }
        auto *vertical = qobject_cast<LineObject *>(children[4]);
        EXPECT_DOUBLE_EQ(vertical->location().x, 14 * a);
        EXPECT_DOUBLE_EQ(vertical->endPoint().y - vertical->startPoint().y, 9.6 * a);
        // Cells run row by row, two to a row: i % 2 gives the column and i / 2 the row. For i = 3
        // and a = 35 the label starts at x = 490 + 14 = 504 and y = 84 + 14 = 98.
        for (int i = 0; i < 8; ++i) {
            auto *label = qobject_cast<TextObject *>(children[size_t(5 + i)]);
            ASSERT_NE(label, nullptr);
            EXPECT_DOUBLE_EQ(label->location().x, (i % 2) * 14 * a + 0.4 * a) << "cell " << i;
            EXPECT_DOUBLE_EQ(label->location().y, (i / 2) * 2.4 * a + 0.4 * a) << "cell " << i;
            // The inset of 0.4 a applies on both sides, hence 0.8 a off the cell: 490 - 28 = 462
            // wide and 84 - 28 = 56 high for a = 35.
            EXPECT_DOUBLE_EQ(label->width(), 14 * a - 0.8 * a);
            EXPECT_DOUBLE_EQ(label->height(), 2.4 * a - 0.8 * a);
            EXPECT_EQ(label->appearance().strokeWidth.value(), 0.0);
        }
    }
}

TEST(TitleBlockTest, LabelsCarryCaptionAndEscapedValueAtPaperSizes)
{
    SheetFixture f;
    // The space has to be active before the block is added, so that the block becomes part of the
    // sheet and its text is converted with the paper's scale.
    f.doc.setActiveContainer(f.space);
    auto *block = f.doc.addObject<TitleBlock>();
    // The value holds characters with a meaning in HTML. They must reach the rich text as
    // entities, or the project name would be read as markup.
    setString(block, "ProjectName", QStringLiteral("R&D <Tour>"));
    block->buildChildren(&f.doc);
    auto *label = qobject_cast<TextObject *>(block->childrenLink().linkedObjects()[5]);
    ASSERT_NE(label, nullptr);
    // 35 scene units are 3.5 mm on paper, which is 9.921 pt. The caption above the value is set at
    // 0.62 of that, 6.151 pt.
    const double t = 35.0 / TextScale::suPerPt(block);
    EXPECT_EQ(QString::number(t, 'f', 3), QStringLiteral("9.921")) << "the block sits on paper";
    EXPECT_EQ(label->richText(),
              QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:6.151pt;\">PROJECT</span></p>"
                             "<p style=\"margin:0;\"><span style=\"font-size:9.921pt;\">R&amp;D &lt;Tour&gt;</span></p>"));
    // The object keeps the unrounded size; only the HTML carries three decimals. It is the size of
    // the value line, not of the smaller caption.
    EXPECT_DOUBLE_EQ(label->fontSize(), t);
}

// Cell 1 shows the sheet's label only when the option is on and a sheet is linked. With either one
// lacking, the block's own SheetTitle is shown.
TEST(TitleBlockTest, TitleCellFollowsTheLinkedSheetName)
{
    struct Case
    {
        bool linkName;
        bool linked;
        const char *shown;
    };
    const Case cases[] = {
        {true, true, "Ground Plan"}, {false, true, "Own Title"}, {true, false, "Own Title"}, {false, false, "Own Title"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.linkName << c.linked);
        SheetFixture f;
        // The block is new in each round, so neither the option nor the link carries over from the
        // case before.
        auto *block = f.doc.addObject<TitleBlock>();
        setString(block, "SheetTitle", QStringLiteral("Own Title"));
        setBool(block, "LinkSheetName", c.linkName);
        if (c.linked)
            block->sheetLink().setLink(f.paper);
        EXPECT_EQ(block->cellValue(1), QString::fromLatin1(c.shown));
    }
    // A block outside any document is enough for these calls. Indices run from 0 to 7; one below
    // or one above gives an empty string instead of reading past the fields.
    TitleBlock block;
    EXPECT_EQ(block.cellValue(-1), QString());
    EXPECT_EQ(block.cellValue(8), QString());
    EXPECT_EQ(block.fields().size(), 8);
    EXPECT_EQ(block.fields().at(7).first, QStringLiteral("CHECKED BY"));
}

// Two guards are checked: a second buildChildren must not add another 13 children, and a block
// whose children do not have the expected structure must not have its texts rewritten.
TEST(TitleBlockTest, ForeignStructuresAreLeftAloneAndChildrenAreBuiltOnce)
{
    SheetFixture f;
    auto *block = f.doc.addObject<TitleBlock>();
    block->buildChildren(&f.doc);
    block->buildChildren(&f.doc);
    EXPECT_EQ(block->childrenLink().size(), 13);
    // Without a document there is nothing to add to; the call must simply return.
    block->buildChildren(nullptr);

    // A block of twelve children, and one whose first child is a line.
    for (const bool lineFirst : {false, true}) {
        SCOPED_TRACE(lineFirst);
        auto *other = f.doc.addObject<TitleBlock>();
        // Each variant breaks one condition only. The line-first block has the right count, 1 + 12
        // = 13, but the wrong first class; the other starts with a rectangle but has just 1 + 11 =
        // 12 children.
        auto *first = lineFirst ? static_cast<SceneObject *>(f.doc.addObject<LineObject>())
                                : static_cast<SceneObject *>(f.doc.addObject<RectangleObject>());
        other->addChild(first);
        QList<TextObject *> texts;
        for (int i = 1; i < (lineFirst ? 13 : 12); ++i) {
            auto *text = f.doc.addObject<TextObject>();
            text->setRichText(QStringLiteral("untouched"));
            other->addChild(text);
            texts.append(text);
        }
        // Both ways of refreshing the block are run, since either could write cell texts into
        // children by position.
        other->regenerateChildren();
        other->recompute();
        for (TextObject *text : texts)
            EXPECT_EQ(text->richText(), QStringLiteral("untouched"));
    }
}

// --- slot records and their JSON

TEST(TitleBlockLayoutTest, SlotsSurviveTheJsonRoundTripCanonically)
{
    // The three slots cover the three modes: hung on the printable area, hung on another slot, and
    // filling up to another slot's edge. The offset of -2.5 also sends a negative fraction through
    // the text.
    tbl::Slot anchor = sheetSlot(QStringLiteral("A"), QStringLiteral("p1"), 1.0, 1.0);
    anchor.rule.offX = -2.5;
    tbl::Slot onSlot = sheetSlot(QStringLiteral("B"), QStringLiteral("p2"), 1.0, 0.0);
    onSlot.rule.mode = 1;
    onSlot.rule.anchorRef = {1, QStringLiteral("A")};
    // The empty part id has to come back as empty too, since a slot without a part is a valid
    // record.
    tbl::Slot fill = sheetSlot(QStringLiteral("C"), QString(), 0.0, 1.0);
    fill.rule.mode = 2;
    fill.rule.fillH = true;
    fill.rule.hEnd = {1, QStringLiteral("A")};
    fill.rule.hEndE = 0;
    const QList<tbl::Slot> slotList{anchor, onSlot, fill};

    const QString text = tbl::serializeSlots(slotList);
    EXPECT_FALSE(text.contains(QLatin1Char(' ')));
    // The negation covers the whole condition: it fails if the first "fillH" stands ahead of the
    // id "C". The slots A and B are written before C, so a fill key in either of them would show
    // up here.
    EXPECT_FALSE(text.contains(QStringLiteral("fillH"))
                 && text.indexOf(QStringLiteral("fillH")) < text.indexOf(QStringLiteral("\"C\"")))
        << "fill keys only for fill slots";
    EXPECT_EQ(tbl::parseSlots(text), slotList);
    // Text written from the parsed list must match the first text character for character. The
    // comparison that skips storing an unchanged list needs such a stable form.
    EXPECT_EQ(tbl::serializeSlots(tbl::parseSlots(text)), text);
    EXPECT_TRUE(tbl::validateSlots(slotList).isEmpty());

    SheetFixture f;
    TitleBlockLayout *layout = f.layout(slotList);
    // The fixture's step is closed first, so that the one opened below holds nothing but the
    // repeated store.
    f.doc.commitTransaction();
    int changed = 0;
    QObject::connect(layout, &DocumentObject::objectChanged, [&changed] { ++changed; });
    f.doc.openTransaction("Again");
    // Writes back the list just read. An equal list must raise no change signal, and a step in
    // which nothing was recorded does not appear on the undo stack.
    layout->setSlots(layout->layoutSlots());
    f.doc.commitTransaction();
    EXPECT_EQ(changed, 0) << "storing the same list records nothing";
    EXPECT_FALSE(f.doc.undoStackNames().contains(QStringLiteral("Again")));
}

// Damaged text is never an error. If the whole is not a readable array the list is empty; inside
// an array each element gives one slot, and a value of the wrong type falls back to its default.
TEST(TitleBlockLayoutTest, DamagedSlotTextReadsLeniently)
{
    struct Case
    {
        const char *text;
        int count;
    };
    // The row "[1, "x", null, []]" gives four slots although no element is an object, so the
    // positions of the elements are kept. A single object without the array around it gives none,
    // and neither does text that breaks off in the middle.
    const Case cases[] = {
        {"", 0},
        {"   \n", 0},
        {"not json", 0},
        {"{\"id\":\"A\"}", 0},
        {"[1, \"x\", null, []]", 4},
        {"[{\"id\":5,\"part\":[],\"rule\":7}]", 1},
        {"[{\"rule\":{\"mode\":2.5,\"hEndE\":\"3\",\"fx\":\"0.5\",\"anchorRef\":{\"kind\":1e300}}}]", 1},
        {"[{\"id\":\"A\"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QList<tbl::Slot> slotList = tbl::parseSlots(QString::fromUtf8(c.text));
        ASSERT_EQ(slotList.size(), c.count);
        // Numbers are not read from strings: "0.5" leaves the position at 0 and "3" leaves hEndE
        // at its default of 2, the far edge. A kind of 1e300 is no usable integer and reads as 0.
        for (const tbl::Slot &s : slotList) {
            EXPECT_TRUE(s.id.isEmpty());
            EXPECT_TRUE(s.part.isEmpty());
            EXPECT_EQ(s.rule.mode, 0) << "a fractional mode reads as the default";
            EXPECT_EQ(s.rule.hEndE, 2);
            EXPECT_EQ(s.rule.fx, 0.0);
            EXPECT_EQ(s.rule.anchorRef.kind, 0);
        }
    }
}

// At most one warning is given per slot, for its first bad reference. A reference is valid only if
// it names a slot that stands earlier in the list, because slots are placed in list order.
TEST(TitleBlockLayoutTest, ReferenceCheckReportsTheFirstInvalidReference)
{
    struct Case
    {
        const char *name;
        QList<tbl::Slot> slotList;
        QList<int> kinds;
    };
    tbl::Slot x = sheetSlot(QStringLiteral("X"), QStringLiteral("p"), 0, 0);
    x.rule.mode = 1;
    x.rule.anchorRef = {1, QStringLiteral("Y")};
    const tbl::Slot y = sheetSlot(QStringLiteral("Y"), QStringLiteral("p"), 0, 0);
    // The mode stays at its default here, yet the anchor is still checked: a reference with kind 1
    // counts whatever the mode.
    tbl::Slot self = y;
    self.rule.anchorRef = {1, QStringLiteral("Y")};
    tbl::Slot unknown = y;
    unknown.rule.anchorRef = {1, QStringLiteral("nowhere")};
    tbl::Slot unnamed = y;
    unnamed.rule.anchorRef = {1, QString()};
    // Two bad references in one slot: the anchor names the slot itself and hEnd names nothing
    // known. Only SelfReference is expected, as the anchor is looked at before the fill ends.
    tbl::Slot badFill = sheetSlot(QStringLiteral("F"), QStringLiteral("p"), 0, 0);
    badFill.rule.mode = 2;
    badFill.rule.fillH = true;
    badFill.rule.anchorRef = {1, QStringLiteral("F")};
    badFill.rule.hEnd = {1, QStringLiteral("nowhere")};
    // The slot is not in fill mode, so its hEnd has no effect and must raise no warning even
    // though the name is unknown.
    tbl::Slot unusedFill = y;
    unusedFill.rule.hEnd = {1, QStringLiteral("nowhere")};
    // "forward" and "earlier slot" use the same two slots in opposite order, which shows that the
    // order alone decides whether x is valid.
    const Case cases[] = {
        {"forward", {x, y}, {tbl::Warning::ForwardReference}},
        {"self", {self}, {tbl::Warning::SelfReference}},
        {"unknown", {unknown}, {tbl::Warning::UnknownReference}},
        {"empty name", {unnamed}, {tbl::Warning::UnknownReference}},
        {"anchor first", {badFill}, {tbl::Warning::SelfReference}},
        {"fill refs only in fill mode", {unusedFill}, {}},
        {"earlier slot", {y, x}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<tbl::Warning> warnings = tbl::validateSlots(c.slotList);
        // The sizes are asserted before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(warnings.size(), c.kinds.size());
        for (qsizetype i = 0; i < warnings.size(); ++i) {
            EXPECT_EQ(warnings[i].kind, c.kinds[i]);
            EXPECT_EQ(warnings[i].message, QStringLiteral("Slot %1 has an invalid reference.").arg(warnings[i].slotId));
        }
    }
}

TEST(TitleBlockLayoutTest, DeepAndHugeSlotTextStaysBounded)
{
    // Nesting within the reader's limit gives one (empty) slot; beyond it the
    // text is unreadable and gives none; neither may crash or hang.
    EXPECT_EQ(tbl::parseSlots(QString(200, QLatin1Char('[')) + QString(200, QLatin1Char(']'))).size(), 1);
    EXPECT_TRUE(tbl::parseSlots(QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))).isEmpty());
    // Builds 20000 slots, each with a reference, and closes with an empty object because the last
    // entry leaves a trailing comma. That makes 20001 slots.
    QString many = QStringLiteral("[");
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("{\"id\":\"S%1\",\"rule\":{\"anchorRef\":{\"kind\":1,\"slot\":\"S%2\"}}},").arg(i).arg(i + 1);
    many += QStringLiteral("{}]");
    const QList<tbl::Slot> slotList = tbl::parseSlots(many);
    ASSERT_EQ(slotList.size(), 20001);
    // Each slot names the next one: every reference is forward.
    EXPECT_EQ(tbl::validateSlots(slotList.mid(0, 2000)).size(), 2000);
}

// --- resolution

TEST(TitleBlockResolveTest, ExampleLayoutsPlaceEverySlot)
{
    // The list order gives S1 to S5, and parts holds the metrics at the same indices; the resolver
    // pairs slot i with entry i, not by part name.
    QList<tbl::Slot> slotList;
    slotList << sheetSlot("S1", "a", 1, 1);
    // S2 hangs on the top-right corner of S1. In the first frame that is (410, 247), less the
    // part's own origin of (30, 20), so it lands at (380, 227).
    tbl::Slot s2 = sheetSlot("S2", "b", 1, 0);
    s2.rule.mode = 1;
    s2.rule.anchorRef = {1, "S1"};
    // S3 fills from the frame's left edge to the left edge of S1: from 10 to 330, so 320 wide in
    // the first frame. Its natural width of 100 plays no part once the span is known.
    tbl::Slot s3 = sheetSlot("S3", "c", 0, 1);
    s3.rule.mode = 2;
    s3.rule.fillH = true;
    s3.rule.hEnd = {1, "S1"};
    s3.rule.hEndE = 0;
    // S4 sits in the middle: 10 + 0.5 * 400 = 210, less its origin of 30, gives x = 180. The
    // offset of 10 moves it down to y = 20.
    tbl::Slot s4 = sheetSlot("S4", "d", 0.5, 0);
    s4.rule.offY = 10;
    slotList << s2 << s3 << s4 << sheetSlot("S5", "e", 0.25, 0);
    const QList<tbl::PartMetrics> parts{metrics(80, 40, 80, 40), metrics(30, 20, 30, 20),
                                        metrics(100, 15, 0, 15, 40, 15, true, false), metrics(60, 30, 30, 0),
                                        metrics(40, 40, 0, 0)};
    struct Case
    {
        QRectF frame;
        QList<QRectF> expected;
    };
    // The same rules on two page sizes. In the second, S1 starts at 584 - 80 = 504, so S3 widens
    // to 494, and S5 lands at 10 + 0.25 * 574 = 153.5.
    const Case cases[] = {
        {{10, 10, 400, 277},
         {{330, 247, 80, 40}, {380, 227, 30, 20}, {10, 272, 320, 15}, {180, 20, 60, 30}, {110, 10, 40, 40}}},
        {{10, 10, 574, 821},
         {{504, 791, 80, 40}, {554, 771, 30, 20}, {10, 816, 494, 15}, {267, 20, 60, 30}, {153.5, 10, 40, 40}}},
    };
    for (const Case &c : cases) {
        const tbl::Result result = tbl::resolveLayout(c.frame, slotList, parts);
        EXPECT_TRUE(result.warnings.isEmpty());
        ASSERT_EQ(result.placements.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(result.placements[i].placed);
            EXPECT_EQ(result.placements[i].id, slotList[i].id);
            EXPECT_EQ(result.placements[i].rect, c.expected[i]) << "slot " << i;
        }
    }
}

TEST(TitleBlockResolveTest, RulesThatCannotBeHonouredAreReported)
{
    using W = tbl::Warning;
    const QRectF square(0, 0, 100, 100);
    // The offset pulls S1 away from the right edge: 100 - 40 - 20 = 40. That leaves the fill slot
    // a span of only 40 against a minimum of 60.
    tbl::Slot s1 = sheetSlot("S1", "a", 1, 0);
    s1.rule.offX = -40;
    tbl::Slot fill = sheetSlot("S2", "b", 0, 1);
    fill.rule.mode = 2;
    fill.rule.fillH = true;
    fill.rule.hEnd = {1, "S1"};
    fill.rule.hEndE = 0;
    tbl::Slot x = sheetSlot("X", "a", 0, 0);
    x.rule.mode = 1;
    x.rule.anchorRef = {1, "Y"};
    // Z hangs on X, which stands earlier but cannot be placed itself. The resolver treats such an
    // anchor as unknown, so Z stays unplaced too.
    tbl::Slot z = sheetSlot("Z", "a", 0, 0);
    z.rule.anchorRef = {1, "X"};
    // Starts at the frame's centre and keeps the default far edge as its end: from 210 to 410 in a
    // frame of 400 that begins at 10, so 200 wide.
    tbl::Slot centreToRight = sheetSlot("C", "a", 0, 0);
    centreToRight.rule.mode = 2;
    centreToRight.rule.fillH = true;
    centreToRight.rule.hStartE = 1;
    // Start and end are both the centre, so the span is exactly zero.
    tbl::Slot zeroSpan = centreToRight;
    zeroSpan.rule.hEndE = 1;

    // placed and rects hold one entry per slot. An unplaced slot keeps a rectangle of zeros,
    // whereas a size of -1 marks a slot that has a position but no known part size.
    struct Case
    {
        const char *name;
        QRectF frame;
        QList<tbl::Slot> slotList;
        QList<tbl::PartMetrics> parts;
        QList<QRectF> rects;
        QList<bool> placed;
        QList<int> kinds;
    };
    // A span that is too small is raised to the minimum and still placed: 40 becomes 60 in the
    // first row, 0 becomes 5 with both warnings. A part that cannot stretch keeps its natural 10
    // and reports only that. NoPart depends on the empty part id; Y without metrics gets the size
    // -1 and no such warning.
    const Case cases[] = {
        {"below minimum", square, {s1, fill}, {metrics(20, 10, 20, 0), metrics(50, 10, 0, 10, 60, 10, true)},
         {{40, 0, 20, 10}, {0, 90, 60, 10}}, {true, true}, {W::BelowMinimum}},
        {"forward reference", square, {x, sheetSlot("Y", "a", 0, 0)}, {metrics(10, 10, 0, 0), metrics(10, 10, 0, 0)},
         {{0, 0, 0, 0}, {0, 0, 10, 10}}, {false, true}, {W::ForwardReference}},
        {"unplaced anchor", square, {x, sheetSlot("Y", "a", 0, 0), z}, {},
         {{0, 0, 0, 0}, {0, 0, -1, -1}, {0, 0, 0, 0}}, {false, true, false},
         {W::ForwardReference, W::UnknownReference}},
        {"centre to right", {10, 10, 400, 277}, {centreToRight}, {metrics(100, 15, 0, 0, 0, 15, true)},
         {{210, 10, 200, 15}}, {true}, {}},
        {"empty span", square, {zeroSpan}, {metrics(10, 10, 0, 0, 0, 10, true)}, {{50, 0, 0, 10}}, {true},
         {W::EmptySpan}},
        {"empty span below minimum", square, {zeroSpan}, {metrics(10, 10, 0, 0, 5, 10, true)}, {{50, 0, 5, 10}}, {true},
         {W::EmptySpan, W::BelowMinimum}},
        {"cannot stretch", square, {zeroSpan}, {metrics(10, 10, 0, 0)}, {{50, 0, 10, 10}}, {true}, {W::CannotStretch}},
        {"no part", square, {sheetSlot("N", "", 0.5, 0.5)}, {}, {{50, 50, -1, -1}}, {true}, {W::NoPart}},
        {"empty", square, {}, {metrics(1, 1, 0, 0)}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const tbl::Result result = tbl::resolveLayout(c.frame, c.slotList, c.parts);
        ASSERT_EQ(result.placements.size(), c.rects.size());
        for (qsizetype i = 0; i < c.rects.size(); ++i) {
            EXPECT_EQ(result.placements[i].rect, c.rects[i]) << i;
            EXPECT_EQ(result.placements[i].placed, c.placed[i]) << i;
        }
        // The kinds are compared in order, so the sequence of warnings is part of the contract:
        // slots in list order, and EmptySpan before BelowMinimum within one slot.
        ASSERT_EQ(result.warnings.size(), c.kinds.size());
        for (qsizetype i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(result.warnings[i].kind, c.kinds[i]) << i;
    }
    // Here the wording is checked as well, since the tests above compare kinds only. No metrics
    // are needed to find a forward reference.
    const tbl::Result forward = tbl::resolveLayout(square, {x, sheetSlot("Y", "a", 0, 0)}, {});
    EXPECT_EQ(forward.warnings[0].message, QStringLiteral("Slot X references a later slot — not placed."));
}

// --- field overrides and regeneration

TEST(TitleBlockInstanceTest, OverridesAreTrimmedAndReadAsStored)
{
    // Tokens are trimmed and entries left without a token are dropped; the value keeps its blanks,
    // as they may be meant.
    TitleBlockInstance instance;
    instance.setFieldOverrides({{QStringLiteral("  project.name "), QStringLiteral(" X ")},
                                {QString(), QStringLiteral("dropped")},
                                {QStringLiteral("   "), QStringLiteral("dropped too")}});
    EXPECT_EQ(instance.overrideTokens(), std::vector<QString>{QStringLiteral("project.name")});
    EXPECT_EQ(instance.overrideValues(), std::vector<QString>{QStringLiteral(" X ")});

    // For a token listed twice the two readers differ: overrideValue and resolvedFieldValue return
    // the first entry, while text resolution lets the last one win. Changing either alters what a
    // document with duplicates shows.
    instance.setFieldOverrides({{"a", "first"}, {"a", "second"}});
    EXPECT_EQ(instance.overrideValue("a"), QStringLiteral("first"));
    EXPECT_EQ(instance.resolvedFieldValue("a", QString()), QStringLiteral("first"));
    EXPECT_EQ(instance.resolveText("<p>{a}</p>", {}, FieldMode::Placeholder), QStringLiteral("<p>second</p>"));
}

// The order of lookup is the instance's override first, then the context's project, sheet and
// file. Values taken from there are escaped for HTML; text without tokens goes through untouched,
// markup included.
TEST(TitleBlockInstanceTest, TokensInTextResolveWithOverridesFirst)
{
    SheetFixture f;
    auto *info = f.doc.addObject<ProjectInfo>();
    setString(info, "ProjectName", QStringLiteral("Main & Co"));
    auto *instance = f.doc.addObject<TitleBlockInstance>();
    // Uneven lists: "b" has no value.
    dynamic_cast<AttributeStringList *>(instance->attributeByName("OverrideTokens"))->setValue({"a", "b", "e"});
    dynamic_cast<AttributeStringList *>(instance->attributeByName("OverrideValues"))->setValue({"1", "", "<x>"});
    EXPECT_EQ(instance->fieldOverrides(), (QList<QPair<QString, QString>>{{"a", "1"}, {"b", ""}, {"e", "<x>"}}));
    // Now three tokens face one value. fieldOverrides still gives three pairs and fills in empty
    // values, while overrideValue returns a null string, so a caller can tell "no value stored"
    // from "stored as empty".
    dynamic_cast<AttributeStringList *>(instance->attributeByName("OverrideValues"))->setValue({"1"});
    EXPECT_TRUE(instance->overrideValue("b").isNull());
    EXPECT_EQ(instance->fieldOverrides().at(1).second, QString());

    // The context names the sheet itself, so these texts resolve although the instance has no
    // sheet link yet.
    const FieldContext context{&f.doc, f.paper, QStringLiteral("plan.vro"), nullptr};
    struct Case
    {
        const char *text;
        FieldMode mode;
        const char *expected;
    };
    // Blank and Placeholder differ only for fields without a value: the client shows as "Client"
    // or as nothing. A brace that is never closed stays as text, and {} disappears. In "x{a{b}y"
    // the token runs from the first opening brace to the closing one; "a{b" is unknown and comes
    // out as its placeholder "A{b".
    const Case cases[] = {
        {"plain <b>text</b>", FieldMode::Placeholder, "plain <b>text</b>"},
        {"{a}|{b}", FieldMode::Placeholder, "1|"},
        {"open { only", FieldMode::Placeholder, "open { only"},
        {"{project.name} on {sheet.name}", FieldMode::Placeholder, "Main &amp; Co on Ground Plan"},
        {"{file.name}", FieldMode::Blank, "plan.vro"},
        {"{project.client}", FieldMode::Placeholder, "Client"},
        {"{project.client}", FieldMode::Blank, ""},
        {"{}", FieldMode::Placeholder, ""},
        {"x{a{b}y", FieldMode::Placeholder, "xA{by"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(instance->resolveText(QString::fromUtf8(c.text), context, c.mode), QString::fromUtf8(c.expected));
    }
    // An override of one sheet does not reach another sheet's instance.
    auto *other = f.doc.addObject<TitleBlockInstance>();
    // The same field is then read through both instances. The overridden one shows its own text,
    // and the other still gets the escaped project value.
    instance->setFieldOverrides({{"project.name", "Special Name"}});
    EXPECT_EQ(instance->resolveText("{project.name}", context, FieldMode::Placeholder), QStringLiteral("Special Name"));
    EXPECT_EQ(other->resolveText("{project.name}", context, FieldMode::Placeholder), QStringLiteral("Main &amp; Co"));
    // An empty override hides the field in texts but not in the panel value.
    instance->setFieldOverrides({{"project.name", ""}});
    EXPECT_EQ(instance->resolveText("{project.name}", context, FieldMode::Placeholder), QString());
    // resolvedFieldValue takes no context and finds the project through the instance, so the sheet
    // is linked first. It returns the plain value for a panel, with the ampersand not escaped.
    instance->sheetLink().setLink(f.paper);
    EXPECT_EQ(instance->resolvedFieldValue("project.name", QString()), QStringLiteral("Main & Co"));
}

// Runs the whole path from a part in scene units to copies on a sheet, then runs it a second time
// to check that the children are rewritten and not replaced.
TEST(TitleBlockInstanceTest, RegenerationPlacesPartsOnThePrintableArea)
{
    struct Case
    {
        int size;
        int orientation;
        QRectF slotMm;
    };
    // One slot anchored bottom-right: the area decides where it lands.
    const Case cases[] = {
        {PaperProperties::A4, PaperProperties::Portrait, {160, 267, 40, 20}},
        {PaperProperties::A3, PaperProperties::Landscape, {370, 267, 40, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        SheetFixture f;
        f.paper->setPaperSize(c.size);
        f.paper->setOrientation(c.orientation);
        RectangleObject *box = f.rectangle(-400, -200, 0, 0);
        auto *text = f.doc.addObject<TextObject>();
        text->setLocation({-390, -190, 0});
        // A repeated token, an empty one and a field with no value in a single text. The empty
        // token leaves two blanks side by side in the result.
        text->setRichText(QStringLiteral("{sheet.name} {sheet.name} {} {project.venue}"));
        Asset *part = f.part({box, text});
        TitleBlockLayout *layout = f.layout({sheetSlot("A", part->id().toString(), 1, 1)});
        auto *instance = f.doc.addObject<TitleBlockInstance>();
        instance->sheetLink().setLink(f.paper);
        instance->layoutLink().setLink(layout);
        instance->regenerate(&f.doc, QString());

        const auto &children = instance->childrenLink().linkedObjects();
        ASSERT_EQ(children.size(), 2u);
        auto *copy = qobject_cast<RectangleObject *>(children[0]);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, box);
        // A copy must not name the part as its asset; otherwise it would claim to be a member of
        // the part it was taken from.
        EXPECT_EQ(copy->parentAssetLink().linkedObject(), nullptr);
        EXPECT_TRUE(f.space->containsMember(copy)) << "copies land in the sheet";
        const QRectF bounds = copy->worldBounds();
        EXPECT_NEAR(bounds.left(), c.slotMm.left() * 10, 1e-6);
        EXPECT_NEAR(bounds.top(), c.slotMm.top() * 10, 1e-6);
        EXPECT_NEAR(bounds.right(), c.slotMm.right() * 10, 1e-6);
        EXPECT_NEAR(bounds.bottom(), c.slotMm.bottom() * 10, 1e-6);
        auto *label = qobject_cast<TextObject *>(children[1]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->richText(), QStringLiteral("Ground Plan Ground Plan  Venue"));
        // Each token is listed once, in the order of first use, and the empty one is left out.
        EXPECT_EQ(instance->usedFieldTokens(), (QStringList{"sheet.name", "project.venue"}));
        EXPECT_TRUE(instance->warningMessages().isEmpty());

        // Again: the same children rewritten, same outcome.
        const std::vector<UniqueId> firstIds = instance->childrenLink().ids();
        instance->regenerate(&f.doc, QString());
        // Stable ids let links and undo steps that refer to the children stay valid across a
        // regeneration.
        EXPECT_EQ(instance->childrenLink().ids(), firstIds);
        EXPECT_EQ(instance->childrenLink().linkedObjects()[0], copy);
        EXPECT_EQ(instance->usedFieldTokens(), (QStringList{"sheet.name", "project.venue"}));
    }
}

// Slots that cannot be filled are skipped with a message and the others are still placed. An
// instance without a layout ends up with no children and no messages.
TEST(TitleBlockInstanceTest, MissingPartsLayoutsAndSheetsLeaveTheInstanceEmpty)
{
    SheetFixture f;
    Asset *part = f.part({f.rectangle(0, 0, 100, 100)});
    const QString missingId = UniqueId().toString();
    TitleBlockLayout *layout =
        f.layout({sheetSlot("A", part->id().toString(), 0, 0), sheetSlot("B", missingId, 0, 0), sheetSlot("C", "", 0, 0)});
    auto *instance = f.doc.addObject<TitleBlockInstance>();
    instance->sheetLink().setLink(f.paper);
    instance->layoutLink().setLink(layout);
    instance->regenerate(&f.doc, QString());
    // Only slot A yields a child. The message for C comes ahead of the one for B although B is
    // listed first, so the order follows the kind of problem here and not the slot order.
    EXPECT_EQ(instance->childrenLink().size(), 1);
    EXPECT_EQ(instance->warningMessages(),
              (QStringList{"Slot C has no part.", "Slot B: part is missing (deleted)."}));

    // Taking the layout away must also remove the children and warnings of the last run, not just
    // stop making new ones.
    instance->layoutLink().clearLink();
    instance->regenerate(&f.doc, QString());
    EXPECT_EQ(instance->childrenLink().size(), 0);
    EXPECT_TRUE(instance->warningMessages().isEmpty());
    instance->regenerate(nullptr, QString());
}

TEST(TitleBlockInstanceTest, StretchingFollowsTheLineAndEachObjectsBehaviour)
{
    // Part bounds (0, 0)-(1000, 500) scene units, horizontal stretch about
    // the middle (x = 500), slot 500 wider.
    struct Case
    {
        const char *name;
        std::function<SceneObject *(SheetFixture &)> make;
        std::function<void(SceneObject *)> check;
    };
    // With a growth of 500, an object that spans x = 500 widens by all of it (200 to 700), one
    // before the line stays, and one at or beyond the line moves by 500. Behaviours 2, 3 and 4
    // override this with a shift of 0, 500 and 250, wherever the object lies.
    const Case cases[] = {
        {"rectangle spanning the line widens",
         [](SheetFixture &f) { return f.rectangle(400, 100, 600, 200); },
         [](SceneObject *o) { EXPECT_NEAR(o->worldBounds().width(), 700.0, 1e-9); }},
        {"line before the line stays",
         [](SheetFixture &f) {
             auto *l = f.doc.addObject<LineObject>();
             l->setStartPoint({100, 100, 0});
             l->setEndPoint({300, 100, 0});
             return l;
         },
         [](SceneObject *o) { EXPECT_NEAR(o->worldBounds().width(), 200.0, 1e-9); }},
        {"text spanning the line widens",
         [](SheetFixture &f) {
             auto *t = f.doc.addObject<TextObject>();
             t->setLocation({300, 100, 0});
             t->setWidth(400);
             t->setHeight(100);
             return t;
         },
         [](SceneObject *o) { EXPECT_DOUBLE_EQ(qobject_cast<TextObject *>(o)->width(), 900.0); }},
        {"text exactly on the line moves",
         [](SheetFixture &f) {
             auto *t = f.doc.addObject<TextObject>();
             t->setLocation({500, 100, 0});
             t->setWidth(100);
             t->setHeight(100);
             return t;
         },
         [](SceneObject *o) {
             EXPECT_DOUBLE_EQ(qobject_cast<TextObject *>(o)->width(), 100.0);
             EXPECT_DOUBLE_EQ(o->location().x, 1000.0);
         }},
        {"circle beyond the line moves",
         [](SheetFixture &f) {
             auto *c = f.doc.addObject<CircleObject>();
             c->setLocation({800, 250, 0});
             c->setRadius(50);
             return c;
         },
         [](SceneObject *o) { EXPECT_DOUBLE_EQ(o->location().x, 1300.0); }},
        {"pinned to start never changes",
         [](SheetFixture &f) {
             auto *r = f.rectangle(700, 100, 900, 200);
             r->setStretchBehavior(2);
             return r;
         },
         [](SceneObject *o) { EXPECT_NEAR(o->worldBounds().left(), 700.0, 1e-9); }},
        {"pinned to end moves by the growth",
         [](SheetFixture &f) {
             auto *r = f.rectangle(100, 100, 200, 200);
             r->setStretchBehavior(3);
             return r;
         },
         [](SceneObject *o) { EXPECT_NEAR(o->worldBounds().left(), 600.0, 1e-9); }},
        {"kept centred moves by half",
         [](SheetFixture &f) {
             auto *r = f.rectangle(100, 100, 200, 200);
             r->setStretchBehavior(4);
             return r;
         },
         [](SceneObject *o) { EXPECT_NEAR(o->worldBounds().left(), 350.0, 1e-9); }},
        {"rotated rectangle beyond the line moves whole",
         [](SheetFixture &f) {
             auto *r = f.rectangle(700, 100, 900, 200);
             r->setRotation({0, 0, 0.3});
             return r;
         },
         [](SceneObject *o) { EXPECT_NEAR(o->location().x, 1300.0, 1e-9); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        SceneObject *object = c.make(f);
        // The frame of 1000 x 500 fixes the part's bounds, and the object lies inside it, so the
        // growth depends on the slot alone: 1500 - 1000 = 500.
        Asset *part = f.part({f.rectangle(0, 0, 1000, 500), object});
        part->setStretchEnabled(true);
        part->setStretchAxis(0);
        TitleBlockInstance::applyPartStretch(object, part, QRectF(0, 0, 1500, 500));
        c.check(object);
    }
    // A narrower slot shrinks by the negative growth.
    SheetFixture f;
    RectangleObject *spanning = f.rectangle(400, 100, 600, 200);
    Asset *part = f.part({f.rectangle(0, 0, 1000, 500), spanning});
    part->setStretchEnabled(true);
    part->setStretchAxis(0);
    // The growth is 900 - 1000 = -100, and the spanning rectangle takes it in full: 200 becomes
    // 100.
    TitleBlockInstance::applyPartStretch(spanning, part, QRectF(0, 0, 900, 500));
    EXPECT_NEAR(spanning->worldBounds().width(), 100.0, 1e-9);
    // With stretching off even a slot of 5000 changes nothing, so the width is still the 100 left
    // by the step above.
    part->setStretchEnabled(false);
    TitleBlockInstance::applyPartStretch(spanning, part, QRectF(0, 0, 5000, 500));
    EXPECT_NEAR(spanning->worldBounds().width(), 100.0, 1e-9) << "stretching switched off";

    // Metrics are in millimetres while objects are in scene units, hence 1000 x 500 gives 100 x
    // 50. The rectangle narrowed above does not matter, as the frame encloses it.
    const tbl::PartMetrics m = TitleBlockInstance::metricsForAsset(part);
    EXPECT_DOUBLE_EQ(m.naturalWidth, 100.0);
    EXPECT_DOUBLE_EQ(m.naturalHeight, 50.0);
    EXPECT_FALSE(m.stretchH);
    // A missing part reports -1, not 0, so that an unknown size stays distinct from an empty one.
    const tbl::PartMetrics none = TitleBlockInstance::metricsForAsset(nullptr);
    EXPECT_EQ(none.naturalWidth, -1.0);
    EXPECT_EQ(none.minWidth, -1.0);
}

// The instance belongs to the sheet, not to the layout. Switching layouts must reuse the same
// instance, as the field overrides are stored on it and would be lost with it.
TEST(TitleBlockInstanceTest, SheetsGetTheirOwnInstanceAndKeepOverridesAcrossLayouts)
{
    SheetFixture f;
    auto *secondPaper = f.doc.addObject<PaperProperties>();
    auto *secondSpace = f.doc.addObject<GeneralSceneDescription>();
    secondSpace->paperSetupLink().setLink(secondPaper);
    // This paper gets the layout too, but no space links to it. The layout alone must not lead to
    // an instance.
    auto *orphan = f.doc.addObject<PaperProperties>();
    TitleBlockLayout *first = f.layout({});
    TitleBlockLayout *second = f.layout({});
    for (PaperProperties *paper : {f.paper, secondPaper, orphan})
        paper->titleBlockLayout().setLink(first);

    TitleBlockInstance *a = syncSheetTitleBlock(&f.doc, f.paper, QString());
    TitleBlockInstance *b = syncSheetTitleBlock(&f.doc, secondPaper, QString());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(sheetTitleBlock(&f.doc, f.paper), a);
    EXPECT_EQ(sheetTitleBlock(&f.doc, secondPaper), b);
    EXPECT_EQ(syncSheetTitleBlock(&f.doc, orphan, QString()), nullptr) << "a paper of no space gets none";
    EXPECT_EQ(sheetSpaceFor(&f.doc, orphan), nullptr);

    a->setFieldOverrides({{"project.name", "Kept"}});
    // Only the paper's link changes here; the sync call carries the new layout over to the
    // existing instance.
    f.paper->titleBlockLayout().setLink(second);
    EXPECT_EQ(syncSheetTitleBlock(&f.doc, f.paper, QString()), a);
    EXPECT_EQ(a->layoutLink().linkedObject(), second);
    EXPECT_EQ(a->overrideValue("project.name"), QStringLiteral("Kept"));
}

// --- the standard title block

namespace {

// Returns the first asset of that name in document order, or null. The test for null has to follow
// in the caller.
Asset *partNamed(const Document &doc, const QString &name)
{
    for (const auto &object : doc.objects())
        if (auto *asset = qobject_cast<Asset *>(object.get()); asset && asset->name() == name)
            return asset;
    return nullptr;
}

// The union starts from a null rectangle, which QRectF ignores when uniting, so the origin is not
// pulled into the result. The members must all be scene objects, as the cast is used unchecked.
QRectF membersBounds(const Asset *part)
{
    QRectF united;
    for (DocumentObject *member : part->childObjects().linkedObjects())
        united |= qobject_cast<SceneObject *>(member)->worldBounds();
    return united;
}

// Gives null both for an index past the end and for a member of another class, so one null check
// covers both. Indices count from 0.
template <typename T>
T *member(const Asset *part, int index)
{
    const auto &members = part->childObjects().linkedObjects();
    return index < int(members.size()) ? qobject_cast<T *>(members[size_t(index)]) : nullptr;
}

// The size is passed as text because the HTML holds it rounded to three decimals. Both places are
// filled in a single arg call, so a percent sign in the text is not taken for a placeholder.
QString oneLineHtml(const char *size, const QString &text)
{
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;color:#000000;\">%2</span></p>")
        .arg(QLatin1String(size), text);
}

} // namespace

// Checks the six standard parts as built: member order, links, texts and size, and that each part
// is shifted so that the corner it is anchored by lies at the origin.
TEST(TitleBlockStarterTest, TheSixPartsHoldTheirFramesRulesAndFields)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Build");
    ASSERT_NE(TitleBlockStarter::build(&doc), nullptr);

    // members counts the frame, the rules and the texts together: the Revision Table has 1 + 3 + 5
    // = 9. Bounds, minimum and line position are in scene units.
    struct Case
    {
        const char *name;
        int members;       // frame, rules, texts in that order
        int rules;
        QRectF bounds;     // after the final move: the frame
        bool stretches;
        QStringList fields; // the texts' tokens, in member order
    };
    // The first four parts end at (0, 0), ready for a slot on the right; logo and project
    // information start at x = 0, ready for the left. Only Project Info stretches: 1800 wide, at
    // least 1200, with its line at 1620.
    const Case cases[] = {
        {"Sheet Title & Number", 4, 1, {-1300, -400, 1300, 400}, false,
         {"{sheet.name}", "{sheet.number}", "{sheet.count}"}},
        {"Drawn / Checked", 4, 1, {-1300, -140, 1300, 140}, false, {"{project.drawnBy}", "{project.checkedBy}"}},
        {"Scale & Date", 4, 1, {-1300, -140, 1300, 140}, false, {"{sheet.scale}", "{date}"}},
        {"Revision Table", 9, 3, {-1300, -220, 1300, 220}, false, {"{revision}", "{date}"}},
        {"Company Logo", 3, 0, {0, -400, 600, 400}, false, {"{project.company}"}},
        {"Project Info", 6, 2, {0, -400, 1800, 400}, true, {"{project.name}", "{project.client}", "{project.venue}"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Asset *part = partNamed(doc, QString::fromUtf8(c.name));
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(isTitleBlockPartAsset(part));
        ASSERT_EQ(part->childObjects().size(), c.members);
        ASSERT_NE(member<RectangleObject>(part, 0), nullptr) << "the frame comes first";
        QStringList fields;
        for (int i = 0; i < c.members; ++i) {
            auto *object = member<SceneObject2D>(part, i);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->parentAssetLink().linkedObject(), part);
            EXPECT_TRUE(object->designLayerLink().linkedId().isNull());
            EXPECT_TRUE(object->objectTypeLink().linkedId().isNull());
            // Member 0 is the frame, so rules take the indices 1 to c.rules and anything after
            // them must be a text. For Company Logo, with no rules, the texts start at 1.
            const bool isRule = i >= 1 && i <= c.rules;
            EXPECT_EQ(qobject_cast<LineObject *>(object) != nullptr, isRule) << i;
            EXPECT_EQ(qobject_cast<TextObject *>(object) != nullptr, i > c.rules) << i;
            if (auto *text = qobject_cast<TextObject *>(object)) {
                EXPECT_EQ(text->verticalAnchor(), 1);
                // Opaque black with alpha in the top byte. The value does not fit a signed int as
                // written, hence the cast to the type the getter returns.
                EXPECT_EQ(text->textColor(), int(0xFF000000u));
                // A single text may hold several tokens, such as the sheet number and count. They
                // are collected in the order of this list, so its order must agree with the
                // expected fields.
                for (const char *token : {"{sheet.name}", "{sheet.number}", "{sheet.count}", "{project.drawnBy}",
                                             "{project.checkedBy}", "{sheet.scale}", "{date}", "{revision}",
                                             "{project.company}", "{project.name}", "{project.client}",
                                             "{project.venue}"})
                    if (text->richText().contains(token))
                        fields.append(token);
            }
        }
        EXPECT_EQ(fields, c.fields);
        const QRectF bounds = membersBounds(part);
        EXPECT_NEAR(bounds.x(), c.bounds.x(), 1e-9);
        EXPECT_NEAR(bounds.y(), c.bounds.y(), 1e-9);
        EXPECT_NEAR(bounds.width(), c.bounds.width(), 1e-9);
        EXPECT_NEAR(bounds.height(), c.bounds.height(), 1e-9);
        EXPECT_EQ(part->stretchEnabled(), c.stretches);
        EXPECT_EQ(part->minimumWidth(), c.stretches ? 1200.0 : 0.0);
        EXPECT_EQ(part->stretchLinePosition(), c.stretches ? 1620.0 : 0.0);
    }

    Asset *sheetTitle = partNamed(doc, "Sheet Title & Number");
    // The location is the centre: a frame of 1300 x 400 that ends at the origin is centred on
    // (-650, -200).
    EXPECT_EQ(member<RectangleObject>(sheetTitle, 0)->location(), glm::dvec3(-650, -200, 0));
    auto *numberLine = member<TextObject>(sheetTitle, 3);
    EXPECT_EQ(numberLine->location(), glm::dvec3(-1285, -140, 0));
    EXPECT_EQ(numberLine->richText(), oneLineHtml("10.772", "Sheet {sheet.number} of {sheet.count}"));
    EXPECT_DOUBLE_EQ(numberLine->fontSize(), 10.771653543307087) << "the exact size, not the written one";
    auto *titleCell = member<TextObject>(sheetTitle, 2);
    // A cell with a caption is two paragraphs in one text object. The font size checked next is
    // that of the larger value line, not of the caption.
    EXPECT_EQ(titleCell->richText(), oneLineHtml("6.236", "SHEET TITLE") + oneLineHtml("17.575", "{sheet.name}"));
    EXPECT_DOUBLE_EQ(titleCell->fontSize(), 17.5748031496063);
    EXPECT_EQ(member<LineObject>(sheetTitle, 1)->appearance().strokeWidth.value(), 2.0);
    EXPECT_EQ(member<RectangleObject>(sheetTitle, 0)->appearance().strokeWidth.value(), 3.0);

    Asset *logo = partNamed(doc, "Company Logo");
    EXPECT_EQ(member<RectangleObject>(logo, 0)->location(), glm::dvec3(300, -200, 0));
    EXPECT_EQ(member<TextObject>(logo, 1)->richText(), oneLineHtml("25.512", "LOGO"));
    EXPECT_DOUBLE_EQ(member<TextObject>(logo, 1)->fontSize(), 25.511811023622048);
    EXPECT_EQ(member<TextObject>(logo, 1)->alignment(), 1);
    EXPECT_DOUBLE_EQ(member<TextObject>(partNamed(doc, "Revision Table"), 4)->fontSize(), 6.236220472440945);
}

// build works inside the caller's transaction and adds no step of its own, while generate opens
// and commits one when there is something to build. Both return the layout that already exists
// instead of making a second.
TEST(TitleBlockStarterTest, BuildingMakesTheDefaultLayoutOnceAndOnlyGenerateAddsAStep)
{
    registerDocumentTypes();
    struct Case
    {
        const char *name;
        bool projectInfoBefore;
        const char *otherLayoutName; // a layout already there, not standard
        size_t created;
    };
    // The parts hold 4 + 4 + 4 + 9 + 3 + 6 = 30 members; with 6 parts and the layout that is 37
    // objects. A document without project information gets that as well, which makes 38. The
    // look-alikes show that the name is compared exactly, in case and blanks.
    const Case cases[] = {
        {"new document", false, nullptr, 38},
        {"with project information", true, nullptr, 37},
        {"a lower-case look-alike", true, "standard", 37},
        {"a padded look-alike", true, " Standard", 37},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.openTransaction("Setup");
        TitleBlockLayout *previous = nullptr;
        if (c.projectInfoBefore) {
            previous = doc.addObject<TitleBlockLayout>();
            previous->setName(QString::fromUtf8(c.otherLayoutName ? c.otherLayoutName : "Mine"));
            // The project already has a default layout here, which the first build is expected to
            // replace with the standard one.
            ProjectInfo::findOrCreate(&doc)->defaultTitleBlockLayout().setLink(previous);
        }
        doc.commitTransaction();
        EXPECT_FALSE(TitleBlockStarter::exists(&doc));
        // Counted after the setup, so the difference covers only what build creates.
        const size_t before = doc.objects().size();

        doc.openTransaction("Caller");
        TitleBlockLayout *layout = TitleBlockStarter::build(&doc);
        ASSERT_NE(layout, nullptr);
        EXPECT_NE(layout, previous);
        EXPECT_EQ(doc.objects().size() - before, c.created);
        EXPECT_TRUE(TitleBlockStarter::exists(&doc));
        EXPECT_EQ(TitleBlockStarter::find(&doc), layout);
        EXPECT_EQ(layout->name(), QStringLiteral("Standard"));
        EXPECT_EQ(ProjectInfo::find(&doc)->defaultTitleBlockLayout().linkedObject(), layout);
        EXPECT_TRUE(layout->validate().isEmpty());

        // Built once: neither call builds again nor touches the default.
        ProjectInfo::find(&doc)->defaultTitleBlockLayout().setLink(previous);
        EXPECT_EQ(TitleBlockStarter::build(&doc), layout);
        doc.commitTransaction();
        const QStringList steps = doc.undoStackNames();
        EXPECT_EQ(TitleBlockStarter::generate(&doc), layout);
        EXPECT_EQ(doc.objects().size() - before, c.created);
        EXPECT_EQ(doc.undoStackNames(), steps) << "nothing to build, no step";
        EXPECT_EQ(ProjectInfo::find(&doc)->defaultTitleBlockLayout().linkedObject(), previous);
    }

    // A plain new document without any transaction: generate must open its own step, close it, and
    // leave a single undo that restores the state completely.
    Document doc;
    const std::string before = VRO::test::documentState(doc);
    TitleBlockLayout *generated = TitleBlockStarter::generate(&doc);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Insert Standard Title Block")});
    EXPECT_FALSE(doc.hasActiveTransaction());
    doc.undo();
    EXPECT_EQ(VRO::test::documentState(doc), before) << "undo removes the layout, the parts and the project info";
    EXPECT_FALSE(TitleBlockStarter::exists(&doc));

    // All three entry points accept a null document and report that there is nothing.
    EXPECT_EQ(TitleBlockStarter::build(nullptr), nullptr);
    EXPECT_EQ(TitleBlockStarter::generate(nullptr), nullptr);
    EXPECT_FALSE(TitleBlockStarter::exists(nullptr));
}

// A layout counts as the standard one by its name alone. When build does create objects, they must
// not join the sheet that happens to be active.
TEST(TitleBlockStarterTest, FindTakesTheFirstStandardAndBuildingLeavesTheActiveSheetAlone)
{
    SheetFixture f;
    auto *mine = f.layout({});
    mine->setName(QStringLiteral("Standard"));
    auto *later = f.layout({});
    later->setName(QStringLiteral("Standard"));
    EXPECT_EQ(TitleBlockStarter::find(&f.doc), mine) << "a user's layout of that name is taken as it is";
    EXPECT_EQ(TitleBlockStarter::build(&f.doc), mine);
    // Both layouts have to be renamed: with one "Standard" left, build would return it and create
    // nothing.
    mine->setName(QStringLiteral("Renamed"));
    later->setName(QStringLiteral("Renamed too"));

    f.doc.setActiveContainer(f.space);
    // Objects added while a space is active become its members, so build clears the active
    // container and sets it again. The two signals are those two moves, and the loop below checks
    // that no object slipped into the sheet.
    int changes = 0;
    QObject::connect(&f.doc, &Document::activeContainerChanged, [&changes] { ++changes; });
    TitleBlockLayout *built = TitleBlockStarter::build(&f.doc);
    ASSERT_NE(built, nullptr);
    EXPECT_NE(built, mine);
    EXPECT_EQ(f.doc.activeContainer(), f.space);
    EXPECT_EQ(changes, 2) << "away and back";
    for (const auto &object : f.doc.objects())
        EXPECT_FALSE(f.space->containsMember(object.get())) << object->typeName().toStdString();

    // Only the fill slot stores its fill keys.
    const QList<tbl::Slot> slotList = built->layoutSlots();
    ASSERT_EQ(slotList.size(), 6);
    const QStringList ids{"A", "DC", "SC", "RV", "LOGO", "PI"};
    const QStringList parts{"Sheet Title & Number", "Drawn / Checked", "Scale & Date", "Revision Table",
                            "Company Logo", "Project Info"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(slotList[i].id, ids[i]);
        // Slots refer to parts by id, written as a string, so a part can be renamed without
        // breaking the layout.
        auto *part = qobject_cast<Asset *>(f.doc.objectById(UniqueId::fromString(slotList[i].part)));
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->name(), parts[i]);
    }
    EXPECT_EQ(built->slotsJson().count(QStringLiteral("\"fillH\"")), 1);
    EXPECT_TRUE(slotList[5].rule.fillH);
    // Project information runs from the far edge (2) of the logo to the near edge (0) of the sheet
    // title. Both slots stand earlier in the list, as references must.
    EXPECT_EQ(slotList[5].rule.hStart, (tbl::Ref{1, "LOGO"}));
    EXPECT_EQ(slotList[5].rule.hStartE, 2);
    EXPECT_EQ(slotList[5].rule.hEnd, (tbl::Ref{1, "A"}));
    EXPECT_EQ(slotList[5].rule.hEndE, 0);
    EXPECT_EQ(slotList[1].rule.anchorRef, (tbl::Ref{1, "A"}));
}

// Feeds the measured parts to the resolver, so a change to a part's size as well as to the
// layout's rules shows up here.
TEST(TitleBlockStarterTest, TheStandardLayoutResolvesOnTheCommonSheets)
{
    registerDocumentTypes();
    Document doc;
    TitleBlockLayout *layout = TitleBlockStarter::build(&doc);
    ASSERT_NE(layout, nullptr);
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    // Must follow the order of slotList, as the resolver matches metrics to slots by index.
    QList<tbl::PartMetrics> metrics;
    for (const tbl::Slot &slot : slotList)
        metrics.append(
            TitleBlockInstance::metricsForAsset(qobject_cast<Asset *>(doc.objectById(UniqueId::fromString(slot.part)))));

    struct Case
    {
        const char *name;
        QRectF frame;
        QList<QRectF> rects; // A, DC, SC, RV, LOGO, PI
        QList<tbl::Warning::Kind> warnings;
    };
    // The title always takes 130 x 40 in the bottom-right corner and the others stack on it: 247,
    // 233, 219, 197 on A3. The span left for Project Info is 280 - 70 = 210 there, but 87 on A4
    // landscape and 0 on A4 portrait. In both A4 cases the minimum of 120 applies and the part
    // overlaps the title.
    const Case cases[] = {
        {"A3 landscape",
         {10, 10, 400, 277},
         {{280, 247, 130, 40}, {280, 233, 130, 14}, {280, 219, 130, 14}, {280, 197, 130, 22}, {10, 247, 60, 40},
          {70, 247, 210, 40}},
         {}},
        {"A4 landscape",
         {10, 10, 277, 190},
         {{157, 160, 130, 40}, {157, 146, 130, 14}, {157, 132, 130, 14}, {157, 110, 130, 22}, {10, 160, 60, 40},
          {70, 160, 120, 40}},
         {tbl::Warning::BelowMinimum}},
        {"A4 portrait",
         {10, 10, 190, 277},
         {{70, 247, 130, 40}, {70, 233, 130, 14}, {70, 219, 130, 14}, {70, 197, 130, 22}, {10, 247, 60, 40},
          {70, 247, 120, 40}},
         {tbl::Warning::EmptySpan, tbl::Warning::BelowMinimum}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const tbl::Result result = tbl::resolveLayout(c.frame, slotList, metrics);
        ASSERT_EQ(result.placements.size(), 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(result.placements[i].placed);
            EXPECT_NEAR(result.placements[i].rect.x(), c.rects[i].x(), 1e-9);
            EXPECT_NEAR(result.placements[i].rect.y(), c.rects[i].y(), 1e-9);
            EXPECT_NEAR(result.placements[i].rect.width(), c.rects[i].width(), 1e-9);
            EXPECT_NEAR(result.placements[i].rect.height(), c.rects[i].height(), 1e-9);
        }
        QList<tbl::Warning::Kind> kinds;
        for (const tbl::Warning &warning : result.warnings) {
            kinds.append(warning.kind);
            // The fixed-size parts raise no warning on these sheets; any warning must come from
            // the one slot that fills.
            EXPECT_EQ(warning.slotId, QStringLiteral("PI"));
        }
        EXPECT_EQ(kinds, c.warnings);
    }
}

// --- regeneration in place

namespace {

// Every listed child exists, and nothing else in the document is in the
// sheet or claims the instance (by id: it may be gone) as its group.
void expectNoOrphans(const SheetFixture &f, const UniqueId &instanceId)
{
    // If the instance is gone this list stays empty, and any object left in the sheet or still
    // naming its id is reported as an orphan.
    std::vector<UniqueId> listed;
    if (auto *instance = qobject_cast<TitleBlockInstance *>(f.doc.objectById(instanceId))) {
        for (const UniqueId &id : instance->childrenLink().ids()) {
            EXPECT_NE(f.doc.objectById(id), nullptr) << "a listed child is gone";
            listed.push_back(id);
        }
    }
    for (const auto &object : f.doc.objects()) {
        auto *scene = qobject_cast<SceneObject *>(object.get());
        // The instance itself is skipped, since it may be a member of the sheet without being its
        // own child.
        if (!scene || scene->id() == instanceId)
            continue;
        // The id is compared rather than the linked object, because a link to a deleted instance
        // no longer resolves to an object but may still hold the id.
        if (!f.space->containsMember(scene) && scene->parentGroupLink().linkedId() != instanceId)
            continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), scene->id()), listed.end())
            << "orphan: " << scene->typeName().toStdString();
    }
}

// Finds the cell by its caption with the angle brackets around it, so a value or token that merely
// contains the word does not match. An empty string means that there is no such cell.
QString projectText(const TitleBlockInstance *instance)
{
    for (DocumentObject *child : instance->childrenLink().linkedObjects())
        if (auto *text = qobject_cast<TextObject *>(child); text && text->richText().contains(">PROJECT<"))
            return text->richText();
    return QString();
}

} // namespace

// Follows one instance through an edit, an export, two undos and a redo. Its child ids must stay
// the same throughout, and no copies may be left behind at any stage.
TEST(TitleBlockInstanceTest, RegenerationKeepsItsChildrenThroughEditsExportAndUndo)
{
    SheetFixture f;
    f.paper->setPaperSize(PaperProperties::A3);
    f.paper->setOrientation(PaperProperties::Landscape);
    // Closes the setup step, so that the undos below take back the project edit and then the title
    // block, and leave the paper in place.
    f.doc.commitTransaction();

    f.doc.openTransaction("Sheet Title Block");
    f.paper->titleBlockLayout().setLink(TitleBlockStarter::build(&f.doc));
    TitleBlockInstance *instance = syncSheetTitleBlock(&f.doc, f.paper, QString());
    f.doc.commitTransaction();
    ASSERT_NE(instance, nullptr);
    const UniqueId instanceId = instance->id();
    const std::vector<UniqueId> applied = instance->childrenLink().ids();
    // 30 is the sum of the members of the six standard parts, so every part was placed and copied
    // in full.
    ASSERT_EQ(applied.size(), 30u);
    const QString placeholder = projectText(instance);
    ASSERT_FALSE(placeholder.isEmpty());
    expectNoOrphans(f, instance->id());

    // The project name changes; the view provider regenerates into that step.
    f.doc.openTransaction("Project Information");
    setString(ProjectInfo::find(&f.doc), "ProjectName", QStringLiteral("Harbour Hall"));
    f.doc.commitTransaction();
    // The step just committed is opened again, so the rewritten texts belong to the same step as
    // the name. A single undo then takes back both.
    ASSERT_TRUE(f.doc.reopenLastTransaction());
    instance->regenerate(&f.doc, QString());
    f.doc.commitTransaction();
    EXPECT_EQ(instance->childrenLink().ids(), applied) << "same ids";
    EXPECT_TRUE(projectText(instance).contains("Harbour Hall"));
    expectNoOrphans(f, instance->id());

    // Sheet export regenerates twice with no step open.
    const QStringList steps = f.doc.undoStackNames();
    // Mode 1 is set for the export run and 0 puts the display back. The children are changed
    // outside any step, and that must neither open a transaction nor add to the undo stack.
    instance->setRenderMode(1);
    instance->regenerate(&f.doc, QStringLiteral("plan.vro"));
    EXPECT_EQ(instance->childrenLink().ids(), applied);
    instance->setRenderMode(0);
    instance->regenerate(&f.doc, QStringLiteral("plan.vro"));
    EXPECT_FALSE(f.doc.hasActiveTransaction()) << "regeneration opens no step";
    EXPECT_EQ(f.doc.undoStackNames(), steps);
    EXPECT_EQ(instance->childrenLink().ids(), applied);
    EXPECT_TRUE(projectText(instance).contains("Harbour Hall"));
    expectNoOrphans(f, instance->id());

    // The step recorded the texts before the export rewrote them unrecorded; undo must still end
    // at the placeholder and not at a mixture.
    f.doc.undo();
    ASSERT_EQ(f.doc.objectById(instanceId), instance);
    EXPECT_EQ(instance->childrenLink().ids(), applied);
    EXPECT_EQ(projectText(instance), placeholder) << "undo brings the texts of that step back";
    expectNoOrphans(f, instance->id());

    f.doc.undo();
    EXPECT_EQ(f.doc.objectById(instanceId), nullptr);
    expectNoOrphans(f, instanceId);

    f.doc.redo();
    // The old pointer is not valid after the undo that removed the instance, so it has to be
    // looked up again by id.
    instance = qobject_cast<TitleBlockInstance *>(f.doc.objectById(instanceId));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->childrenLink().ids(), applied);
    EXPECT_EQ(projectText(instance), placeholder);
    expectNoOrphans(f, instance->id());
}

// Values, fields and paper size are rewritten into the existing children. Only a different number
// or class of members makes regeneration throw the copies away and build new ones.
TEST(TitleBlockInstanceTest, OnlyAStructuralChangeReplacesTheChildren)
{
    SheetFixture f;
    auto *text = f.doc.addObject<TextObject>();
    text->setRichText(QStringLiteral("{sheet.name}"));
    Asset *part = f.part({f.rectangle(-400, -200, 0, 0), text});
    TitleBlockLayout *layout = f.layout({sheetSlot("A", part->id().toString(), 1, 1)});
    auto *instance = f.doc.addObject<TitleBlockInstance>();
    instance->sheetLink().setLink(f.paper);
    instance->layoutLink().setLink(layout);
    instance->regenerate(&f.doc, QString());
    f.doc.commitTransaction();

    struct Case
    {
        const char *name;
        std::function<void()> edit;
        bool sameIds;
    };
    // The cases build on one another and must run in this order: the fourth adds a member at index
    // 2, the fifth swaps that one for a line, and the sixth removes it. The width of 120 and the
    // label "Rig Plan" stay in force as well.
    const Case cases[] = {
        {"a value of the part", [&] { text->setWidth(120); }, true},
        {"a sheet field", [&] { f.paper->setLabel(QStringLiteral("Rig Plan")); }, true},
        {"the paper size", [&] { f.paper->setPaperSize(PaperProperties::A3); }, true},
        {"a member more", [&] { part->childObjects().addLink(f.rectangle(-50, -50, 0, 0)); }, false},
        {"a member of another class", [&] {
             auto *line = f.doc.addObject<LineObject>();
             line->setEndPoint({-10, -10, 0});
             part->childObjects().removeLink(part->childObjects().linkedObjects()[2]);
             part->childObjects().addLink(line);
         }, false},
        {"one member less", [&] { part->childObjects().removeLink(part->childObjects().linkedObjects()[2]); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.doc.openTransaction(c.name);
        c.edit();
        // May be read after the edit, since the edits touch the part and the paper only; the
        // instance changes no sooner than regenerate.
        const std::vector<UniqueId> before = instance->childrenLink().ids();
        instance->regenerate(&f.doc, QString());
        f.doc.commitTransaction();
        const std::vector<UniqueId> after = instance->childrenLink().ids();
        ASSERT_EQ(after.size(), part->childObjects().size());
        EXPECT_EQ(after == before, c.sameIds);
        for (const UniqueId &id : before)
            EXPECT_EQ(f.doc.objectById(id) != nullptr, c.sameIds) << "replaced children leave the document";
        // Index 1 is the copy of the text in each case, because members are only added or removed
        // behind it.
        auto *copiedText = qobject_cast<TextObject *>(f.doc.objectById(after[1]));
        ASSERT_NE(copiedText, nullptr);
        EXPECT_EQ(copiedText->richText(), f.paper->label());
        EXPECT_EQ(copiedText->width(), 120.0);
        expectNoOrphans(f, instance->id());
    }
}

// The child list is treated as something that may be broken. Whatever the damage, regeneration has
// to end with one child per part member and must remove the old copies from the document.
TEST(TitleBlockInstanceTest, DamagedChildrenOrPartsAreReplacedAndNeverLeftBehind)
{
    struct Case
    {
        const char *name;
        std::function<void(SheetFixture &, TitleBlockInstance *, Asset *)> damage;
    };
    const Case cases[] = {
        {"a listed child that does not exist",
         [](SheetFixture &f, TitleBlockInstance *instance, Asset *) {
             // The list is edited through its stored form, as a damaged file would hold it,
             // because that way an id without an object gets in. The links are then resolved
             // again.
             QVariantList ids = instance->childrenLink().toVariant().toList();
             ids.insert(1, UniqueId().toString());
             instance->childrenLink().fromVariant(ids);
             instance->childrenLink().resolveLinks(&f.doc);
         }},
        {"a child removed behind the instance's back",
         [](SheetFixture &f, TitleBlockInstance *instance, Asset *) {
             f.doc.removeObject(instance->childrenLink().ids().front());
         }},
        {"a child swapped for an object of another class",
         [](SheetFixture &f, TitleBlockInstance *instance, Asset *) {
             // The count stays at two, so counting alone would miss this; the classes at each
             // position have to be compared. The first child is now the text and the second a
             // line.
             DocumentObject *first = instance->childrenLink().linkedObjects().front();
             instance->childrenLink().removeLink(first);
             f.doc.removeObject(first->id());
             instance->addChild(f.doc.addObject<LineObject>());
         }},
        {"a part whose group holds itself",
         [](SheetFixture &f, TitleBlockInstance *, Asset *part) {
             // The group lists itself as its child, so a copy that simply follows the children
             // would never end. The group still counts as one member of the part.
             auto *group = f.doc.addObject<SceneGroup>();
             group->childrenLink().addLink(group);
             group->parentAssetLink().setLink(part);
             part->childObjects().addLink(group);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        auto *text = f.doc.addObject<TextObject>();
        text->setRichText(QStringLiteral("{sheet.name}"));
        Asset *part = f.part({f.rectangle(-400, -200, 0, 0), text});
        TitleBlockLayout *layout = f.layout({sheetSlot("A", part->id().toString(), 1, 1)});
        auto *instance = f.doc.addObject<TitleBlockInstance>();
        instance->sheetLink().setLink(f.paper);
        instance->layoutLink().setLink(layout);
        instance->regenerate(&f.doc, QString());

        c.damage(f, instance, part);
        // The first pass repairs the damage and the second must find the result stable, without
        // adding or losing children.
        for (int pass = 0; pass < 2; ++pass) {
            instance->regenerate(&f.doc, QString());
            EXPECT_EQ(instance->childrenLink().size(), part->childObjects().size());
            for (DocumentObject *child : instance->childrenLink().linkedObjects()) {
                ASSERT_NE(child, nullptr);
                EXPECT_EQ(qobject_cast<SceneObject *>(child)->parentGroupLink().linkedObject(), instance);
            }
            // Counts every object in the document that names the instance as its group. More than
            // the listed number would mean that replaced copies were dropped from the list but
            // left in the document.
            int claimed = 0;
            for (const auto &object : f.doc.objects())
                if (auto *scene = qobject_cast<SceneObject *>(object.get()))
                    claimed += scene->parentGroupLink().linkedObject() == instance ? 1 : 0;
            EXPECT_EQ(claimed, instance->childrenLink().size()) << "no child left behind";
        }
        auto *copiedText = qobject_cast<TextObject *>(instance->childrenLink().linkedObjects()[1]);
        ASSERT_NE(copiedText, nullptr);
        EXPECT_EQ(copiedText->richText(), QStringLiteral("Ground Plan"));
    }
}

// A group has to be judged by where its content lies, not by its own location, and the result must
// be the same on the first build and on the rewrite.
TEST(TitleBlockInstanceTest, AGroupInAStretchingPartMovesWithTheFarEdgeWhenBuiltAndWhenRewritten)
{
    SheetFixture f;
    RectangleObject *frame = f.rectangle(-400, -200, 0, 0);
    RectangleObject *mark = f.rectangle(-100, -150, -50, -100);
    auto *group = f.doc.addObject<SceneGroup>();
    group->childrenLink().addLink(mark);
    mark->parentGroupLink().setLink(group);
    // The group's own placement lies before the line, its content beyond it.
    group->setLocation({-350, 0, 0});
    // The location is now relative to the group: -350 + 275 = -75, so in the world the mark still
    // covers -100 to -50, beyond the line at -200.
    mark->setLocation({275, -125, 0});
    Asset *part = f.part({frame, group});
    part->setStretchEnabled(true);
    part->setStretchAxis(0); // the line in the middle, at x -200
    // The two ends of the fill are left at their defaults, the area's left and right edges.
    tbl::Slot fill = sheetSlot("A", part->id().toString(), 0, 1);
    fill.rule.mode = 2;
    fill.rule.fillH = true;
    auto *instance = f.doc.addObject<TitleBlockInstance>();
    instance->sheetLink().setLink(f.paper);
    instance->layoutLink().setLink(f.layout({fill}));

    // The slot is the area's width, 1900 su from x 100: the part grows by
    // 1500 and the group, beyond the line, moves by as much.
    std::vector<UniqueId> built;
    for (const char *pass : {"built", "rewritten"}) {
        SCOPED_TRACE(pass);
        instance->regenerate(&f.doc, QString());
        ASSERT_EQ(instance->childrenLink().size(), 2);
        if (built.empty())
            built = instance->childrenLink().ids();
        // The first pass compares the ids with themselves; from the second on, this checks that
        // the copies were kept.
        EXPECT_EQ(instance->childrenLink().ids(), built);
        const QRectF frameBounds = qobject_cast<SceneObject *>(instance->childrenLink().linkedObjects()[0])->worldBounds();
        EXPECT_NEAR(frameBounds.left(), 100, 1e-9);
        EXPECT_NEAR(frameBounds.right(), 2000, 1e-9);
        auto *groupCopy = qobject_cast<SceneGroup *>(instance->childrenLink().linkedObjects()[1]);
        ASSERT_NE(groupCopy, nullptr);
        ASSERT_EQ(groupCopy->childrenLink().size(), 1);
        auto *markCopy = qobject_cast<RectangleObject *>(groupCopy->childrenLink().linkedObjects()[0]);
        ASSERT_NE(markCopy, nullptr);
        EXPECT_NE(markCopy, mark);
        const QRectF markBounds = markCopy->worldBounds();
        // The part's left edge goes from -400 to 100, a shift of 500, and the growth adds 1500:
        // -100 becomes 1900. The mark keeps its gap of 50 to the right edge of the frame, and its
        // width of 50.
        EXPECT_NEAR(markBounds.left(), 1900, 1e-9);
        EXPECT_NEAR(markBounds.right(), 1950, 1e-9);
        // The bottom of the area is at 2870, and the mark's top lies 150 above the part's lower
        // edge.
        EXPECT_NEAR(markBounds.top(), 2720, 1e-9);
    }
}

// The box is the part's member, but its position comes from a group that is not. The copy leaves
// that group, so the group's offset has to go into the copy's own placement.
TEST(TitleBlockInstanceTest, ContentPlacedByAnOuterGroupLandsByItsWorldPlacement)
{
    SheetFixture f;
    RectangleObject *box = f.rectangle(-500, -250, -100, -50); // world (-400, -200)-(0, 0) once placed
    auto *outer = f.doc.addObject<SceneGroup>();
    outer->setLocation({100, 50, 0});
    outer->childrenLink().addLink(box);
    // Linked from both sides, as the world placement is found from the child through its parent
    // group.
    box->parentGroupLink().setLink(outer);
    Asset *part = f.part({box});
    auto *instance = f.doc.addObject<TitleBlockInstance>();
    instance->sheetLink().setLink(f.paper);
    instance->layoutLink().setLink(f.layout({sheetSlot("A", part->id().toString(), 1, 1)}));
    for (const char *pass : {"built", "rewritten"}) {
        SCOPED_TRACE(pass);
        instance->regenerate(&f.doc, QString());
        ASSERT_EQ(instance->childrenLink().size(), 1);
        const QRectF bounds = qobject_cast<SceneObject *>(instance->childrenLink().linkedObjects()[0])->worldBounds();
        // A4 portrait less 10 mm margins, the part's 40 x 20 mm in the corner.
        EXPECT_NEAR(bounds.left(), 1600, 1e-9);
        EXPECT_NEAR(bounds.top(), 2670, 1e-9);
        EXPECT_NEAR(bounds.right(), 2000, 1e-9);
        EXPECT_NEAR(bounds.bottom(), 2870, 1e-9);
    }
}
