/*
 * Pins the built-in equipment catalogue: its types and their order, the groups and fields of each
 * schema, and the labels, flags and defaults of those fields. Helpers reduce a nested definition
 * tree to something easy to compare, namely a structure string, a short field notation, a leaf
 * count or a field-by-field walk, and the tests hold the results against tables. Several tables
 * are matched to the catalogue by position, so a change in type order affects them as much as a
 * change in content. Further tests cover sharing between threads, exact lookup, the JSON form and
 * the MVR group.
 */
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <thread>
#include <vector>

using namespace VRO;

namespace {

// Makes a QString usable in gtest failure messages, which are built by streaming.
std::string str(const QString &s)
{
    return s.toStdString();
}

// "group[leaf,leaf,sub[leaf]]" for each top-level definition, space-separated.
QString structureOf(const std::vector<AttributeDefinition> &defs)
{
    // The result depends on order: the same keys in another sequence give another string, so a
    // moved field is noticed as well as a missing one.
    QStringList parts;
    for (const AttributeDefinition &d : defs) {
        // A definition without children counts as a leaf. For a group, the recursive call returns
        // its members separated by spaces, and these become commas, so a space in the final string
        // always separates top-level definitions. The children universe and address first give
        // "universe address" and end up as "dmxAddress[universe,address]". This needs keys without
        // spaces, since the replacement cannot tell a separator from a space inside a key.
        if (d.children.empty())
            parts << d.key;
        else
            parts << d.key + QLatin1Char('[') + structureOf(d.children).replace(QLatin1Char(' '), QLatin1Char(','))
                         + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

// Visits the leaves depth first in schema order. The path holds the keys of the enclosing groups
// from the outside in, without the leaf's own key, so for universe it is patch, dmxAddress. A leaf
// at top level would be visited with an empty path, and callers that read path.front() therefore
// rely on each top-level definition being a group.
void forEachLeaf(const std::vector<AttributeDefinition> &defs,
                 const std::function<void(const AttributeDefinition &, const QStringList &path)> &visit,
                 QStringList path = {})
{
    for (const AttributeDefinition &d : defs) {
        if (d.children.empty()) {
            visit(d, path);
        } else {
            // The key is pushed for the children and taken off again, so that the next sibling
            // starts from the same path as this one. The recursive call works on its own copy of
            // the path.
            path.append(d.key);
            forEachLeaf(d.children, visit, path);
            path.removeLast();
        }
    }
}

// Returns the first leaf with the key in depth-first order, or null. A group with the same key is
// passed over but still searched, which matters where group and leaf share a name, as with
// handrail inside handrail. The pointer refers into the vector passed in, so that vector has to
// outlive it.
const AttributeDefinition *findLeaf(const std::vector<AttributeDefinition> &defs, const QString &key)
{
    for (const AttributeDefinition &d : defs) {
        if (d.children.empty() && d.key == key)
            return &d;
        if (const AttributeDefinition *inner = findLeaf(d.children, key))
            return inner;
    }
    return nullptr;
}

// Counterpart of findLeaf for definitions that have children. An outer group is tested before the
// groups inside it, and leaves of the same key are ignored. The result also points into the vector
// given.
const AttributeDefinition *findGroup(const std::vector<AttributeDefinition> &defs, const QString &key)
{
    for (const AttributeDefinition &d : defs) {
        if (!d.children.empty() && d.key == key)
            return &d;
        if (const AttributeDefinition *inner = findGroup(d.children, key))
            return inner;
    }
    return nullptr;
}

// Groups themselves are not counted. The patch group gives 7: channel, fixtureId, unitNumber,
// dimmer, universe, address and footprint, with nothing added for dmxAddress.
int leafCount(const std::vector<AttributeDefinition> &defs)
{
    int n = 0;
    forEachLeaf(defs, [&n](const AttributeDefinition &, const QStringList &) { ++n; });
    return n;
}

// The field in the catalogue's own notation: type, shape, quantity, target,
// options and flags.
QString notation(const AttributeDefinition &d)
{
    // The parts come in a fixed order and the ordinary cases, a single value without quantity that
    // is visible and editable, add no word. A plain text field is therefore just "text", while a
    // list of counts that the editor does not show reads "int list count hidden". The tables have
    // to spell their values in this same order.
    QStringList parts{attributeTypeToString(d.type)};
    if (d.shape != AttributeShape::Single)
        parts << attributeShapeToString(d.shape);
    if (d.quantity != QuantityKind::None)
        parts << quantityKindToString(d.quantity);
    // The target is written only when one is set, so a reference that names no category appears as
    // "reference" alone, as for the start and end of a cable run.
    if (!d.refCategory.isEmpty())
        parts << QStringLiteral("to ") + d.refCategory;
    // The options keep their own order in the joined text, so reordering the choices of a field
    // changes its notation.
    if (!d.options.isEmpty()) {
        QStringList options;
        for (const QVariant &o : d.options)
            options << o.toString();
        parts << QStringLiteral("of ") + options.join(QLatin1Char('|'));
    }
    if (!d.editorVisible)
        parts << QStringLiteral("hidden");
    if (d.readOnly)
        parts << QStringLiteral("read-only");
    return parts.join(QLatin1Char(' '));
}

// Walks both trees side by side and compares each field separately, so that a failure names the
// property that differs. The where text grows by one key per level, giving a location such as
// "Hoist/mass/weight".
void expectEqualDefinitions(const std::vector<AttributeDefinition> &a, const std::vector<AttributeDefinition> &b,
                            const std::string &where)
{
    // A difference in length has to end this call, because the loop indexes both vectors with one
    // counter. The assertion returns only from the current call, so the callers go on to compare
    // the remaining groups.
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i) {
        const AttributeDefinition &x = a[i];
        const AttributeDefinition &y = b[i];
        const std::string at = where + "/" + str(x.key);
        EXPECT_EQ(x.key, y.key) << at;
        EXPECT_EQ(x.label, y.label) << at;
        EXPECT_EQ(x.type, y.type) << at;
        EXPECT_EQ(x.shape, y.shape) << at;
        EXPECT_EQ(x.quantity, y.quantity) << at;
        EXPECT_EQ(x.options, y.options) << at;
        EXPECT_EQ(x.refCategory, y.refCategory) << at;
        EXPECT_EQ(x.defaultValue, y.defaultValue) << at;
        EXPECT_EQ(x.desc, y.desc) << at;
        EXPECT_EQ(x.editorVisible, y.editorVisible) << at;
        EXPECT_EQ(x.readOnly, y.readOnly) << at;
        EXPECT_EQ(x.category, y.category) << at;
        expectEqualDefinitions(x.children, y.children, at);
    }
}

const QString kLightingDevice = QStringLiteral("Lighting Device");

} // namespace

// Runs first so that it is the first use in this process.
TEST(EquipmentSchemaCatalog, FirstUseFromManyThreadsBuildsOneCatalogue)
{
    // The vector has its full size before any thread starts, so it never reallocates, and each
    // thread writes only its own element. No lock is needed for that.
    std::vector<const SchemaCatalog *> seen(8, nullptr);
    std::vector<std::thread> threads;
    // The index is captured by value. By reference, a thread could read the loop counter after it
    // had moved on.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &equipmentSeedCatalog(); });
    // Joining the threads first guarantees that their writes are finished and visible when the
    // results are read below.
    for (std::thread &t : threads)
        t.join();
    // Each thread must have received the same address. The count is read through every pointer
    // too, so each of them has to lead to a complete catalogue.
    for (const SchemaCatalog *c : seen) {
        EXPECT_EQ(c, seen.front());
        EXPECT_EQ(c->types.size(), 30u);
    }
}

TEST(EquipmentSchemaCatalog, SharedCatalogueIsOneObjectAndCopiesAreIndependent)
{
    const SchemaCatalog &shared = equipmentSeedCatalog();
    // The addresses are compared, not the contents, so a function that built an equal catalogue on
    // each call would fail here.
    EXPECT_EQ(&shared, &equipmentSeedCatalog());

    SchemaCatalog copy = buildEquipmentSeedCatalog();
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test first.
    ASSERT_EQ(copy.types.size(), shared.types.size());
    for (size_t i = 0; i < copy.types.size(); ++i) {
        const SchemaTypeEntry &a = copy.types[i];
        const SchemaTypeEntry &b = shared.types[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.parent, b.parent);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.behaviour, b.behaviour);
        expectEqualDefinitions(a.schema, b.schema, str(a.name));
    }

