// vro.ops.paperwork's data tags through real script runs: one-field and
// drawn styles, placing one tag and tagging many inside the run's one undo
// step, and every refusal before anything is made.
#include "InspectFixture.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/LightingDevice.h"

using namespace inspecttest;

namespace {

// Collects the objects of one type, or derived from it, in document order. The pointers stay owned
// by the document, so they are good only as long as it lives and keeps the objects.
template <typename T>
std::vector<T *> all(Document &doc)
{
    std::vector<T *> found;
    for (const auto &object : doc.objects())
        if (auto *typed = qobject_cast<T *>(object.get()))
            found.push_back(typed);
    return found;
}

// Returns -1 both for an absent attribute and for one that is not an integer, so a comparison with
// an expected value fails cleanly instead of crashing.
int intOf(DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<AttributeInt *>(object->attributeByName(QLatin1String(name)));
    return attribute ? attribute->value() : -1;
}

// A Plan with one lamp already committed. Setting it up adds one undo step to the plan's own,
// which is why the tests expect three steps after a single run. `names` is a Python prelude that
// binds the lamp as `fixture`; put it before any script that uses that name.
struct Rig : Plan
{
    Rig()
    {
        begin();
        fixture = doc.addObject<LightingDevice>();
        fixture->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
        // In script millimetres this is (100, 200). The viewport test repeats these numbers as its
        // source centre, so change both together.
        fixture->setLocation({1000.0, -2000.0, 0.0});
        end();
        names = QStringLiteral("fixture = doc.get(%1)\n").arg(id(fixture));
    }
    LightingDevice *fixture = nullptr;
    QString names;
};

// Each call has one bad argument and must raise the listed error without altering the document. A
// null message leaves only the exception type to compare, for errors that come from Python or the
// binding layer.
TEST(DataTagBindings, RefusalsComeBeforeAnyChange)
{
    Rig r;
    r.begin();
    LineObject *line = r.line(0, 0, 1, 1);
    r.end();
    r.begin();
    // Adding the layer changes the document, so the prelude is built while the step is open. LAYER
    // is only an id, which lets a case look up an object that exists but cannot be drawn.
    const QString names = r.names + QStringLiteral("LAYER = %1\nline = doc.get(%2)\nP = vro.ops.paperwork\n")
                                        .arg(id(r.doc.addDesignLayer(QStringLiteral("L"))), id(line));
    r.end();
    const Plan::Refusal cases[] = {
        {"ValueError", "data_tag needs style= (make one with data_tag_style())", "P.data_tag(fixture)"},
        {"TypeError", "viewport must be a sheet viewport", "P.data_tag(fixture, attribute='Channel', viewport=fixture)"},
        {"ValueError", "expected (x, y) or (x, y, z)", "P.data_tag(fixture, (1,), attribute='Channel')"},
        {"ValueError", "align must be 'left', 'center' or 'right'", "P.data_tag_style('S', attribute='A', align='middle')"},
        {"ValueError", "data_tag_style needs at least one object", "P.data_tag_style('S', objects=[])"},
        {"TypeError", "data_tag_style objects must be drawing objects", "P.data_tag_style('S', objects=[doc.get(LAYER)])"},
        {"TypeError", "tag must be a data tag", "P.data_tag_style('S', tag=line)"},
        {"TypeError", "style must be a data tag style (make one with data_tag_style())", "P.tag_all(line, [fixture])"},
        {"TypeError", nullptr, "P.data_tag_style('S', attribute='A', box=5)"},
        {"IndexError", nullptr, "P.data_tag_style('S', attribute='A', box=(5,))"},
        {"RuntimeError", nullptr, "P.data_tag_style('S', attribute='A', size='big')"},
    };
    r.expectRefused(names, cases);
}

// Each {value} in the format becomes a reference to the bound attribute, so 'CH {value} / {value}'
// with Dimmer gives two references. The match is case sensitive, other text is escaped for rich
// text, a style without an attribute falls back to Label, and one without a format shows the value
// alone.
TEST(DataTagBindings, OneFieldStylesWriteTheirBoundText)
{
    const struct
    {
        const char *args;
        const char *richText;
    } cases[] = {
        {"attribute='Dimmer', format='CH {value} / {value}'", "<p>CH {object.Dimmer} / {object.Dimmer}</p>"},
        {"attribute='Dimmer', format='fixed'", "<p>fixed</p>"},
        {"attribute='Dimmer', format='{VALUE}'", "<p>{VALUE}</p>"},
        {"format='A<B {value}'", "<p>A&lt;B {object.Label}</p>"},
        {"attribute='Channel'", "<p>{object.Channel}</p>"},
    };
    for (const auto &c : cases) {
        Rig r;
        const ScriptResult result = r.run(
            QStringLiteral("s = vro.ops.paperwork.data_tag_style('', %1, size=10, align='CENTRE', box=(20, 8), "
                           "leader=False, applies_to='Spot')\n")
                .arg(QLatin1String(c.args)));
        ASSERT_TRUE(result.ok) << c.args << "\n" << result.error.toStdString();
        const std::vector<Asset *> styles = all<Asset>(r.doc);
        ASSERT_EQ(styles.size(), 1u) << c.args;
        Asset *style = styles.front();
        EXPECT_EQ(style->name(), QString()) << "the name given wins, even empty";
        EXPECT_TRUE(style->isDataTagStyle());
        // A one-field style is an asset with a single text as its content.
        ASSERT_EQ(style->childObjects().linkedObjects().size(), 1u);
        auto *text = qobject_cast<TextObject *>(style->childObjects().linkedObjects().front());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->richText(), QLatin1String(c.richText)) << c.args;
        EXPECT_EQ(text->fontSize(), 10.0);
        // 1 is centred; the script passed 'CENTRE', so both the case and this spelling are
        // accepted.
        EXPECT_EQ(text->alignment(), 1);
        // The 20 x 8 mm box is stored in tenths of a millimetre, while the font size above is
        // stored as given.
        EXPECT_EQ(text->width(), 200.0);
        EXPECT_EQ(text->height(), 80.0);
        EXPECT_EQ(text->parentAssetLink().linkedObject(), style);
        // The style's content belongs to the definition, not to a layer of the drawing.
        EXPECT_EQ(text->designLayerLink().linkedObject(), nullptr);
        EXPECT_EQ(style->tagLeader().spec().objectEnd, 0);
        EXPECT_EQ(r.doc.undoStackNames().size(), 3) << "the plan, the rig and the run";
    }
}

