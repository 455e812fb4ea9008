/*
 * Builds the definition of the "mvr" attribute group from three tables, one for each value type.
 * Every row becomes a hidden child whose default matches its type, in the order text, integer,
 * boolean. To add a member, put a key and label row in the table of its type; the loops and the
 * reserve call pick it up.
 */
#include "scene/data/MvrAttributeGroup.h"

namespace VRO {

namespace {

// Hides each member itself, in addition to the hidden group around it. Labels are read as UTF-8
// and so may hold any character, while keys are read as Latin-1.
AttributeDefinition hiddenMember(const char *key, const char *label, AttributeType type, QVariant defaultValue)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = QString::fromUtf8(label);
    d.type = type;
    d.defaultValue = std::move(defaultValue);
    d.editorVisible = false;
    return d;
}

} // namespace

AttributeDefinition mvrAttributeGroup()
{
    AttributeDefinition group;
    group.key = QStringLiteral("mvr");
    group.label = QStringLiteral("MVR");
    group.desc = QStringLiteral(
        "My Virtual Rig identity and round-trip data (kept so a re-export matches the original file).");
    group.editorVisible = false;
    group.category = true;

    // The first column is the key and the second the label shown for it. "mvrFixtureId" here is
    // text and is separate from the integer "mvrFixtureIdNumeric" below.
    static constexpr const char *textMembers[][2] = {
        {"mvrUuid", "MVR ID"},
        {"mvrUuidOwner", "MVR ID Owner"},
        {"mvrParentUuid", "MVR Parent"},
        {"mvrFixtureId", "MVR Fixture ID"},
        {"mvrPosition", "MVR Position"},
        {"mvrPositionUuid", "MVR Position ID"},
        {"mvrFocus", "MVR Focus"},
        {"mvrFunction", "MVR Function"},
        {"mvrColorXyY", "MVR Colour (xyY)"},
        {"mvrChildPosition", "MVR Child Position"},
        {"mvrMultipatch", "MVR Multipatch"},
        {"mvrGdtfSpec", "MVR GDTF Spec"},
        {"mvrGdtfMode", "MVR GDTF Mode"},
        {"mvrGdtfBlob", "MVR GDTF Blob"},
        {"mvrExtraBreaks", "MVR Extra Breaks"},
        {"mvrExtraXml", "MVR Extra XML"},
    };
    static constexpr const char *intMembers[][2] = {
        {"mvrFixtureIdNumeric", "MVR Fixture ID (numeric)"},
        {"mvrUnitNumber", "MVR Unit Number"},
        {"mvrCustomIdType", "MVR Custom ID Type"},
        {"mvrCustomId", "MVR Custom ID"},
    };
    static constexpr const char *boolMembers[][2] = {
        {"mvrCastShadow", "MVR Cast Shadow"},
        {"mvrInvertPan", "MVR Invert Pan"},
        {"mvrInvertTilt", "MVR Invert Tilt"},
    };

    // Room for 16 + 4 + 3 = 23 children, taken from the tables so that the sum follows them when
    // rows are added.
    group.children.reserve(std::size(textMembers) + std::size(intMembers) + std::size(boolMembers));
    for (const auto &m : textMembers)
        group.children.push_back(hiddenMember(m[0], m[1], AttributeType::Text, QVariant(QString())));
    for (const auto &m : intMembers)
        group.children.push_back(hiddenMember(m[0], m[1], AttributeType::Int, QVariant(0)));
    for (const auto &m : boolMembers)
        group.children.push_back(hiddenMember(m[0], m[1], AttributeType::Bool, QVariant(false)));
    return group;
}

} // namespace VRO