    // The copy is changed at three depths: a type's name, the label of a field inside a group, and
    // the length of the type list. If any of these were shared with the common catalogue, one of
    // the three checks that follow would see it.
    copy.types.front().name = QStringLiteral("Changed");
    copy.types.front().schema.front().children.front().label = QStringLiteral("Changed");
    copy.types.pop_back();
    EXPECT_EQ(shared.types.size(), 30u);
    EXPECT_EQ(shared.types.front().name, kLightingDevice);
    // The first field of the first group of "Lighting Device" is manufacturer, the very label
    // overwritten in the copy.
    EXPECT_EQ(shared.types.front().schema.front().children.front().label, QStringLiteral("Manufacturer"));
}

TEST(EquipmentSchemaCatalog, TypesInOrderWithDescriptionsAndLeafCounts)
{
    struct Case
    {
        const char *name;
        const char *description;
        int leaves;
    };
    // Row order is part of the expectation, because row i is compared with type i. The last number
    // counts leaves at any depth. For "Lighting Device" the groups give 3 + 5 + 1 + 7 + 5 + 2 + 3
    // + 1 + 2, which is 29, and the 23 fields of the mvr group bring it to 52. A type that is
    // added needs a row at its own position, and the totals of 30 types and 435 leaves change with
    // it.
    const Case cases[] = {
        {"Lighting Device", "A lighting fixture / instrument — the headline lighting type.", 52},
        {"Lighting Accessory",
         "An accessory fitted to a lighting device (base type; specific accessories are child types).", 3},
        {"Lighting Position (Pipe)", "A hanging pipe / batten that fixtures attach to.", 11},
        {"Lighting Position (Ladder)", "A vertical multi-height hanging position (a lighting ladder).", 8},
        {"GDTF Fixture Definition", "A referenced GDTF fixture-definition record (spec data, not placed geometry).",
         10},
        {"Focus Point", "A point in space that lighting fixtures are focused on (MVR focus point).", 23},
        {"Straight Truss", "A straight truss segment.", 38},
        {"Truss Corner", "A corner/junction truss piece (2/3/4-way).", 5},
        {"Circular Truss", "A curved / circular truss arc.", 3},
        {"Truss Hinge", "A hinged truss piece.", 3},
        {"Truss Cross-Section", "A reusable truss 'type' record shared by all truss geometry.", 9},
        {"Hoist", "A chain motor / winch that raises a load.", 38},
        {"Hoist Origin", "The datum from which a hoist's chain drop is measured.", 2},
        {"House Rigging Point", "A fixed venue point loads hang from.", 4},
        {"Insert Connection", "A link between two rigging objects.", 5},
        {"Insert Drop", "A vertical drop between a rigging point and a load.", 5},
        {"Speaker", "A single loudspeaker cabinet.", 13},
        {"Speaker Array", "A line-array assembly of speaker cabinets.", 10},
        {"Cable Run", "A routed cable run (audio, data or power).", 8},
        {"LED Screen", "An LED video wall built from tiles.", 40},
        {"Projector", "A video projector.", 36},
        {"Video Screen", "A projection / video display surface.", 29},
        {"Camera", "A broadcast / IMAG camera.", 7},
        {"Stage Deck", "A staging platform / riser section.", 8},
        {"Stage Plug", "A stage built from a closed 2D shape: its face is the top surface.", 12},
        {"Stage Ramp", "A sloped accessible access ramp between levels.", 11},
        {"Stage Steps", "A staircase section connecting a deck to the floor.", 12},
        {"Soft Goods", "A drape / leg / masking border (soft furnishing).", 11},
        {"Seating Section", "A block of audience seating.", 12},
        {"Seating Aisle", "An egress / accessibility gap through a seating section.", 7},
    };
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    const QStringList names = equipmentSeedTypeNames();
    // Both lists are indexed by table row below, so their sizes are settled before the loop. The
    // table itself has 30 rows.
    ASSERT_EQ(names.size(), 30);
    ASSERT_EQ(catalog.types.size(), 30u);

    int total = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const SchemaTypeEntry &entry = catalog.types[i];
        // The separate list of names has to follow the same order as the types in the catalogue,
        // and this is checked row by row.
        EXPECT_EQ(names[qsizetype(i)], QString::fromUtf8(c.name));
        EXPECT_EQ(entry.name, QString::fromUtf8(c.name));
        EXPECT_EQ(entry.description, QString::fromUtf8(c.description)) << c.name;
        // A seed type has neither a parent nor a behaviour; the comparison of resolved and own
        // schema further down depends on the missing parent.
        EXPECT_TRUE(entry.parent.isEmpty()) << c.name;
        EXPECT_TRUE(entry.behaviour.isEmpty()) << c.name;
        EXPECT_EQ(leafCount(entry.schema), c.leaves) << c.name;
        total += leafCount(entry.schema);
        // Each top-level definition has to be a group. The visitors in other tests read the first
        // path element without checking for an empty path, so they depend on this rule.
        for (const AttributeDefinition &top : entry.schema)
            EXPECT_FALSE(top.children.empty()) << c.name << " has a top-level leaf " << str(top.key);
        // Seed types are roots: the resolved schema is the type's own.
        expectEqualDefinitions(catalog.resolvedSchema(entry.name), entry.schema, c.name);
    }
    // The sum catches a table and a catalogue that agree row by row after an unintended edit to
    // both, and gives one figure for the size of the whole field set.
    EXPECT_EQ(total, 435);
}