// A leader is the default, and an explicit offset wins when both are asked for. The tags are made
// from attribute= alone, so each call also creates a style with the default name.
TEST(DataTagBindings, PlacementFollowsOffsetAndLeader)
{
    const struct
    {
        const char *args;
        TagPlacement placement;
    } cases[] = {
        {"", TagPlacement::WithLeader},
        {", leader=True", TagPlacement::WithLeader},
        {", leader=False", TagPlacement::Offset},
        {", offset=True, leader=True", TagPlacement::Offset},
    };
    for (const auto &c : cases) {
        Rig r;
        const ScriptResult result =
            r.run(r.names + QStringLiteral("t = vro.ops.paperwork.data_tag(fixture, (500, 0), attribute='Channel'%1)\n"
                                           "assert t is not None\n")
                                .arg(QLatin1String(c.args)));
        ASSERT_TRUE(result.ok) << c.args << "\n" << result.error.toStdString();
        const std::vector<DataTagInstance *> tags = all<DataTagInstance>(r.doc);
        ASSERT_EQ(tags.size(), 1u) << c.args;
        EXPECT_EQ(intOf(tags.front(), "Placement"), int(c.placement)) << c.args;
        EXPECT_EQ(all<Asset>(r.doc).front()->name(), QStringLiteral("Data Tag Style"));
        EXPECT_EQ(r.doc.undoStackNames().size(), 3) << "the plan, the rig and the run";
    }
}

