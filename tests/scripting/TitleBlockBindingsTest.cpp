// vro.ops.paperwork's title block parts and layouts through real script
// runs: slot dicts read and written back, the part's origin and stretch,
// assigning layouts to sheets and the default, and every refusal before
// anything is made.
#include "InspectFixture.h"

#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockParts.h"

using namespace inspecttest;

namespace {

// Runs Python scripts against a small document, then checks from C++ what they left in it. The
// fixture draws a rectangle and a text and makes two definitions, of which just one is marked as a
// title block part; its names text goes in front of the scripts so that they can reach those
// objects. Scripts speak in millimetres with Y up, while stored values have Y down, so a positive
// y in a script turns up negative in the expectations.
struct Parts : Plan
{
    Parts()
    {
        begin();
        box = rect(0, 0, 100, 40);
        label = text(QStringLiteral("{sheet.name}"), 5, 35);
        part = definition(QStringLiteral("Ready"));
        markAsTitleBlockPart(part);
        plain = definition(QStringLiteral("Plain"));
        end();
        // id() has to give text that already reads as a Python expression, because it lands
        // between the parentheses of doc.get without added quotes.
        names = QStringLiteral("box = doc.get(%1)\nlabel = doc.get(%2)\npart = doc.get(%3)\nplain = doc.get(%4)\n"
                               "P = vro.ops.paperwork\n")
                    .arg(id(box), id(label), id(part), id(plain));
    }
    RectangleObject *box = nullptr;
    TextObject *label = nullptr;
    Asset *part = nullptr;
    Asset *plain = nullptr;
    QString names;
};

TEST(TitleBlockBindings, RefusalsComeBeforeAnyChange)
{
    Parts p;
    // The second call holds several mistakes and so fixes the order of checks: its slot also lacks
    // an id, yet the unknown key is what gets reported. 'Middle' comes back as 'middle', so anchor
    // names are lowered before the lookup, whereas the key 'Anchor' is not.
    const Plan::Refusal cases[] = {
        {"TypeError", "each slot must be a dict", "P.title_block_layout('L', ['A'])"},
        {"ValueError", "unknown slot key 'Anchor'", "P.title_block_layout('L', [{'Anchor': 'top', 'x': 1}])"},
        {"ValueError", "every slot needs an 'id'", "P.title_block_layout('L', [{'anchor': 'top'}])"},
        {"ValueError", "slot 'A': unknown anchor 'middle'", "P.title_block_layout('L', [{'id': 'A', 'anchor': 'Middle'}])"},
        {"TypeError", "slot 'A': part must be a title block part", "P.title_block_layout('L', [{'id': 'A', 'part': plain}])"},
        {"ValueError", "fill_h is (start_ref, start_edge, end_ref, end_edge)",
         "P.title_block_layout('L', [{'id': 'A', 'fill_h': ('sheet', 'left', 'sheet')}])"},
        {"ValueError", "fill_v edges are 'top', 'center' or 'bottom'",
         "P.title_block_layout('L', [{'id': 'A', 'fill_v': ('sheet', 'left', 'sheet', 'bottom')}])"},
        {"ValueError", nullptr, "P.title_block_layout('L', [{'id': 'A', 'relative_to': 'B'}, {'id': 'B'}])"},
        {"ValueError", nullptr, "P.title_block_layout('L', [{'id': 'A', 'relative_to': 'A'}])"},
        {"TypeError", "title_block_part takes drawing objects", "P.title_block_part([plain], 'T')"},
        {"ValueError", "title_block_part needs at least one object", "P.title_block_part([], 'T')"},
        {"ValueError", "origin must be 'bottom-right', 'bottom-left', 'top-left', 'top-right', 'center' or an (x, y) point",
         "P.title_block_part([box], 'T', origin='middle')"},
        {"ValueError", "stretch must be 'horizontal', 'vertical' or 'both'", "P.title_block_part([box], 'T', stretch='up')"},
        {"TypeError", "expected a title block layout", "P.layout_slots(box)"},
        {"ValueError", "give a sheet, default=True, or both", "P.assign_title_block(None)"},
        {"ValueError", "the document default needs a layout", "P.assign_title_block(None, default=True)"},
        {"ValueError", "no sheet named 'Nope'", "P.assign_title_block(None, sheet='Nope')"},
    };
    p.expectRefused(p.names, cases);
    // A slot may refer only to slots listed before it, so A pointing at the later B is refused.
    // The table gives no wording for this call; here the message must name A.
    const ScriptResult forward = p.run(p.names + R"PY(
try:
    P.title_block_layout('L', [{'id': 'A', 'relative_to': 'B'}, {'id': 'B'}])
except ValueError as e:
    assert e.args[0].startswith('invalid slots: ') and 'A' in e.args[0], e.args
)PY");
    EXPECT_TRUE(forward.ok) << forward.error.toStdString();
}

// Loose spellings go in and one normal form comes back: 'Centre' gives 'center', a missing anchor
// gives 'bottom-right', and a zero or missing offset gives no 'offset' key. That form must be
// valid input too, as the script feeds it to set_layout_slots and compares again. The refused call
// at the end must leave the earlier slots in place.
TEST(TitleBlockBindings, SlotDictsReadBackAsTheyWereMeant)
{
    Parts p;
    const ScriptResult result = p.run(p.names + R"PY(
slots = [
    {'id': 'A'},
    {'id': 'B', 'part': part, 'relative_to': 'A', 'anchor': 'Centre', 'offset': (5, 10)},
    {'id': 'C', 'relative_to': 'SHEET', 'anchor': (0.25, 0.75), 'offset': (0, 0)},
    {'id': 'D', 'relative_to': 'A', 'fill_h': ('sheet', 'left', 'A', 'RIGHT'), 'fill_v': ('B', 'top', 'sheet', 'centre')},
]
layout = P.title_block_layout('Standard', slots)
assert type(layout) is vro.Layout
got = P.layout_slots(layout)
assert got[0] == {'id': 'A', 'part': None, 'relative_to': 'sheet', 'anchor': 'bottom-right'}, got[0]
assert got[1] == {'id': 'B', 'part': part, 'relative_to': 'A', 'anchor': 'center', 'offset': (5.0, 10.0)}, got[1]
assert got[2] == {'id': 'C', 'part': None, 'relative_to': 'sheet', 'anchor': (0.25, 0.75)}, got[2]
assert got[3]['fill_h'] == ('sheet', 'left', 'A', 'right') and got[3]['fill_v'] == ('B', 'top', 'sheet', 'center'), got[3]
assert got[3]['relative_to'] == 'A'
P.set_layout_slots(layout, got)
assert P.layout_slots(layout) == got
raises(ValueError, None, lambda: P.set_layout_slots(layout, [{'id': 'X', 'relative_to': 'Y'}]))
assert P.layout_slots(layout) == got
)PY");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    TitleBlockLayout *layout = nullptr;
    for (const auto &object : p.doc.objects())
        if (auto *found = qobject_cast<TitleBlockLayout *>(object.get()))
            layout = found;
    ASSERT_TRUE(layout);
    const QList<tbl::Slot> slotList = layout->layoutSlots();
    ASSERT_EQ(slotList.size(), 4);
    EXPECT_EQ(slotList[1].rule.mode, 1);
    // The script gave 10 with Y up. Only the sign changes here, unlike a part's stretch lines,
    // which are also multiplied by ten.
    EXPECT_EQ(slotList[1].rule.offY, -10.0);
    // The script's 0.75 counts upwards and the stored fraction downwards, hence 1 - 0.75 = 0.25.
    EXPECT_EQ(slotList[2].rule.fy, 0.25);
    EXPECT_EQ(slotList[3].rule.mode, 2);
    EXPECT_EQ(slotList[3].rule.hEndE, 2);
    // The layout belongs to the document but lies in no container, so it is on no sheet itself.
    EXPECT_EQ(p.doc.containerOf(layout), nullptr);
}

TEST(TitleBlockBindings, PartsTakeTheirOriginAndStretch)
{
    const struct
    {
        const char *args;
        bool enabled;
        int axis;
        // Scene units, ten to the millimetre. stretch_line is an x for 'horizontal' and 'both' but
        // a y for 'vertical', so 12 becomes 120.0 or -120.0. With 'both', stretch_line_v carries
        // the y: 3 and 2 become 30.0 and -20.0.
        double line, lineV;
    } cases[] = {
        {"stretch='vertical', stretch_line=12", true, 1, -120.0, 0.0},
        {"stretch='Horizontal', stretch_line=12", true, 0, 120.0, 0.0},
        {"stretch='BOTH', stretch_line=3, stretch_line_v=2", true, 2, 30.0, -20.0},
        {"stretch_line=12", false, 0, 0.0, 0.0},
        // Without stretch the lines are not read at all.
        {"stretch_line='wide', stretch_line_v=object()", false, 0, 0.0, 0.0},
    };
    for (const auto &c : cases) {
        // A new document for each case, since making the part puts the box inside it.
        Parts p;
        const ScriptResult result = p.run(
            p.names + QStringLiteral("t = P.title_block_part([box, label], 'Sheet Title', origin='Top-Left', "
                                     "min_width=50, %1)\n")
                          .arg(QLatin1String(c.args)));
        ASSERT_TRUE(result.ok) << c.args << "\n" << result.error.toStdString();
        Asset *made = nullptr;
        for (const auto &object : p.doc.objects())
            if (auto *asset = qobject_cast<Asset *>(object.get()); asset && asset->name() == QLatin1String("Sheet Title"))
                made = asset;
        ASSERT_TRUE(made) << c.args;
        EXPECT_TRUE(isTitleBlockPartAsset(made));
        EXPECT_EQ(made->stretchEnabled(), c.enabled) << c.args;
        EXPECT_EQ(made->stretchAxis(), c.axis) << c.args;
        EXPECT_EQ(made->stretchLinePosition(), c.line) << c.args;
        EXPECT_EQ(made->stretchLinePositionV(), c.lineV) << c.args;
        // The box itself goes into the part, not a copy, so the fixture's pointer can read its new
        // location: its centre, 50 mm right of the origin and 20 mm below it.
        EXPECT_EQ(p.box->parentAssetLink().linkedObject(), made);
        // The top-left corner of the box (0, 40) mm is the part's origin.
        EXPECT_EQ(p.box->location(), glm::dvec3(500.0, 200.0, 0.0)) << c.args;
    }
}

// None clears a sheet but is refused for the default. 'Sheet 1' and 'sheet 1' name the same sheet.
TEST(TitleBlockBindings, AssigningPutsLayoutsOnSheetsAndTheDefault)
{
    Parts p;
    const ScriptResult result = p.run(p.names + R"PY(
layout = P.title_block_layout('Standard', [{'id': 'A', 'part': part}])
raises(TypeError, 'expected a sheet, not the model space', lambda: P.assign_title_block(layout, sheet=doc.model_space))
assert P.assign_title_block(layout, default=True) is None
tb = P.assign_title_block(layout, sheet='Sheet 1')
assert tb is not None and type(tb) is vro.TitleBlock, tb
assert P.assign_title_block(None, sheet='sheet 1') is None
)PY");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(sheetTitleBlock(&p.doc, p.paper), nullptr);
    EXPECT_EQ(p.paper->titleBlockLayout().linkedObject(), nullptr);
    // Clearing the sheet must leave the document default alone, so its link still leads to a
    // layout.
    ProjectInfo *info = ProjectInfo::findOrCreate(&p.doc);
    EXPECT_TRUE(qobject_cast<TitleBlockLayout *>(info->defaultTitleBlockLayout().linkedObject()));
}

} // namespace