TEST(EquipmentSchemaCatalog, GroupsAndKeysOfEveryType)
{
    // Whole groups are written once and joined into the rows below. The identity group, for one,
    // belongs to "Lighting Device", "Hoist" and "Speaker", so a key added here is expected in all
    // three.
    const QString identity = QStringLiteral("identity[manufacturer,model,unitName]");
    const QString product = QStringLiteral("productIdentity[manufacturer,series,model,isGeneric]");
    const QString riggable = QStringLiteral("riggablePosition[positionName,hungObjects,selfWeight,totalWeight]");
    const QString power = QStringLiteral("power[wattage,powerInConnector,powerThruConnector]");
    const QString mass = QStringLiteral("mass[weight]");
    // Seven rows use this group: "Lighting Device", "Focus Point", "Straight Truss", "Hoist", "LED
    // Screen", "Projector" and "Video Screen". One more field in it would raise the leaf count of
    // each of them by 1 and the overall total from 435 to 442.
    const QString mvr = QStringLiteral(
        "mvr[mvrUuid,mvrUuidOwner,mvrParentUuid,mvrFixtureId,mvrPosition,mvrPositionUuid,mvrFocus,mvrFunction,"
        "mvrColorXyY,mvrChildPosition,mvrMultipatch,mvrGdtfSpec,mvrGdtfMode,mvrGdtfBlob,mvrExtraBreaks,mvrExtraXml,"
        "mvrFixtureIdNumeric,mvrUnitNumber,mvrCustomIdType,mvrCustomId,mvrCastShadow,mvrInvertPan,mvrInvertTilt]");
    const QString handrail = QStringLiteral("handrail[handrail,handrailSide]");
    const QString finish = QStringLiteral("finish[surfaceFinish,finishColour]");
    const QString section = QStringLiteral("trussSection[crossSectionShape,width,height,chordDiameter]");

    // One string per type in catalogue order, in the form structureOf returns: groups are
    // separated by a space and fields by a comma. The rows carry no type name, so a row in the
    // wrong place shows up as a mismatch for the types around it. The outer join calls need the
    // single space, or the strings could not match.
    const QStringList expected = {
        QStringList{identity, "fixture[fixtureType,gdtfDefinition,mode,dmxModes,modeFootprints]", "purpose[purpose]",
                    "patch[channel,fixtureId,unitNumber,dimmer,dmxAddress[universe,address],footprint]",
                    "beam[colour,gobo,beamAngle,lumens,colorTemperature]", "circuit[circuitNumber,circuitName]", power,
                    mass, "mounting[position,accessories]", mvr}
            .join(' '),
        "accessory[accessoryType,parentDevice,weight]",
        QStringList{riggable, product, "pipe[length,diameter,trimHeight]"}.join(' '),
        QStringList{riggable, "ladder[overallHeight,width,rungCount,rungSpacing]"}.join(' '),
        "definition[manufacturer,fixtureName,dmxModes,revision,wattage,weight,beamAngle,lumens,colorTemperature,"
        "dmxFootprint]",
        mvr,
        QStringList{riggable, product, section, "truss[crossSection,length,connections]", mvr}.join(' '),
        "truss[crossSection,nodeLengths,nodeCount,angle,connections]",
        "truss[crossSection,radius,arcAngle]",
        "truss[crossSection,hingeLengths,hingeAngle]",
        "crossSection[name,manufacturer,isGeneric,crossSectionShape,width,height,chordDiameter,availableLengths,"
        "loadCapacity]",
        QStringList{identity, mass, power,
                    "hoist[capacity,origin,attachments,insertHeight,chainDrop,chainLength,speed,houseRiggingPoint]", mvr}
            .join(' '),
        "origin[position,hoist]",
        "point[pointLabel,position,loadCapacity,appliedLoad]",
        "connection[from,to,hardwareType,wll,selfWeight]",
        "drop[length,topAttachment,bottomAttachment,wll,appliedLoad]",
        QStringList{identity, mass, power, "acoustic[orientation,coverageH,coverageV,maxSPL,impedance,flown]"}.join(' '),
        QStringList{riggable, "array[cabinetModel,cabinetCount,deployment,splayAngles,orientation,cabinets]"}.join(' '),
        "cable[cableType,length,route,startObject,endObject,signalType,connector,gauge]",
        QStringList{mass, power, "image[pixelPitch,resolutionW,resolutionH,brightness,processor]",
                    "physical[physicalWidth,physicalHeight]",
                    "panel[panelModel,panelCountH,panelCountV,panelWidth,panelHeight,panelWeight]", mvr}
            .join(' '),
        QStringList{mass, power, "optics[lens,throwRatio,throwDistance,lumens]",
                    "image[coverageWidth,coverageHeight,resolutionW,resolutionH,targetScreen]", mvr}
            .join(' '),
        QStringList{"screen[width,height,aspectRatio,diagonal,gain,surfaceType]", mvr}.join(' '),
        "camera[cameraType,fieldOfView,position,lens,focalLength,sensorSize,targetScreen]",
        QStringList{mass, "deck[width,depth,height,deckShape,system,skirted]", "legs[legHeight]"}.join(' '),
        QStringList{"plug[footprint,height,legs,legSpacing,facade]",
                    "railings[railingFront,railingBack,railingLeft,railingRight,railingHeight]", finish}
            .join(' '),
        QStringList{"ramp[rise,run,gradient,width,topDeck,accessible,loadRating]", handrail, finish}.join(' '),
        QStringList{"steps[rise,run,riserHeight,going,stepCount,width,connectedDeck,loadRating]", handrail, finish}
            .join(' '),
        QStringList{mass, "goods[goodsType,width,height,fullness,material,colour,flameRating,opacity,headingType,"
                          "pleated]"}
            .join(' '),
        QStringList{"layout[rowCount,seatsPerRow,seatCount,rowSpacing,seatSpacing,seatWidth,rake,curved,curveRadius,"
                    "staggered]",
                    "meta[seatType,sectionLabel]"}
            .join(' '),
        "aisle[width,parentSection,position,orientation,aisleType,egressCompliant,accessible]",
    };
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    // Checked before the loop, since the row number is also used as an index into the types.
    ASSERT_EQ(qsizetype(catalog.types.size()), expected.size());
    // Comparing the complete string covers missing, extra, moved and wrongly nested keys in one
    // step. The type's name is added to the message because the row itself does not contain it.
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(structureOf(catalog.types[size_t(i)].schema), expected[i]) << str(catalog.types[size_t(i)].name);
}