// Existing tags are recognised per style and object, so repeating the call creates nothing.
// 'Picky' is a different style, so the tags made with 'Chan' do not hide its filter result. Its
// call also passes the lamp bare instead of in a list.
TEST(DataTagBindings, TagAllCountsWhatItMadeAndSkipped)
{
    Rig r;
    r.begin();
    // Made in a step of its own, which raises the undo count below to four.
    LightingDevice *second = r.doc.addObject<LightingDevice>();
    second->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
    r.end();
    const ScriptResult result = r.run(r.names + QStringLiteral("second = doc.get(%1)\n").arg(id(second)) + R"PY(
P = vro.ops.paperwork
s = P.data_tag_style('Chan', attribute='Channel')
assert P.tag_all(s, [fixture, second]) == {'created': 2, 'skipped_existing': 0, 'skipped_filter': 0}
assert P.tag_all(s, [fixture, second]) == {'created': 0, 'skipped_existing': 2, 'skipped_filter': 0}
picky = P.data_tag_style('Picky', attribute='Channel', applies_to='No Such Class')
assert P.tag_all(picky, fixture) == {'created': 0, 'skipped_existing': 0, 'skipped_filter': 1}
)PY");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Still two: neither the repeated call nor the filtered one added a tag.
    EXPECT_EQ(all<DataTagInstance>(r.doc).size(), 2u);
    EXPECT_EQ(r.doc.undoStackNames().size(), 4) << "the plan, the rig, the second fixture and the run";
}

} // namespace

// Through a sheet viewport a tag lands on that sheet beside the fixture the
// viewport shows, though the script runs with the model active.
TEST(DataTagBindings, ViewportTagsLandOnTheirSheetBesideTheFixture)
{
    Rig r;
    r.begin();
    Viewport *viewport = Viewport::addNew(&r.doc, r.sheet);
    viewport->setLocation({2100.0, 1485.0, 0.0});
    viewport->setSourceScale(50.0);
    // Centred on the lamp, so the viewport shows it in its middle.
    viewport->setSourceCenter({1000.0, -2000.0, 0.0});
    r.end();
    // The tags can only reach the sheet through viewport=, because the active canvas is the model.
    ASSERT_EQ(r.doc.activeContainer(), r.model);
    // Two styles on purpose: with one, tag_all would skip the lamp as already tagged by data_tag.
    // Together the calls cover both ways of making a tag through a viewport.
    const ScriptResult result = r.run(r.names + QStringLiteral("vp = doc.get(%1)\n").arg(id(viewport)) + R"PY(
P = vro.ops.paperwork
P.data_tag(fixture, style=P.data_tag_style('Leader', attribute='Channel'), viewport=vp)
P.tag_all(P.data_tag_style('Offset', attribute='Channel'), [fixture], viewport=vp)
)PY");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const std::vector<DataTagInstance *> tags = all<DataTagInstance>(r.doc);
    ASSERT_EQ(tags.size(), 2u);
    // Asks the viewport where it draws the lamp, so the test does not repeat its scale and centre
    // arithmetic.
    const QPointF seen = viewport->sourceToPaperWorld(QPointF(1000.0, -2000.0));
    for (DataTagInstance *tag : tags) {
        SCOPED_TRACE(tag->style()->name().toStdString());
        EXPECT_EQ(r.doc.containerOf(tag), r.sheet);
        EXPECT_EQ(tag->viewportLink().linkedObject(), viewport);
        // 300 units are 30 mm on paper. A tag left at the lamp's model position (1000, -2000)
        // would be thousands of units away from the viewport at (2100, 1485).
        EXPECT_LT(std::hypot(tag->location().x - seen.x(), tag->location().y - seen.y()), 300.0)
            << "at " << tag->location().x << ", " << tag->location().y;
        // The generated parts must follow the tag; otherwise the tag would be on the sheet while
        // its text stayed in the model.
        for (const DocumentObject *child : tag->childrenLink().linkedObjects())
            EXPECT_EQ(r.doc.containerOf(child), r.sheet);
    }
}
