/*
 * Builds the fixed list of equipment types, each with its groups of fields, as plain data. Small
 * builders turn string literals into definitions, shared helpers return the fields and groups that
 * several types have in common, and one function per type nests them into an entry.
 * buildEquipmentSeedCatalog collects the entries and then goes over them again to mark which
 * groups are sections, which needs the complete list. equipmentSeedCatalog keeps one constant copy
 * for the whole program, and the list of type names is read from that copy.
 */
#include "scene/data/organisation/EquipmentSchemaCatalog.h"

#include "scene/data/document/MvrAttributeGroup.h"

#include <QSet>

#include <initializer_list>

namespace VRO {

namespace {

// The one-letter prefixes keep the three enum arguments of leaf apart in the tables: t for the
// value type, s for the shape and q for the quantity. The constants keep their enum types, so
// swapping two of them in a call does not compile.
constexpr auto tText = AttributeType::Text;
constexpr auto tInt = AttributeType::Int;
constexpr auto tFloat = AttributeType::Float;
constexpr auto tBool = AttributeType::Bool;
constexpr auto tColour = AttributeType::Colour;
constexpr auto tVector = AttributeType::Vector;
constexpr auto tRef = AttributeType::Reference;

// sChoice appears with a fixed option list, but also without one, where the choices come from
// elsewhere, as for the DMX mode of a fixture or the type record of a truss.
constexpr auto sOne = AttributeShape::Single;
constexpr auto sChoice = AttributeShape::Choice;
constexpr auto sList = AttributeShape::List;

// qNone also marks numbers whose unit has no quantity kind here, such as lumens, decibels and
// ohms. For those the label or description is the only place that names the unit.
constexpr auto qNone = QuantityKind::None;
constexpr auto qLength = QuantityKind::Length;
constexpr auto qAngle = QuantityKind::Angle;
constexpr auto qWeight = QuantityKind::Weight;
constexpr auto qPower = QuantityKind::Power;
constexpr auto qRatio = QuantityKind::Ratio;
constexpr auto qCount = QuantityKind::Count;
constexpr auto qTemperature = QuantityKind::Temperature;

using Defs = std::vector<AttributeDefinition>;

// Turns literals into variants holding QString, in the order written, which is therefore the order
// of the stored options.
QList<QVariant> of(std::initializer_list<const char *> texts)
{
    QList<QVariant> out;
    out.reserve(qsizetype(texts.size()));
    for (const char *t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

// Builds a field without children, which is what sets it apart from a group. The texts go through
// fromUtf8 because several hold characters outside ASCII, such as the ohm sign and dashes. Where
// refCategory is the name of a type in this catalogue, the spelling has to match exactly, so
// renaming a type means changing the fields that point to it. "Riggable Object" is a category that
// is not itself a type in the list.
AttributeDefinition leaf(const char *key, const char *label, AttributeType type, AttributeShape shape,
                         QuantityKind quantity, const char *desc, QList<QVariant> options = {},
                         const char *refCategory = "")
{
    AttributeDefinition d;
    d.key = QString::fromUtf8(key);
    d.label = QString::fromUtf8(label);
    d.type = type;
    d.shape = shape;
    d.quantity = quantity;
    d.desc = QString::fromUtf8(desc);
    // The list was taken by value, so it can be moved in without a second copy.
    d.options = std::move(options);
    d.refCategory = QString::fromUtf8(refCategory);
    return d;
}

// A group is recognised later by having children and by nothing else, so one built with an empty
// list would be treated as a field. Type, shape and quantity keep the defaults of the definition,
// since a group has no value of its own.
AttributeDefinition group(const char *key, const char *label, Defs children, const char *desc = "")
{
    AttributeDefinition d;
    d.key = QString::fromUtf8(key);
    d.label = QString::fromUtf8(label);
    d.desc = QString::fromUtf8(desc);
    d.children = std::move(children);
    return d;
}

// The name doubles as the identifier that reference fields and equipmentSeedTypeNames use, so it
// has to stay unique within the catalogue.
SchemaTypeEntry type(const char *name, const char *description, Defs schema)
{
    SchemaTypeEntry entry;
    entry.name = QString::fromUtf8(name);
    entry.description = QString::fromUtf8(description);
    entry.schema = std::move(schema);
    return entry;
}

// Takes a copy and returns it changed, so a shared field can be hidden in one type while the
// others still show it. Only the flag of the definition passed in is set; the children of a hidden
// group keep theirs.
AttributeDefinition hidden(AttributeDefinition d)
{
    d.editorVisible = false;
    return d;
}

// Works on a copy like hidden. The lighting device uses it for its wattage, weight and footprint,
// while other types take the same wattage and weight fields unwrapped.
AttributeDefinition readOnly(AttributeDefinition d)
{
    d.readOnly = true;
    return d;
}

// --- shared groups and fields

AttributeDefinition manufacturerField()
{
    // Shared by the two identity groups, so that the key and wording stay the same in both. The
    // GDTF definition and the truss cross-section use the same key with a description of their
    // own.
    return leaf("manufacturer", "Manufacturer", tText, sOne, qNone, "Maker of the physical item.");
}

// Kept next to manufacturerField for the same reason: both identity groups contain it, and a
// change of key has to reach both.
AttributeDefinition modelField()
{
    return leaf("model", "Model", tText, sOne, qNone, "Manufacturer's model / part designation.");
}

// Describes one placed instance, hence the name field. The lighting device, hoist and speaker
// begin with it.
AttributeDefinition gIdentity()
{
    return group("identity", "Identity",
                 {manufacturerField(), modelField(),
                  leaf("unitName", "Name / Label", tText, sOne, qNone,
                       "User-facing name or label for this instance.")});
}

// Describes a catalogue item instead of an instance, and is used by the lighting pipe and the
// straight truss. Its key differs from that of gIdentity, so the two count as separate sections
// although they share fields.
AttributeDefinition gProductIdentity()
{
    return group("productIdentity", "Product",
                 {manufacturerField(),
                  leaf("series", "Series", tText, sOne, qNone, "Manufacturer's product series / range."),
                  modelField(),
                  leaf("isGeneric", "Generic vs Specific", tBool, sOne, qNone,
                       "True = a generic generated member, false = a specific product.")},
                 "Manufacturer / series / model of a catalogue item.");
}

// Makes a type something that objects hang from; the pipe, the ladder, the straight truss and the
// speaker array include it. The total covers the position and its load: a self weight of 20 with
// objects of 15 and 10 hung on it makes 45. Nothing in these tables does that sum; they only
// declare the field.
AttributeDefinition gRiggablePosition()
{
    return group("riggablePosition", "Riggable Position",
                 {leaf("positionName", "Position Name", tText, sOne, qNone, "Name of this hanging position."),
                  leaf("hungObjects", "Hung Objects", tRef, sList, qNone, "Objects rigged onto this position.", {},
                       "Riggable Object"),
                  leaf("selfWeight", "Self Weight", tFloat, sOne, qWeight,
                       "Weight of the position itself, excluding hung objects."),
                  leaf("totalWeight", "Total Weight", tFloat, sOne, qWeight,
                       "Derived: self weight + sum of hung object weights.")},
                 "A hanging position that IS a collection of riggable objects.");
}

// A function of its own, apart from gPower, so that the lighting device can wrap it as read-only.
AttributeDefinition wattageField()
{
    return leaf("wattage", "Wattage", tFloat, sOne, qPower, "Electrical power draw at full load.");
}

// Offers no "None", unlike the through connector below, where an item may simply have no output to
// pass power on.
AttributeDefinition powerInField()
{
    return leaf("powerInConnector", "Power In Connector", tText, sChoice, qNone, "Input mains connector type.",
                of({"powerCON TRUE1", "Socapex", "Wieland", "IEC", "Bare ends"}));
}

// Declared separately from the input connector because the two have different option lists and are
// hidden one by one in the lighting device.
AttributeDefinition powerThruField()
{
    return leaf("powerThruConnector", "Power Thru Connector", tText, sChoice, qNone,
                "Daisy-chain / through output connector type.", of({"None", "powerCON TRUE1", "Socapex"}));
}

// Shared text, because the lighting device builds its own "power" group from wrapped fields and
// still has to describe it in the same words as gPower.
constexpr const char *kPowerDesc = "Mains power draw + connectors.";

// The plain form, with the three fields visible and editable, for the hoist, speaker, LED screen
// and projector. The lighting device uses the same group key, so both forms fall under one
// section.
AttributeDefinition gPower()
{
    return group("power", "Power", {wattageField(), powerInField(), powerThruField()}, kPowerDesc);
}

// Counts the item alone. For something that carries a load, the load belongs in the total weight
// of gRiggablePosition, or it would be counted twice.
AttributeDefinition weightField()
{
    return leaf("weight", "Weight", tFloat, sOne, qWeight,
                "Self weight of the item (excludes anything hung from it).");
}

// A group of a single field, so that weight has the same section in each type that uses it. Types
// with a riggable position group have a self weight there instead and leave this one out.
AttributeDefinition gMass()
{
    return group("mass", "Mass", {weightField()});
}

// This field and the three after it are used by both the straight truss and the truss
// cross-section record, which keeps the keys and options of the two alike.
AttributeDefinition crossSectionShapeField()
{
    return leaf("crossSectionShape", "Shape", tText, sChoice, qNone, "Structural cross-section shape.",
                of({"Square", "Triangular", "Flat", "Circular", "Ladder"}));
}

// Measured between chord centres, so the outside width is larger by one chord diameter: 240
// between centres with chords of 50 makes 290 overall.
AttributeDefinition sectionWidthField()
{
    return leaf("width", "Section Width", tFloat, sOne, qLength,
                "Overall width of the cross-section (chord centre to chord centre).");
}

// The key is plain "height", as in several other types; the label is what tells a user that the
// section is meant.
AttributeDefinition sectionHeightField()
{
    return leaf("height", "Section Height", tFloat, sOne, qLength, "Overall height of the cross-section.");
}

// One tube's diameter, so it enters the outside width once: half at each side.
AttributeDefinition chordDiameterField()
{
    return leaf("chordDiameter", "Chord Diameter", tFloat, sOne, qLength, "Diameter of a single chord tube.");
}

// A choice with no options given, because the candidates are records of the named category and not
// fixed texts. The four truss pieces that include it can then share one record instead of
// repeating its dimensions.
AttributeDefinition trussCrossSectionRef()
{
    return leaf("crossSection", "Cross Section / Type", tRef, sChoice, qNone,
                "Truss type record this piece is made of.", {}, "Truss Cross-Section");
}

// Refers to connection records, not to the neighbours themselves, so hardware and load limit can
// be stored per joint. The straight truss and the corner include it.
AttributeDefinition trussConnectionsField()
{
    return leaf("connections", "Connection Points", tRef, sList, qNone,
                "Links to the neighbouring rigging objects.", {}, "Insert Connection");
}

// The group and its first field share the key "handrail". That does not confuse the section
// marking, which looks only at definitions with children. The ramp and the steps both use this
// group.
AttributeDefinition handrailGroup()
{
    return group("handrail", "Handrail",
                 {leaf("handrail", "Handrail", tBool, sOne, qNone, "Fit a handrail."),
                  leaf("handrailSide", "Handrail Side", tText, sChoice, qNone, "Side or sides the handrail runs on.",
                       of({"Left", "Right", "Both", "None"}))});
}

// Used by the ramp and the steps. The stage plug has a group with the same key but other surface
// options, so a change to the list here does not reach it.
AttributeDefinition accessFinishGroup()
{
    return group("finish", "Finish",
                 {leaf("surfaceFinish", "Surface Finish", tText, sChoice, qNone, "Material of the walking surface.",
                       of({"Anti-slip", "Plywood", "Carpet", "Painted"})),
                  leaf("finishColour", "Finish Colour", tColour, sOne, qNone, "Colour of the walking surface.")});
}

// --- the types

SchemaTypeEntry lightingDevice()
{
    // The keys universe, address, footprint, channel, fixtureId, unitNumber, purpose and position
    // are spelled as DmxPatch.cpp looks them up; under another key or type they would count as
    // missing there. The two mode lists run in parallel: with modes Basic and Extended and
    // footprints 16 and 32, choosing Extended means 32 channels, so both lists must keep the same
    // order and length. Footprint, wattage and weight are read-only. The address pair sits in a
    // nested group, the only one written out in these tables.
    return type(
        "Lighting Device", "A lighting fixture / instrument — the headline lighting type.",
        {gIdentity(),
         group("fixture", "Fixture",
               {leaf("fixtureType", "Fixture Type", tText, sOne, qNone, "Fixture type name (make and model)."),
                leaf("gdtfDefinition", "GDTF Definition", tRef, sOne, qNone,
                     "GDTF fixture-definition record the fixture is built from.", {}, "GDTF Fixture Definition"),
                leaf("mode", "GDTF/DMX Mode", tText, sChoice, qNone, "Selected DMX mode from the GDTF definition."),
                hidden(leaf("dmxModes", "DMX Modes", tText, sList, qNone,
                            "All DMX mode names parsed from the GDTF definition — the option list behind the "
                            "GDTF/DMX Mode choice.")),
                hidden(leaf("modeFootprints", "Mode Footprints", tInt, sList, qCount,
                            "DMX channel footprint of each mode, parallel to DMX Modes; Channel Footprint follows "
                            "the selected mode."))}),
         group("purpose", "Purpose",
               {leaf("purpose", "Purpose", tText, sOne, qNone, "What the fixture is for (e.g. front wash).")}),
         group("patch", "Patch",
               {leaf("channel", "Channel", tInt, sOne, qCount, "Console channel number."),
                leaf("fixtureId", "Fixture ID", tText, sOne, qNone,
                     "Text fixture ID as shown on the console / MVR FixtureID."),
                leaf("unitNumber", "Unit Number", tText, sOne, qNone, "Position unit number (order on the position)."),
                leaf("dimmer", "Dimmer", tText, sOne, qNone, "Dimmer the fixture is fed from."),
                group("dmxAddress", "DMX Address",
                      {leaf("universe", "Universe", tInt, sOne, qCount, "DMX universe number (1-based; 0 = unpatched)."),
                       leaf("address", "Address", tInt, sOne, qCount,
                            "Start channel (1-512) within the universe; 0 = unpatched. The fixture occupies "
                            "[address, address + footprint - 1].")},
                      "DMX patch slot — see scene/data/DmxPatch and the DMX Patch panel (869e8vm8n)."),
                readOnly(leaf("footprint", "Channel Footprint", tInt, sOne, qCount,
                              "Number of DMX channels the selected mode occupies."))}),
         group("beam", "Beam",
               {leaf("colour", "Colour / Gel", tText, sOne, qNone,
                     "Gel/colour string (e.g. R80); Lightwright colour column."),
                leaf("gobo", "Gobo", tText, sOne, qNone, "Gobo/pattern designation."),
                leaf("beamAngle", "Beam Angle", tFloat, sOne, qAngle, "Beam spread angle of the fixture."),
                hidden(leaf("lumens", "Luminous Flux", tFloat, sOne, qNone,
                            "Light output in lumens (GDTF Beam LuminousFlux).")),
                hidden(leaf("colorTemperature", "Colour Temperature", tFloat, sOne, qTemperature,
                            "Correlated colour temperature (K)."))}),
         group("circuit", "Circuit",
               {leaf("circuitNumber", "Circuit Number", tText, sOne, qNone, "Number of the circuit feeding the fixture."),
                leaf("circuitName", "Circuit Name", tText, sOne, qNone, "Name of the circuit feeding the fixture.")}),
         group("power", "Power", {readOnly(wattageField()), hidden(powerInField()), hidden(powerThruField())},
               kPowerDesc),
         group("mass", "Mass", {readOnly(weightField())}),
         hidden(group("mounting", "Mounting",
                      {leaf("position", "Position", tRef, sOne, qNone, "Hanging position the fixture is on.", {},
                            "Riggable Object"),
                       leaf("accessories", "Accessories", tRef, sList, qNone, "Accessories fitted to the fixture.", {},
                            "Lighting Accessory")})),
         mvrAttributeGroup()});
}

// Has a weight field inside its own group and so no "mass" section. The parentDevice reference is
// the counterpart of the accessories list on the lighting device; the tables declare both ends but
// do nothing to keep them in step.
SchemaTypeEntry lightingAccessory()
{
    return type("Lighting Accessory",
                "An accessory fitted to a lighting device (base type; specific accessories are child types).",
                {group("accessory", "Accessory",
                       {leaf("accessoryType", "Accessory Type", tText, sChoice, qNone, "Kind of accessory.",
                             of({"Barn Door", "Top Hat", "Colour Frame", "Gel Frame", "Iris", "Gobo Holder"})),
                        leaf("parentDevice", "Attached To", tRef, sOne, qNone,
                             "Lighting device the accessory is fitted to.", {}, "Lighting Device"),
                        leaf("weight", "Weight", tFloat, sOne, qWeight, "Weight of the accessory.")})});
}

// Needs no mass group, because the riggable position already brings self weight and total weight.
// Trim height is a field of its own, separate from the dimensions of the pipe.
SchemaTypeEntry lightingPipe()
{
    return type("Lighting Position (Pipe)", "A hanging pipe / batten that fixtures attach to.",
                {gRiggablePosition(), gProductIdentity(),
                 group("pipe", "Pipe",
                       {leaf("length", "Length", tFloat, sOne, qLength, "Overall length of the pipe."),
                        leaf("diameter", "Diameter", tFloat, sOne, qLength,
                             "Outside diameter of the barrel (drives the generated solid)."),
                        leaf("trimHeight", "Trim Height", tFloat, sOne, qLength,
                             "Height of the pipe above the stage floor.")})});
}

// Width is the clear span inside, so the outer width is larger by the thickness of both verticals.
// Spacing is counted between neighbouring rungs: 5 rungs at 500 have 4 gaps and span 2000, which
// may be less than the overall height.
SchemaTypeEntry lightingLadder()
{
    return type("Lighting Position (Ladder)", "A vertical multi-height hanging position (a lighting ladder).",
                {gRiggablePosition(),
                 group("ladder", "Ladder",
                       {leaf("overallHeight", "Overall Height", tFloat, sOne, qLength, "Overall height of the ladder."),
                        leaf("width", "Width", tFloat, sOne, qLength,
                             "INSIDE clear span between the two verticals (usable rig space), NOT the outside edge."),
                        leaf("rungCount", "Rung Count", tInt, sOne, qCount, "Number of rungs."),
                        leaf("rungSpacing", "Rung Spacing", tFloat, sOne, qLength,
                             "Distance between neighbouring rungs.")})});
}

// A record that lighting devices refer to by its exact type name. It repeats several device keys,
// such as wattage, weight, beamAngle and dmxModes, but the channel count is "dmxFootprint" here
// and "footprint" on the device, so code copying values across has to map that one.
SchemaTypeEntry gdtfDefinition()
{
    return type(
        "GDTF Fixture Definition", "A referenced GDTF fixture-definition record (spec data, not placed geometry).",
        {group("definition", "Definition",
               {leaf("manufacturer", "Manufacturer", tText, sOne, qNone, "Fixture maker named in the GDTF file."),
                leaf("fixtureName", "Fixture Name", tText, sOne, qNone, "Fixture name given in the GDTF file."),
                leaf("dmxModes", "DMX Modes", tText, sList, qNone, "DMX mode names defined in the GDTF file."),
                leaf("revision", "Revision", tText, sOne, qNone, "Revision of the GDTF file."),
                leaf("wattage", "Power", tFloat, sOne, qPower, "Electrical power draw at full load."),
                leaf("weight", "Weight", tFloat, sOne, qWeight, "Weight of the fixture."),
                leaf("beamAngle", "Beam Angle", tFloat, sOne, qAngle, "Beam spread angle of the fixture."),
                leaf("lumens", "Luminous Flux", tFloat, sOne, qNone, "Light output in lumens."),
                leaf("colorTemperature", "Colour Temperature", tFloat, sOne, qTemperature,
                     "Correlated colour temperature (K)."),
                leaf("dmxFootprint", "DMX Footprint", tInt, sOne, qCount,
                     "Number of DMX channels the fixture occupies.")})});
}

// Has no fields of its own; its whole schema is the shared MVR group.
SchemaTypeEntry focusPoint()
{
    return type("Focus Point", "A point in space that lighting fixtures are focused on (MVR focus point).",
                {mvrAttributeGroup()});
}

// Has its own section dimensions as well as a reference to a shared type record. The two use
// different keys, "trussSection" for the group and "crossSection" for the reference, so they can
// be read apart although the field names inside match those of the record.
SchemaTypeEntry straightTruss()
{
    return type("Straight Truss", "A straight truss segment.",
                {gRiggablePosition(), gProductIdentity(),
                 group("trussSection", "Cross Section",
                       {crossSectionShapeField(), sectionWidthField(), sectionHeightField(), chordDiameterField()},
                       "Generated cross-section geometry."),
                 group("truss", "Truss",
                       {trussCrossSectionRef(), leaf("length", "Length", tFloat, sOne, qLength, "Segment length."),
                        trussConnectionsField()}),
                 mvrAttributeGroup()});
}

// Leg lengths form a list, one entry per leg, so a three-way corner has a node count of 3 and
// three lengths. The schema does not tie the two together; code that edits one has to take care of
// the other.
SchemaTypeEntry trussCorner()
{
    return type("Truss Corner", "A corner/junction truss piece (2/3/4-way).",
                {group("truss", "Truss",
                       {trussCrossSectionRef(),
                        leaf("nodeLengths", "Length Between Nodes", tFloat, sList, qLength,
                             "Length of each leg between nodes."),
                        leaf("nodeCount", "Number of Nodes", tInt, sOne, qCount, "Number of legs meeting at the corner."),
                        leaf("angle", "Corner Angle", tFloat, sOne, qAngle, "Angle between the corner's legs."),
                        trussConnectionsField()})});
}

// Stores radius and angle but no length, since the length follows from them: a radius of 4 over 90
// degrees gives an arc of about 6.28.
SchemaTypeEntry circularTruss()
{
    return type("Circular Truss", "A curved / circular truss arc.",
                {group("truss", "Truss",
                       {trussCrossSectionRef(),
                        leaf("radius", "Radius", tFloat, sOne, qLength, "Radius of the arc."),
                        leaf("arcAngle", "Arc Angle", tFloat, sOne, qAngle, "Angle the arc spans.")})});
}

// Lengths are a list again, one for each connection, measured from the hinge. Unlike the corner it
// has no list of connection records.
SchemaTypeEntry trussHinge()
{
    return type("Truss Hinge", "A hinged truss piece.",
                {group("truss", "Truss",
                       {trussCrossSectionRef(),
                        leaf("hingeLengths", "Hinge→Connection Lengths", tFloat, sList, qLength,
                             "Distance from the hinge to each connection."),
                        leaf("hingeAngle", "Hinge Angle", tFloat, sOne, qAngle, "Angle the hinge is set to.")})});
}

// The record that trussCrossSectionRef points to by name. It holds what pieces of one system
// share, so lengths appear as the list of those available, while the length actually used belongs
// to the piece.
SchemaTypeEntry trussCrossSection()
{
    return type("Truss Cross-Section", "A reusable truss 'type' record shared by all truss geometry.",
                {group("crossSection", "Cross Section",
                       {leaf("name", "Type Name", tText, sOne, qNone, "Name of the truss type."),
                        leaf("manufacturer", "Manufacturer", tText, sOne, qNone, "Maker of the truss system."),
                        leaf("isGeneric", "Generic", tBool, sOne, qNone,
                             "True = a generic type, false = a specific product."),
                        crossSectionShapeField(), sectionWidthField(), sectionHeightField(), chordDiameterField(),
                        leaf("availableLengths", "Available Lengths", tFloat, sList, qLength,
                             "Segment lengths the system is made in."),
                        leaf("loadCapacity", "Load Capacity", tFloat, sOne, qWeight, "Rated load capacity.")})});
}

// Drop and length are separate because the chain may hang at an angle: a drop of 4 with a sideways
// offset of 3 needs 5 of chain. With no offset the two are equal. The houseRiggingPoint field is a
// flag on the hoist, not a reference to the type of nearly the same name.
SchemaTypeEntry hoist()
{
    return type(
        "Hoist", "A chain motor / winch that raises a load.",
        {gIdentity(), gMass(), gPower(),
         group("hoist", "Hoist",
               {leaf("capacity", "Capacity (WLL)", tFloat, sOne, qWeight, "Working load limit of the hoist."),
                leaf("origin", "Hoist Origin", tRef, sOne, qNone, "Datum the chain drop is measured from.", {},
                     "Hoist Origin"),
                leaf("attachments", "Attachment Points", tRef, sList, qNone, "What the hoist connects to.", {},
                     "Riggable Object"),
                leaf("insertHeight", "Insert Height", tFloat, sOne, qLength,
                     "World height (Z) of the motor body. Editing it sets the body's elevation directly and "
                     "re-lengthens the chain to its load."),
                leaf("chainDrop", "Chain Drop", tFloat, sOne, qLength, "Vertical drop from the origin to the load."),
                leaf("chainLength", "Chain Length", tFloat, sOne, qLength,
                     "Chain paid out — longer than the drop when the chain hangs at an angle."),
                leaf("speed", "Speed", tFloat, sOne, qRatio, "Lifting speed of the hoist."),
                leaf("houseRiggingPoint", "House Rigging Point", tBool, sOne, qNone,
                     "A fixed venue point: the hoist never moves with what it lifts; the chain re-angles and "
                     "re-lengthens to stay connected.")}),
         mvrAttributeGroup()});
}

// The counterpart of the hoist's origin field: each type refers to the other by its type name, so
// renaming either one means editing both functions.
SchemaTypeEntry hoistOrigin()
{
    return type("Hoist Origin", "The datum from which a hoist's chain drop is measured.",
                {group("origin", "Origin",
                       {leaf("position", "Origin Position", tVector, sOne, qLength, "Location of the datum."),
                        leaf("hoist", "Associated Hoist", tRef, sOne, qNone, "Hoist measured from this datum.", {},
                             "Hoist")})});
}

// Capacity and applied load have the same quantity, so they can be compared directly. The schema
// itself sets no limit, and a load above the capacity can be stored.
SchemaTypeEntry houseRiggingPoint()
{
    return type("House Rigging Point", "A fixed venue point loads hang from.",
                {group("point", "Rigging Point",
                       {leaf("pointLabel", "Point Label", tText, sOne, qNone, "Venue label of the point."),
                        leaf("position", "Position", tVector, sOne, qLength, "Location of the point."),
                        leaf("loadCapacity", "Load Capacity (WLL)", tFloat, sOne, qWeight,
                             "Working load limit of the point."),
                        leaf("appliedLoad", "Applied Load", tFloat, sOne, qWeight,
                             "Load currently hung from the point.")})});
}

// A joint as an object of its own, with an end on either side. This is the category that the
// connection lists of truss pieces name.
SchemaTypeEntry insertConnection()
{
    return type("Insert Connection", "A link between two rigging objects.",
                {group("connection", "Connection",
                       {leaf("from", "From", tRef, sOne, qNone, "Rigging object at the first end.", {},
                             "Riggable Object"),
                        leaf("to", "To", tRef, sOne, qNone, "Rigging object at the second end.", {}, "Riggable Object"),
                        leaf("hardwareType", "Hardware Type", tText, sChoice, qNone, "Hardware that makes the link.",
                             of({"Shackle", "Sling", "Coupler", "Spanset", "Steel"})),
                        leaf("wll", "Working Load Limit", tFloat, sOne, qWeight, "Working load limit of the hardware."),
                        leaf("selfWeight", "Self Weight", tFloat, sOne, qWeight, "Weight of the hardware itself.")})});
}

// Length is the vertical distance only. Top and bottom are separate fields, not a list, because
// the direction matters: the load is at the bottom.
SchemaTypeEntry insertDrop()
{
    return type("Insert Drop", "A vertical drop between a rigging point and a load.",
                {group("drop", "Drop",
                       {leaf("length", "Drop Length", tFloat, sOne, qLength, "Vertical length of the drop."),
                        leaf("topAttachment", "Top Attachment", tRef, sOne, qNone, "Rigging object at the top.", {},
                             "Riggable Object"),
                        leaf("bottomAttachment", "Bottom Attachment", tRef, sOne, qNone, "Load at the bottom.", {},
                             "Riggable Object"),
                        leaf("wll", "Working Load Limit", tFloat, sOne, qWeight, "Working load limit of the drop."),
                        leaf("appliedLoad", "Applied Load", tFloat, sOne, qWeight, "Load carried by the drop.")})});
}

// Sound level and impedance have no quantity kind, so a change of their label or description could
// lose the unit. Coverage is split into a horizontal and a vertical angle.
SchemaTypeEntry speaker()
{
    return type("Speaker", "A single loudspeaker cabinet.",
                {gIdentity(), gMass(), gPower(),
                 group("acoustic", "Acoustic",
                       {leaf("orientation", "Orientation", tFloat, sOne, qAngle, "Aiming direction of the cabinet."),
                        leaf("coverageH", "Horizontal Coverage", tFloat, sOne, qAngle, "Horizontal dispersion angle."),
                        leaf("coverageV", "Vertical Coverage", tFloat, sOne, qAngle, "Vertical dispersion angle."),
                        leaf("maxSPL", "Max SPL", tFloat, sOne, qNone, "Maximum sound pressure level (dB)."),
                        leaf("impedance", "Impedance (Ω)", tFloat, sOne, qNone, "Nominal impedance in ohms."),
                        leaf("flown", "Flown / Rigged", tBool, sOne, qNone,
                             "True = the cabinet is flown, not ground-stacked.")})});
}

// Splay is measured between neighbours, so an array of 8 cabinets has 7 angles. The count and the
// list of cabinets are independent fields, which lets an array be described by model and number
// without a separate object for each cabinet.
SchemaTypeEntry speakerArray()
{
    return type("Speaker Array", "A line-array assembly of speaker cabinets.",
                {gRiggablePosition(),
                 group("array", "Array",
                       {leaf("cabinetModel", "Cabinet Model", tText, sOne, qNone, "Model of the array's cabinets."),
                        leaf("cabinetCount", "Cabinet Count", tInt, sOne, qCount, "Number of cabinets in the array."),
                        leaf("deployment", "Deployment", tText, sChoice, qNone, "Whether the array is flown or stacked.",
                             of({"Flown", "Stacked"})),
                        leaf("splayAngles", "Splay Angles", tFloat, sList, qAngle,
                             "Splay angle between neighbouring cabinets."),
                        leaf("orientation", "Orientation", tFloat, sOne, qAngle, "Aiming direction of the array."),
                        leaf("cabinets", "Cabinets", tRef, sList, qNone, "Cabinets that make up the array.", {},
                             "Speaker")})});
}

// The start and end references name no category, unlike the other reference fields written out
// here, so the schema does not narrow what a cable can connect. Length is stored apart from the
// route: points (0,0,0), (3,0,0) and (3,4,0) make a path of 7, but nothing here works that out.
SchemaTypeEntry cableRun()
{
    return type("Cable Run", "A routed cable run (audio, data or power).",
                {group("cable", "Cable",
                       {leaf("cableType", "Cable Type", tText, sOne, qNone, "Kind of cable."),
                        leaf("length", "Length", tFloat, sOne, qLength, "Total length of the run."),
                        leaf("route", "Route", tVector, sList, qLength, "Points the cable is routed through."),
                        leaf("startObject", "Start", tRef, sOne, qNone, "Object the run starts at."),
                        leaf("endObject", "End", tRef, sOne, qNone, "Object the run ends at."),
                        leaf("signalType", "Signal Type", tText, sChoice, qNone, "Signal the cable carries.",
                             of({"Analog", "AES", "Network", "Power"})),
                        leaf("connector", "Connector", tText, sChoice, qNone, "Connector fitted to the cable.",
                             of({"XLR", "NL4", "NL8", "RJ45", "powerCON"})),
                        leaf("gauge", "Gauge", tText, sOne, qNone, "Conductor gauge.")})});
}

// Key and label are fixed while the description is passed in, because the number means the whole
// wall for an LED screen and the native picture for a projector.
AttributeDefinition resolutionW(const char *desc)
{
    return leaf("resolutionW", "Resolution W (px)", tInt, sOne, qCount, desc);
}

// The partner of resolutionW. The two are used together, so that a type with one has the other
// under a matching key.
AttributeDefinition resolutionH(const char *desc)
{
    return leaf("resolutionH", "Resolution H (px)", tInt, sOne, qCount, desc);
}

// Several fields describe the same wall from different sides: 10 tiles of 500 mm make a width of
// 5000 mm, and at a pitch of 2.5 mm that is 2000 pixels. The schema stores them independently, so
// code that changes one has to update the rest. Weight appears twice on purpose, once for the
// whole item and once for a single tile.
SchemaTypeEntry ledScreen()
{
    return type(
        "LED Screen", "An LED video wall built from tiles.",
        {gMass(), gPower(),
         group("image", "Image",
               {leaf("pixelPitch", "Pixel Pitch", tFloat, sOne, qLength, "Distance between neighbouring pixels."),
                resolutionW("Horizontal resolution of the wall in pixels."),
                resolutionH("Vertical resolution of the wall in pixels."),
                leaf("brightness", "Brightness", tFloat, sOne, qNone, "Brightness of the wall (nits)."),
                leaf("processor", "Processor", tText, sOne, qNone, "Video processor driving the wall.")}),
         group("physical", "Physical",
               {leaf("physicalWidth", "Width", tFloat, sOne, qLength, "Overall width of the wall."),
                leaf("physicalHeight", "Height", tFloat, sOne, qLength, "Overall height of the wall.")}),
         group("panel", "Panel / Tile",
               {leaf("panelModel", "Tile Model", tText, sOne, qNone, "Model of the LED tiles."),
                leaf("panelCountH", "Panels Across", tInt, sOne, qCount, "Number of tiles across."),
                leaf("panelCountV", "Panels High", tInt, sOne, qCount, "Number of tiles high."),
                leaf("panelWidth", "Panel Width", tFloat, sOne, qLength, "Width of one tile."),
                leaf("panelHeight", "Panel Height", tFloat, sOne, qLength, "Height of one tile."),
                leaf("panelWeight", "Panel Weight", tFloat, sOne, qWeight, "Weight of one tile.")}),
         mvrAttributeGroup()});
}

// The throw ratio links two other fields: a distance of 12 and an image 6 wide give 2. Its "image"
// group has the same key as that of the LED screen, so both fall under one section although their
// contents differ. The lumens key is shared with lighting devices, but the label here is
// "Brightness".
SchemaTypeEntry projector()
{
    return type(
        "Projector", "A video projector.",
        {gMass(), gPower(),
         group("optics", "Optics",
               {leaf("lens", "Lens", tText, sOne, qNone, "Lens fitted to the projector."),
                leaf("throwRatio", "Throw Ratio", tFloat, sOne, qRatio, "Throw distance divided by image width."),
                leaf("throwDistance", "Throw Distance", tFloat, sOne, qLength, "Distance from the lens to the screen."),
                leaf("lumens", "Brightness", tFloat, sOne, qNone, "Light output in lumens.")}),
         group("image", "Image",
               {leaf("coverageWidth", "Coverage Width", tFloat, sOne, qLength, "Width of the projected image."),
                leaf("coverageHeight", "Coverage Height", tFloat, sOne, qLength, "Height of the projected image."),
                resolutionW("Native horizontal resolution in pixels."),
                resolutionH("Native vertical resolution in pixels."),
                leaf("targetScreen", "Target Screen", tRef, sOne, qNone, "Screen the projector is aimed at.", {},
                     "Video Screen")}),
         mvrAttributeGroup()});
}

// The type that the targetScreen fields of projector and camera refer to. Width, height, ratio and
// diagonal depend on one another: 4 by 3 has the ratio 4:3 and a diagonal of 5. They are
// nevertheless separate fields.
SchemaTypeEntry videoScreen()
{
    return type("Video Screen", "A projection / video display surface.",
                {group("screen", "Screen",
                       {leaf("width", "Width", tFloat, sOne, qLength, "Width of the image surface."),
                        leaf("height", "Height", tFloat, sOne, qLength, "Height of the image surface."),
                        leaf("aspectRatio", "Aspect Ratio", tText, sChoice, qNone, "Aspect ratio of the surface.",
                             of({"4:3", "16:9", "16:10", "21:9"})),
                        leaf("diagonal", "Diagonal", tFloat, sOne, qLength, "Diagonal of the image surface."),
                        leaf("gain", "Screen Gain", tFloat, sOne, qRatio, "Reflective gain of the surface."),
                        leaf("surfaceType", "Surface Type", tText, sChoice, qNone,
                             "Whether the surface is projected on from the front or the rear.",
                             of({"Front", "Rear"}))}),
                 mvrAttributeGroup()});
}

// The targetScreen key is the same as for the projector, but here it names the screen that shows
// the picture, not one the device points at. The escaped quote in the sensor sizes is the inch
// mark and is part of the stored option.
SchemaTypeEntry camera()
{
    return type("Camera", "A broadcast / IMAG camera.",
                {group("camera", "Camera",
                       {leaf("cameraType", "Camera Type", tText, sChoice, qNone, "Kind of camera.",
                             of({"Broadcast", "IMAG", "PTZ", "Locked-off"})),
                        leaf("fieldOfView", "Field of View", tFloat, sOne, qAngle, "Horizontal field of view."),
                        leaf("position", "Position", tVector, sOne, qLength, "Location of the camera."),
                        leaf("lens", "Lens", tText, sOne, qNone, "Lens fitted to the camera."),
                        leaf("focalLength", "Focal Length", tFloat, sOne, qLength, "Focal length of the lens."),
                        leaf("sensorSize", "Sensor Size", tText, sChoice, qNone, "Size of the image sensor.",
                             of({"2/3\"", "S35", "Full-frame"})),
                        leaf("targetScreen", "IMAG Target", tRef, sOne, qNone, "Screen that shows the camera's picture.",
                             {}, "Video Screen")})});
}

// Height is the top of the deck and leg height only the part below it, so a top at 600 on legs of
// 500 leaves 100 for the deck itself. The deck shape is stored as option text, so code that builds
// the solid has to use the same spellings.
SchemaTypeEntry stageDeck()
{
    return type("Stage Deck", "A staging platform / riser section.",
                {gMass(),
                 group("deck", "Deck",
                       {leaf("width", "Width", tFloat, sOne, qLength, "Deck width."),
                        leaf("depth", "Depth", tFloat, sOne, qLength, "Deck depth."),
                        leaf("height", "Height", tFloat, sOne, qLength, "Height of the deck top above the floor."),
                        leaf("deckShape", "Deck Shape", tText, sChoice, qNone,
                             "Plan shape of the deck — drives both the 2D plan and the generated 3D solid.",
                             of({"Rectangular", "Triangular", "Circular"})),
                        leaf("system", "Manufacturer / System", tText, sOne, qNone,
                             "Staging system the deck belongs to."),
                        leaf("skirted", "Skirted", tBool, sOne, qNone, "True = the deck edge is skirted.")}),
                 group("legs", "Legs",
                       {leaf("legHeight", "Leg Height", tFloat, sOne, qLength, "Height of the legs under the deck.")})});
}

// The "footprint" here is a text outline, while on a lighting device the same key is a channel
// count, so readers must check the type as well as the key. It is hidden from the editor because
// it holds JSON. Leg spacing is a maximum: a side of 5 with a spacing of 2 needs three spans of
// about 1.67.
SchemaTypeEntry stagePlug()
{
    return type(
        "Stage Plug", "A stage built from a closed 2D shape: its face is the top surface.",
        {group("plug", "Stage",
               {hidden(leaf("footprint", "Footprint", tText, sOne, qNone,
                            "Top-surface outline, local-space polygon JSON.")),
                leaf("height", "Height", tFloat, sOne, qLength, "Top surface height above the floor."),
                leaf("legs", "Legs", tBool, sOne, qNone, "Fit legs under the deck."),
                leaf("legSpacing", "Leg Spacing", tFloat, sOne, qLength, "Maximum spacing between legs."),
                leaf("facade", "Facade (All Sides)", tBool, sOne, qNone, "Close every side with a facade / skirt.")}),
         group("railings", "Railings",
               {leaf("railingFront", "Railing — Front", tBool, sOne, qNone, "Railing along the front edge(s)."),
                leaf("railingBack", "Railing — Back", tBool, sOne, qNone, "Railing along the back edge(s)."),
                leaf("railingLeft", "Railing — Left", tBool, sOne, qNone, "Railing along the left edge(s)."),
                leaf("railingRight", "Railing — Right", tBool, sOne, qNone, "Railing along the right edge(s)."),
                leaf("railingHeight", "Railing Height", tFloat, sOne, qLength, "Railing height above the deck.")}),
         group("finish", "Finish",
               {leaf("surfaceFinish", "Surface Finish", tText, sChoice, qNone, "Material of the top surface.",
                     of({"Plywood", "Hardwood", "Anti-slip", "Carpet", "Painted"})),
                leaf("finishColour", "Finish Colour", tColour, sOne, qNone, "Colour of the top surface.")})});
}

// Gradient is rise over run, so a rise of 0.5 over a run of 6 gives about 0.083, or 1 in 12. It is
// a field beside the two it depends on, and accessibility is a stored flag that is not worked out
// from it.
SchemaTypeEntry stageRamp()
{
    return type("Stage Ramp", "A sloped accessible access ramp between levels.",
                {group("ramp", "Ramp",
                       {leaf("rise", "Rise", tFloat, sOne, qLength, "Height difference the ramp climbs."),
                        leaf("run", "Run / Length", tFloat, sOne, qLength, "Horizontal length of the ramp."),
                        leaf("gradient", "Gradient", tFloat, sOne, qRatio, "Rise divided by run."),
                        leaf("width", "Width", tFloat, sOne, qLength, "Clear width of the ramp."),
                        leaf("topDeck", "Top Deck", tRef, sOne, qNone, "Deck the ramp leads up to.", {}, "Stage Deck"),
                        leaf("accessible", "Accessible / Compliant", tBool, sOne, qNone,
                             "True = the ramp meets accessibility rules."),
                        leaf("loadRating", "Load Rating", tFloat, sOne, qWeight, "Rated load of the ramp.")}),
                 handrailGroup(), accessFinishGroup()});
}

// Shares the rise, run, width and loadRating keys with the ramp. Totals and single steps are both
// stored: 5 steps with risers of 0.2 climb 1.0, and treads of 0.25 then run 1.25.
SchemaTypeEntry stageSteps()
{
    return type("Stage Steps", "A staircase section connecting a deck to the floor.",
                {group("steps", "Steps",
                       {leaf("rise", "Total Rise", tFloat, sOne, qLength, "Height the steps climb."),
                        leaf("run", "Total Run", tFloat, sOne, qLength, "Horizontal length of the steps."),
                        leaf("riserHeight", "Riser Height", tFloat, sOne, qLength, "Height of one step."),
                        leaf("going", "Going / Tread Depth", tFloat, sOne, qLength, "Depth of one tread."),
                        leaf("stepCount", "Step Count", tInt, sOne, qCount, "Number of steps."),
                        leaf("width", "Width", tFloat, sOne, qLength, "Width of the steps."),
                        leaf("connectedDeck", "Connected Deck", tRef, sOne, qNone, "Deck the steps lead up to.", {},
                             "Stage Deck"),
                        leaf("loadRating", "Load Rating", tFloat, sOne, qWeight, "Rated load of the steps.")}),
                 handrailGroup(), accessFinishGroup()});
}

// Width and height are finished sizes, so the extra fabric described by fullness is not part of
// the width. The pleated flag says how that fullness is made, not how much there is.
SchemaTypeEntry softGoods()
{
    return type(
        "Soft Goods", "A drape / leg / masking border (soft furnishing).",
        {gMass(),
         group("goods", "Soft Goods",
               {leaf("goodsType", "Type", tText, sChoice, qNone, "Kind of soft goods.",
                     of({"Drape", "Leg", "Border", "Backdrop", "Cyclorama", "Scrim", "Traveller"})),
                leaf("width", "Width", tFloat, sOne, qLength, "Finished width of the goods."),
                leaf("height", "Height / Drop", tFloat, sOne, qLength, "Finished drop of the goods."),
                leaf("fullness", "Fullness", tFloat, sOne, qRatio, "Extra fabric gathered in when hung."),
                leaf("material", "Material", tText, sChoice, qNone, "Fabric the goods are made of.",
                     of({"Wool serge", "Velour", "Molton", "Gauze", "Muslin", "Canvas"})),
                leaf("colour", "Colour", tColour, sOne, qNone, "Colour of the fabric."),
                leaf("flameRating", "Flame Rating", tText, sChoice, qNone, "Flame retardancy of the fabric.",
                     of({"Inherently FR", "Durably FR", "Non-FR"})),
                leaf("opacity", "Opacity", tText, sChoice, qNone, "How much light the fabric lets through.",
                     of({"Opaque", "Semi-transparent", "Sheer"})),
                leaf("headingType", "Heading / Rigging", tText, sChoice, qNone, "How the goods are tied to the pipe.",
                     of({"Webbing & ties", "Tab tie", "Pipe pocket", "Grommet", "Velcro"})),
                leaf("pleated", "Pleated", tBool, sOne, qNone, "True = the fullness is sewn in as pleats.")})});
}

// The total is a field of its own: 10 rows of 20 make 200, but a block with uneven rows can hold
// another number. Rake is rise per unit of depth, so rows 900 apart at 0.1 climb 90 each. The
// curve radius has a meaning only when the curved flag is set.
SchemaTypeEntry seatingSection()
{
    return type("Seating Section", "A block of audience seating.",
                {group("layout", "Layout",
                       {leaf("rowCount", "Row Count", tInt, sOne, qCount, "Number of rows."),
                        leaf("seatsPerRow", "Seats Per Row", tInt, sOne, qCount, "Number of seats in each row."),
                        leaf("seatCount", "Total Seat Count", tInt, sOne, qCount, "Number of seats in the section."),
                        leaf("rowSpacing", "Row Spacing", tFloat, sOne, qLength, "Distance between rows."),
                        leaf("seatSpacing", "Seat Spacing", tFloat, sOne, qLength, "Distance between seat centres."),
                        leaf("seatWidth", "Seat Width", tFloat, sOne, qLength, "Width of one seat."),
                        leaf("rake", "Rake / Slope", tFloat, sOne, qRatio, "Rise of the rows per unit of depth."),
                        leaf("curved", "Curved Layout", tBool, sOne, qNone, "True = the rows follow an arc."),
                        leaf("curveRadius", "Curve Radius", tFloat, sOne, qLength, "Radius of the curved rows."),
                        leaf("staggered", "Staggered", tBool, sOne, qNone,
                             "True = the seats of alternate rows are offset.")}),
                 group("meta", "Meta",
                       {leaf("seatType", "Seat Type", tText, sChoice, qNone, "Kind of seating.",
                             of({"Chair", "Bench", "Fixed seat", "Tiered"})),
                        leaf("sectionLabel", "Section Label", tText, sOne, qNone, "Label of the section.")})});
}

// Position is a plain length here, a vector for the camera and a reference for the lighting
// device, so code that looks the key up by name has to check the type too. The two compliance
// flags are independent of the aisle type, and an egress aisle can also be marked accessible.
SchemaTypeEntry seatingAisle()
{
    return type("Seating Aisle", "An egress / accessibility gap through a seating section.",
                {group("aisle", "Aisle",
                       {leaf("width", "Aisle Width", tFloat, sOne, qLength, "Clear width of the aisle."),
                        leaf("parentSection", "Seating Section", tRef, sOne, qNone,
                             "Seating section the aisle runs through.", {}, "Seating Section"),
                        leaf("position", "Position / Offset", tFloat, sOne, qLength,
                             "Offset of the aisle within its section."),
                        leaf("orientation", "Orientation", tText, sChoice, qNone, "Direction the aisle runs.",
                             of({"Longitudinal", "Cross", "Radial"})),
                        leaf("aisleType", "Aisle Type", tText, sChoice, qNone, "What the aisle is for.",
                             of({"Egress", "Accessibility", "Cross-aisle"})),
                        leaf("egressCompliant", "Egress Compliant", tBool, sOne, qNone,
                             "True = the aisle meets egress rules."),
                        leaf("accessible", "Accessible", tBool, sOne, qNone,
                             "True = the aisle is wheelchair accessible.")})});
}

// A group is a section when some type has a top-level group of its key;
// this decides the flag of every group, nested ones included.
void markSections(std::vector<AttributeDefinition> &definitions, const QSet<QString> &sections)
{
    for (AttributeDefinition &d : definitions) {
        // Fields are passed over even when their key is also a section key, as with the "purpose"
        // field inside the "purpose" group.
        if (d.children.empty())
            continue;
        // Assigned for both outcomes, not just set to true. The "dmxAddress" group of the lighting
        // device is nested and heads no type written out here, so its own key does not make it a
        // section.
        d.category = sections.contains(d.key);
        // Children are visited whether or not their parent is a section, since the decision
        // depends on the key alone.
        markSections(d.children, sections);
    }
}

} // namespace

// Builds a new catalogue on each call and returns it by value, so a caller may alter the result
// freely. Code that only reads is better served by equipmentSeedCatalog.
SchemaCatalog buildEquipmentSeedCatalog()
{
    SchemaCatalog catalog;
    // Matches the number of entries added below and only saves reallocation; adding a type without
    // changing it still works.
    catalog.types.reserve(30);
    // The order of these calls is the order of the catalogue and of equipmentSeedTypeNames, so
    // moving a line changes what callers see.
    catalog.types.push_back(lightingDevice());
    catalog.types.push_back(lightingAccessory());
    catalog.types.push_back(lightingPipe());
    catalog.types.push_back(lightingLadder());
    catalog.types.push_back(gdtfDefinition());
    catalog.types.push_back(focusPoint());
    catalog.types.push_back(straightTruss());
    catalog.types.push_back(trussCorner());
    catalog.types.push_back(circularTruss());
    catalog.types.push_back(trussHinge());
    catalog.types.push_back(trussCrossSection());
    catalog.types.push_back(hoist());
    catalog.types.push_back(hoistOrigin());
    catalog.types.push_back(houseRiggingPoint());
    catalog.types.push_back(insertConnection());
    catalog.types.push_back(insertDrop());
    catalog.types.push_back(speaker());
    catalog.types.push_back(speakerArray());
    catalog.types.push_back(cableRun());
    catalog.types.push_back(ledScreen());
    catalog.types.push_back(projector());
    catalog.types.push_back(videoScreen());
    catalog.types.push_back(camera());
    catalog.types.push_back(stageDeck());
    catalog.types.push_back(stagePlug());
    catalog.types.push_back(stageRamp());
    catalog.types.push_back(stageSteps());
    catalog.types.push_back(softGoods());
    catalog.types.push_back(seatingSection());
    catalog.types.push_back(seatingAisle());

    // The keys are gathered from the finished list before any group is marked, because a key may
    // be top level only in a type that comes later. The set also merges repeats, such as "mass",
    // which heads a group in several types.
    QSet<QString> sections;
    for (const SchemaTypeEntry &entry : catalog.types) {
        for (const AttributeDefinition &d : entry.schema) {
            // A top-level field without children is no section and adds no key.
            if (!d.children.empty())
                sections.insert(d.key);
        }
    }
    // This second pass changes the entries in place, hence the non-const reference.
    for (SchemaTypeEntry &entry : catalog.types)
        markSections(entry.schema, sections);
    return catalog;
}

// The returned reference stays valid until the program shuts down, so callers can keep it without
// copying. Being const, the catalogue can be read from several threads once it is built.
const SchemaCatalog &equipmentSeedCatalog()
{
    // Thread-safe one-time build; a build that throws is retried by the next call.
    static const SchemaCatalog catalog = buildEquipmentSeedCatalog();
    return catalog;
}

// The first call may be the one that builds the catalogue. The list is new each time, so changing
// it does not affect the catalogue.
QStringList equipmentSeedTypeNames()
{
    const SchemaCatalog &catalog = equipmentSeedCatalog();
    QStringList names;
    // The cast bridges the unsigned size of the vector and the signed size that Qt containers use.
    names.reserve(qsizetype(catalog.types.size()));
    for (const SchemaTypeEntry &entry : catalog.types)
        names.append(entry.name);
    return names;
}

} // namespace VRO