TEST(EquipmentSchemaCatalog, FieldLabelsValuesAndFlags)
{
    // A null description leaves the help text unchecked, whereas an empty string would demand an
    // empty one. The value column uses the notation produced by the helper above, with its fixed
    // order of parts.
    struct Case
    {
        const char *type;
        const char *key;
        const char *label;
        const char *value; // type, shape, quantity, target, options, flags
        const char *desc;  // null: not checked here
    };
    // A selection of fields, looked up by type and key, so the order of these rows does not
    // matter. The type is needed because the same key can differ between types: weight is
    // read-only on "Lighting Device" but editable on "Hoist", powerInConnector is hidden on the
    // first and visible on the second, and wattage is labelled "Wattage" there but "Power" on
    // "GDTF Fixture Definition". A change to a group that several types use should be checked
    // against the rows of each.
    const Case cases[] = {
        {"Lighting Device", "mode", "GDTF/DMX Mode", "text choice", "Selected DMX mode from the GDTF definition."},
        {"Lighting Device", "dmxModes", "DMX Modes", "text list hidden",
         "All DMX mode names parsed from the GDTF definition — the option list behind the GDTF/DMX Mode choice."},
        {"Lighting Device", "modeFootprints", "Mode Footprints", "int list count hidden",
         "DMX channel footprint of each mode, parallel to DMX Modes; Channel Footprint follows the selected mode."},
        {"Lighting Device", "gdtfDefinition", "GDTF Definition", "reference to GDTF Fixture Definition", nullptr},
        {"Lighting Device", "channel", "Channel", "int count", "Console channel number."},
        {"Lighting Device", "fixtureId", "Fixture ID", "text", "Text fixture ID as shown on the console / MVR FixtureID."},
        {"Lighting Device", "unitNumber", "Unit Number", "text", "Position unit number (order on the position)."},
        {"Lighting Device", "universe", "Universe", "int count", "DMX universe number (1-based; 0 = unpatched)."},
        {"Lighting Device", "address", "Address", "int count",
         "Start channel (1-512) within the universe; 0 = unpatched. The fixture occupies [address, address + "
         "footprint - 1]."},
        {"Lighting Device", "footprint", "Channel Footprint", "int count read-only",
         "Number of DMX channels the selected mode occupies."},
        {"Lighting Device", "colour", "Colour / Gel", "text", "Gel/colour string (e.g. R80); Lightwright colour column."},
        {"Lighting Device", "gobo", "Gobo", "text", "Gobo/pattern designation."},
        {"Lighting Device", "beamAngle", "Beam Angle", "float angle", nullptr},
        {"Lighting Device", "lumens", "Luminous Flux", "float hidden", "Light output in lumens (GDTF Beam LuminousFlux)."},
        {"Lighting Device", "colorTemperature", "Colour Temperature", "float temperature hidden",
         "Correlated colour temperature (K)."},
        {"Lighting Device", "wattage", "Wattage", "float power read-only", "Electrical power draw at full load."},
        {"Lighting Device", "powerInConnector", "Power In Connector",
         "text choice of powerCON TRUE1|Socapex|Wieland|IEC|Bare ends hidden", "Input mains connector type."},
        {"Lighting Device", "powerThruConnector", "Power Thru Connector",
         "text choice of None|powerCON TRUE1|Socapex hidden", "Daisy-chain / through output connector type."},
        {"Lighting Device", "weight", "Weight", "float weight read-only",
         "Self weight of the item (excludes anything hung from it)."},
        {"Lighting Device", "position", "Position", "reference to Riggable Object", "Hanging position the fixture is on."},
        {"Lighting Device", "accessories", "Accessories", "reference list to Lighting Accessory", nullptr},
        {"Lighting Device", "unitName", "Name / Label", "text", "User-facing name or label for this instance."},
        {"Lighting Accessory", "accessoryType", "Accessory Type",
         "text choice of Barn Door|Top Hat|Colour Frame|Gel Frame|Iris|Gobo Holder", nullptr},
        {"Lighting Accessory", "parentDevice", "Attached To", "reference to Lighting Device", nullptr},
        {"Lighting Position (Pipe)", "diameter", "Diameter", "float length",
         "Outside diameter of the barrel (drives the generated solid)."},
        {"Lighting Position (Pipe)", "trimHeight", "Trim Height", "float length", "Height of the pipe above the stage floor."},
        {"Lighting Position (Pipe)", "isGeneric", "Generic vs Specific", "bool",
         "True = a generic generated member, false = a specific product."},
        {"Lighting Position (Ladder)", "width", "Width", "float length",
         "INSIDE clear span between the two verticals (usable rig space), NOT the outside edge."},
        {"Lighting Position (Ladder)", "hungObjects", "Hung Objects", "reference list to Riggable Object",
         "Objects rigged onto this position."},
        {"Lighting Position (Ladder)", "totalWeight", "Total Weight", "float weight",
         "Derived: self weight + sum of hung object weights."},
        {"GDTF Fixture Definition", "wattage", "Power", "float power", nullptr},
        {"GDTF Fixture Definition", "dmxModes", "DMX Modes", "text list", nullptr},
        {"GDTF Fixture Definition", "dmxFootprint", "DMX Footprint", "int count", nullptr},
        {"Straight Truss", "crossSectionShape", "Shape", "text choice of Square|Triangular|Flat|Circular|Ladder",
         "Structural cross-section shape."},
        {"Straight Truss", "width", "Section Width", "float length",
         "Overall width of the cross-section (chord centre to chord centre)."},
        {"Straight Truss", "chordDiameter", "Chord Diameter", "float length", "Diameter of a single chord tube."},
        {"Straight Truss", "crossSection", "Cross Section / Type", "reference choice to Truss Cross-Section", nullptr},
        {"Straight Truss", "length", "Length", "float length", "Segment length."},
        {"Straight Truss", "connections", "Connection Points", "reference list to Insert Connection", nullptr},
        {"Truss Corner", "nodeLengths", "Length Between Nodes", "float list length", nullptr},
        {"Truss Hinge", "hingeLengths", "Hinge→Connection Lengths", "float list length", nullptr},
        {"Truss Cross-Section", "isGeneric", "Generic", "bool", nullptr},
        {"Truss Cross-Section", "availableLengths", "Available Lengths", "float list length", nullptr},
        {"Hoist", "capacity", "Capacity (WLL)", "float weight", "Working load limit of the hoist."},
        {"Hoist", "origin", "Hoist Origin", "reference to Hoist Origin", nullptr},
        {"Hoist", "insertHeight", "Insert Height", "float length",
         "World height (Z) of the motor body. Editing it sets the body's elevation directly and re-lengthens the "
         "chain to its load."},
        {"Hoist", "chainLength", "Chain Length", "float length",
         "Chain paid out — longer than the drop when the chain hangs at an angle."},
        {"Hoist", "speed", "Speed", "float ratio", nullptr},
        {"Hoist", "houseRiggingPoint", "House Rigging Point", "bool",
         "A fixed venue point: the hoist never moves with what it lifts; the chain re-angles and re-lengthens to stay "
         "connected."},
        {"Hoist", "powerInConnector", "Power In Connector", "text choice of powerCON TRUE1|Socapex|Wieland|IEC|Bare ends",
         "Input mains connector type."},
        {"Hoist", "weight", "Weight", "float weight", "Self weight of the item (excludes anything hung from it)."},
        {"Hoist Origin", "position", "Origin Position", "vector length", nullptr},
        {"House Rigging Point", "loadCapacity", "Load Capacity (WLL)", "float weight", nullptr},
        {"Insert Connection", "hardwareType", "Hardware Type", "text choice of Shackle|Sling|Coupler|Spanset|Steel", nullptr},
        {"Insert Drop", "bottomAttachment", "Bottom Attachment", "reference to Riggable Object", nullptr},
        {"Speaker", "impedance", "Impedance (Ω)", "float", nullptr},
        {"Speaker", "flown", "Flown / Rigged", "bool", nullptr},
        {"Speaker Array", "deployment", "Deployment", "text choice of Flown|Stacked", nullptr},
        {"Speaker Array", "splayAngles", "Splay Angles", "float list angle", nullptr},
        {"Speaker Array", "cabinets", "Cabinets", "reference list to Speaker", nullptr},
        {"Cable Run", "route", "Route", "vector list length", nullptr},
        {"Cable Run", "startObject", "Start", "reference", nullptr},
        {"Cable Run", "endObject", "End", "reference", nullptr},
        {"Cable Run", "signalType", "Signal Type", "text choice of Analog|AES|Network|Power", nullptr},
        {"Cable Run", "connector", "Connector", "text choice of XLR|NL4|NL8|RJ45|powerCON", nullptr},
        {"LED Screen", "resolutionW", "Resolution W (px)", "int count", nullptr},
        {"LED Screen", "physicalWidth", "Width", "float length", nullptr},
        {"LED Screen", "panelWeight", "Panel Weight", "float weight", nullptr},
        {"Projector", "lumens", "Brightness", "float", nullptr},
        {"Projector", "throwRatio", "Throw Ratio", "float ratio", nullptr},
        {"Projector", "targetScreen", "Target Screen", "reference to Video Screen", nullptr},
        {"Video Screen", "aspectRatio", "Aspect Ratio", "text choice of 4:3|16:9|16:10|21:9", nullptr},
        {"Video Screen", "gain", "Screen Gain", "float ratio", nullptr},
        {"Video Screen", "surfaceType", "Surface Type", "text choice of Front|Rear", nullptr},
        {"Camera", "cameraType", "Camera Type", "text choice of Broadcast|IMAG|PTZ|Locked-off", nullptr},
        {"Camera", "position", "Position", "vector length", nullptr},
        {"Camera", "sensorSize", "Sensor Size", "text choice of 2/3\"|S35|Full-frame", nullptr},
        {"Camera", "targetScreen", "IMAG Target", "reference to Video Screen", nullptr},
        {"Stage Deck", "deckShape", "Deck Shape", "text choice of Rectangular|Triangular|Circular",
         "Plan shape of the deck — drives both the 2D plan and the generated 3D solid."},
        {"Stage Deck", "skirted", "Skirted", "bool", "True = the deck edge is skirted."},
        {"Stage Deck", "system", "Manufacturer / System", "text", nullptr},
        {"Stage Deck", "legHeight", "Leg Height", "float length", nullptr},
        {"Stage Plug", "footprint", "Footprint", "text hidden", "Top-surface outline, local-space polygon JSON."},
        {"Stage Plug", "legs", "Legs", "bool", "Fit legs under the deck."},
        {"Stage Plug", "facade", "Facade (All Sides)", "bool", "Close every side with a facade / skirt."},
        {"Stage Plug", "railingLeft", "Railing — Left", "bool", "Railing along the left edge(s)."},
        {"Stage Plug", "railingHeight", "Railing Height", "float length", "Railing height above the deck."},
        {"Stage Plug", "surfaceFinish", "Surface Finish", "text choice of Plywood|Hardwood|Anti-slip|Carpet|Painted",
         nullptr},
        {"Stage Plug", "finishColour", "Finish Colour", "colour", nullptr},
        {"Stage Ramp", "surfaceFinish", "Surface Finish", "text choice of Anti-slip|Plywood|Carpet|Painted", nullptr},
        {"Stage Ramp", "topDeck", "Top Deck", "reference to Stage Deck", nullptr},
        {"Stage Ramp", "handrailSide", "Handrail Side", "text choice of Left|Right|Both|None", nullptr},
        {"Stage Steps", "going", "Going / Tread Depth", "float length", nullptr},
        {"Stage Steps", "connectedDeck", "Connected Deck", "reference to Stage Deck", nullptr},
        {"Soft Goods", "goodsType", "Type", "text choice of Drape|Leg|Border|Backdrop|Cyclorama|Scrim|Traveller", nullptr},
        {"Soft Goods", "material", "Material", "text choice of Wool serge|Velour|Molton|Gauze|Muslin|Canvas", nullptr},
        {"Soft Goods", "colour", "Colour", "colour", nullptr},
        {"Soft Goods", "flameRating", "Flame Rating", "text choice of Inherently FR|Durably FR|Non-FR", nullptr},
        {"Soft Goods", "opacity", "Opacity", "text choice of Opaque|Semi-transparent|Sheer", nullptr},
        {"Soft Goods", "headingType", "Heading / Rigging",
         "text choice of Webbing & ties|Tab tie|Pipe pocket|Grommet|Velcro", nullptr},
        {"Seating Section", "rake", "Rake / Slope", "float ratio", nullptr},
        {"Seating Section", "seatType", "Seat Type", "text choice of Chair|Bench|Fixed seat|Tiered", nullptr},
        {"Seating Aisle", "width", "Aisle Width", "float length", nullptr},
        {"Seating Aisle", "position", "Position / Offset", "float length", nullptr},
        {"Seating Aisle", "orientation", "Orientation", "text choice of Longitudinal|Cross|Radial", nullptr},
        {"Seating Aisle", "aisleType", "Aisle Type", "text choice of Egress|Accessibility|Cross-aisle", nullptr},
    };
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    for (const Case &c : cases) {
        const SchemaTypeEntry *entry = catalog.find(QString::fromUtf8(c.type));
        // A wrong type name in a row has to end the test here, because the entry is dereferenced
        // on the next line.
        ASSERT_NE(entry, nullptr) << c.type;
        // Only leaves are considered, so "legs" on "Stage Plug" gives the field, and a group of
        // the same name could not be returned in its place.
        const AttributeDefinition *d = findLeaf(entry->schema, QString::fromUtf8(c.key));
        ASSERT_NE(d, nullptr) << c.type << " " << c.key;
        EXPECT_EQ(d->label, QString::fromUtf8(c.label)) << c.type << " " << c.key;
        // Type, shape, quantity, target, options and flags are compared in one string, so a
        // failure shows the whole expected and actual field next to each other.
        EXPECT_EQ(notation(*d), QString::fromUtf8(c.value)) << c.type << " " << c.key;
        // gtest would otherwise need a description for every row; a null pointer must also not
        // reach the conversion below as if it were text to compare.
        if (c.desc) {
            EXPECT_EQ(d->desc, QString::fromUtf8(c.desc)) << c.type << " " << c.key;
        }
    }

    // Every leaf has a help text, and no type repeats a key among its leaves.
    for (const SchemaTypeEntry &entry : catalog.types) {
        // The set starts empty for each type, so only repeats within one type fail. The same key
        // in two types, such as width, is allowed. Uniqueness is also what lets findLeaf return
        // its first match as the one meant.
        QSet<QString> keys;
        forEachLeaf(entry.schema, [&](const AttributeDefinition &d, const QStringList &path) {
            // The outermost group decides: a leaf below mvr may lack a help text, a leaf anywhere
            // else may not.
            EXPECT_FALSE(d.desc.isEmpty() && path.front() != QLatin1String("mvr")) << str(entry.name) << " " << str(d.key);
            EXPECT_FALSE(keys.contains(d.key)) << str(entry.name) << " repeats " << str(d.key);
            keys.insert(d.key);
        });
    }
}

TEST(EquipmentSchemaCatalog, SectionsFlagsAndDefaults)
{
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    // The schema is kept in a local variable because findGroup returns a pointer into it, and that
    // pointer is used for several checks below.
    const std::vector<AttributeDefinition> device = catalog.resolvedSchema(kLightingDevice);
    QStringList topKeys;
    for (const AttributeDefinition &d : device) {
        topKeys << d.key;
        // The top-level groups of this type are marked as categories. Having children is not
        // enough for that, as the nested DMX address group shows.
        EXPECT_TRUE(d.category) << str(d.key);
    }
    EXPECT_EQ(topKeys, QStringList({"identity", "fixture", "purpose", "patch", "beam", "circuit", "power", "mass",
                                    "mounting", "mvr"}));

    // This group sits inside patch, one level down, so it has children without being a category of
    // its own.
    const AttributeDefinition *dmxAddress = findGroup(device, QStringLiteral("dmxAddress"));
    ASSERT_NE(dmxAddress, nullptr);
    EXPECT_FALSE(dmxAddress->category);
    EXPECT_EQ(dmxAddress->label, QStringLiteral("DMX Address"));
    EXPECT_EQ(dmxAddress->desc,
              QStringLiteral("DMX patch slot — see scene/data/DmxPatch and the DMX Patch panel (869e8vm8n)."));

    // An empty description is an actual expectation in this table, unlike the null in the field
    // table, which skips the check.
    struct GroupCase
    {
        const char *type;
        const char *key;
        const char *label;
        const char *desc;
        bool visible;
    };
    // A group's visibility is separate from that of its fields. The mounting and mvr groups are
    // hidden as a whole, while power is visible although two of its fields on "Lighting Device"
    // are hidden.
    const GroupCase groups[] = {
        {"Lighting Device", "mounting", "Mounting", "", false},
        {"Lighting Device", "power", "Power", "Mains power draw + connectors.", true},
        {"Lighting Device", "mvr", "MVR",
         "My Virtual Rig identity and round-trip data (kept so a re-export matches the original file).", false},
        {"Straight Truss", "trussSection", "Cross Section", "Generated cross-section geometry.", true},
        {"Straight Truss", "productIdentity", "Product", "Manufacturer / series / model of a catalogue item.", true},
        {"Speaker Array", "riggablePosition", "Riggable Position",
         "A hanging position that IS a collection of riggable objects.", true},
        {"Hoist", "identity", "Identity", "", true},
        {"LED Screen", "panel", "Panel / Tile", "", true},
        {"Stage Plug", "plug", "Stage", "", true},
    };
    for (const GroupCase &g : groups) {
        const AttributeDefinition *d = findGroup(catalog.find(QString::fromUtf8(g.type))->schema, QString::fromUtf8(g.key));
        ASSERT_NE(d, nullptr) << g.type << " " << g.key;
        EXPECT_EQ(d->label, QString::fromUtf8(g.label)) << g.key;
        EXPECT_EQ(d->desc, QString::fromUtf8(g.desc)) << g.key;
        EXPECT_EQ(d->editorVisible, g.visible) << g.key;
        // A group holds no value itself, so its type, shape and quantity are expected to be text,
        // single and none, whatever its children are.
        EXPECT_EQ(d->type, AttributeType::Text);
        EXPECT_EQ(d->shape, AttributeShape::Single);
        EXPECT_EQ(d->quantity, QuantityKind::None);
    }

    // The leaf "legs" shares its key with the section of "Stage Deck" but is not one.
    const AttributeDefinition *legs = findLeaf(catalog.find(QStringLiteral("Stage Plug"))->schema, QStringLiteral("legs"));
    ASSERT_NE(legs, nullptr);
    EXPECT_FALSE(legs->category);

    // Only the hidden MVR fields carry defaults.
    for (const SchemaTypeEntry &entry : catalog.types) {
        forEachLeaf(entry.schema, [&](const AttributeDefinition &d, const QStringList &path) {
            const bool inMvr = path.front() == QLatin1String("mvr");
            // The comparison works in both directions: an MVR field without a default fails, and
            // so does a field outside MVR that has one. An empty string still counts as a default
            // here, because a QVariant that holds an empty QString is valid.
            EXPECT_EQ(d.defaultValue.isValid(), inMvr) << str(entry.name) << " " << str(d.key);
            if (inMvr) {
                // Hiding the group does not stand in for hiding its fields, so the flag is
                // required on each leaf as well.
                EXPECT_FALSE(d.editorVisible) << str(d.key);
            }
            // The category flag is reserved for groups; no leaf of any type may carry it.
            EXPECT_FALSE(d.category) << str(entry.name) << " " << str(d.key);
        });
    }
}

TEST(EquipmentSchemaCatalog, LookupIsExact)
{
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    struct Case
    {
        const char *name;
        bool found;
    };
    // The rejected names differ from real ones by case or by a trailing space, or are empty.
    // "Riggable Object" is the special one: fields use it as the target of a reference, yet the
    // catalogue holds no type of that name.
    const Case cases[] = {
        {"Lighting Device", true}, {"lighting device", false}, {"Lighting Device ", false},
        {"Riggable Object", false}, {"", false},           {"Seating Aisle", true},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(catalog.find(name) != nullptr, c.found) << c.name;
        // For an unknown name the resolved schema is empty, so both ways of asking have to agree.
        // In return, a known type must yield at least one definition.
        EXPECT_EQ(catalog.resolvedSchema(name).empty(), !c.found) << c.name;
    }
}

TEST(EquipmentSchemaCatalog, JsonFormKeepsFlagsOnlyWhereSet)
{
    // Text that does not parse yields an empty object here. The version would then read as 0 and
    // the types as an empty array, so the checks below would fail rather than pass on nothing.
    const QJsonObject root = QJsonDocument::fromJson(equipmentSeedCatalog().toJson().toUtf8()).object();
    EXPECT_EQ(root.value("version").toInt(), 1);
    const QJsonArray types = root.value("types").toArray();
    // The entries are read by fixed position from here on, so the array has to be complete first.
    ASSERT_EQ(types.size(), 30);
    const QJsonObject device = types.at(0).toObject();
    EXPECT_EQ(device.value("name").toString(), kLightingDevice);
    // Seed types have an empty parent and behaviour, and such values are left out of the JSON
    // altogether, not written as empty strings.
    EXPECT_FALSE(device.contains("parent"));
    EXPECT_FALSE(device.contains("behaviour"));

    const QJsonArray schema = device.value("schema").toArray();
    // Position 1 is the second group of "Lighting Device", after identity. The fixed positions
    // used in this test follow the group and field order that the structure test pins, so a
    // reordering affects both.
    const QJsonObject fixture = schema.at(1).toObject();
    EXPECT_EQ(fixture.value("category").toBool(), true);
    // Position 2 follows fixtureType and gdtfDefinition. The key is compared first, so that a
    // shifted order is reported as such and not as a puzzling missing flag.
    const QJsonObject mode = fixture.value("children").toArray().at(2).toObject();
    EXPECT_EQ(mode.value("key").toString(), QStringLiteral("mode"));
    EXPECT_FALSE(mode.contains("default"));
    // The field is a choice but has no options of its own in the catalogue, so the entry is
    // omitted instead of written as an empty list.
    EXPECT_FALSE(mode.contains("options"));
    const QJsonObject dmxModes = fixture.value("children").toArray().at(3).toObject();
    // Compared with a JSON false and not through toBool(), which would also return false if the
    // key were missing. The flag must really have been written for this hidden field.
    EXPECT_EQ(dmxModes.value("editorVisible"), QJsonValue(false));

    const QJsonObject patch = schema.at(3).toObject();
    // The four leaves channel, fixtureId, unitNumber and dimmer come first, which puts the nested
    // group at position 4.
    const QJsonObject dmxAddress = patch.value("children").toArray().at(4).toObject();
    EXPECT_EQ(dmxAddress.value("key").toString(), QStringLiteral("dmxAddress"));
    // This group is visible and is not a category, so both flags have their ordinary value and
    // neither key is written.
    EXPECT_FALSE(dmxAddress.contains("category"));
    EXPECT_FALSE(dmxAddress.contains("editorVisible"));
}

TEST(MvrAttributeGroup, HiddenSectionOfTwentyThreeFields)
{
    // The function is called directly, so these checks concern the group itself, independent of
    // any type that includes it.
    const AttributeDefinition group = mvrAttributeGroup();
    EXPECT_EQ(group.key, QStringLiteral("mvr"));
    EXPECT_EQ(group.label, QStringLiteral("MVR"));
    EXPECT_FALSE(group.editorVisible);
    EXPECT_TRUE(group.category);
    // The largest index used in the table is 22, so the test has to stop if the group holds fewer
    // than 23 fields.
    ASSERT_EQ(group.children.size(), 23u);

    // The index fixes the position of a field as well as its content, so inserting one in the
    // middle shifts later rows and is reported.
    struct Case
    {
        size_t index;
        const char *key;
        const char *label;
        AttributeType type;
        QVariant defaultValue;
    };
    // Samples each of the three value types used here with its default: an empty string for text,
    // 0 for numbers and false for switches. The last row is also the last field of the group.
    const Case cases[] = {
        {0, "mvrUuid", "MVR ID", AttributeType::Text, QString()},
        {8, "mvrColorXyY", "MVR Colour (xyY)", AttributeType::Text, QString()},
        {15, "mvrExtraXml", "MVR Extra XML", AttributeType::Text, QString()},
        {16, "mvrFixtureIdNumeric", "MVR Fixture ID (numeric)", AttributeType::Int, 0},
        {19, "mvrCustomId", "MVR Custom ID", AttributeType::Int, 0},
        {20, "mvrCastShadow", "MVR Cast Shadow", AttributeType::Bool, false},
        {22, "mvrInvertTilt", "MVR Invert Tilt", AttributeType::Bool, false},
    };
    for (const Case &c : cases) {
        const AttributeDefinition &d = group.children[c.index];
        EXPECT_EQ(d.key, QString::fromUtf8(c.key));
        EXPECT_EQ(d.label, QString::fromUtf8(c.label));
        EXPECT_EQ(d.type, c.type) << c.key;
        EXPECT_EQ(d.defaultValue, c.defaultValue) << c.key;
    }
    // These conditions hold for each of the 23 fields, including those without a row above.
    for (const AttributeDefinition &d : group.children) {
        EXPECT_FALSE(d.editorVisible) << str(d.key);
        // MVR fields carry no help text, which is why the check on help texts over the whole
        // catalogue makes an exception for this group.
        EXPECT_TRUE(d.desc.isEmpty()) << str(d.key);
        EXPECT_EQ(d.shape, AttributeShape::Single);
        EXPECT_EQ(d.quantity, QuantityKind::None);
    }
}
