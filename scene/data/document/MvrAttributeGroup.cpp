/*
 * Builds the definition of one hidden attribute group whose leaves hold MVR data. Three tables
 * pair each key with its label, one table per value type, and a loop over each turns its pairs
 * into leaves through hiddenLeaf. The children therefore come out as texts first, then integers,
 * then booleans.
 */
#include "scene/data/document/MvrAttributeGroup.h"

namespace VRO {

namespace {

// Each caller passes a default whose QVariant holds the same kind of value as `type` names:
// string, int or bool.
AttributeDefinition hiddenLeaf(const char *key, const char *label, AttributeType type, QVariant defaultValue)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = QString::fromLatin1(label);
    d.type = type;
    d.defaultValue = std::move(defaultValue);
    d.editorVisible = false;
    return d;
}

} // namespace

AttributeDefinition mvrAttributeGroup()
{
    AttributeDefinition group;
    group.key = QString::fromLatin1(MvrBag::kGroup);
    group.label = QStringLiteral("MVR");
    group.desc = QStringLiteral(
        "My Virtual Rig identity and round-trip data (kept so a re-export matches the original file).");
    group.editorVisible = false;
    group.category = true;

    // A new member goes into the table of its type, with its key added to MvrBag; the row order
    // here is the order among the children.
    static constexpr const char *textMembers[][2] = {
        {MvrBag::kUuid, "MVR ID"},
        {MvrBag::kUuidOwner, "MVR ID Owner"},
        {MvrBag::kParentUuid, "MVR Parent"},
        {MvrBag::kFixtureId, "MVR Fixture ID"},
        {MvrBag::kPosition, "MVR Position"},
        {MvrBag::kPositionUuid, "MVR Position ID"},
        {MvrBag::kFocus, "MVR Focus"},
        {MvrBag::kFunction, "MVR Function"},
        {MvrBag::kColorXyY, "MVR Colour (xyY)"},
        {MvrBag::kChildPosition, "MVR Child Position"},
        {MvrBag::kMultipatch, "MVR Multipatch"},
        {MvrBag::kGdtfSpec, "MVR GDTF Spec"},
        {MvrBag::kGdtfMode, "MVR GDTF Mode"},
        {MvrBag::kGdtfBlob, "MVR GDTF Blob"},
        {MvrBag::kExtraBreaks, "MVR Extra Breaks"},
        {MvrBag::kExtraXml, "MVR Extra XML"},
    };
    static constexpr const char *intMembers[][2] = {
        {MvrBag::kFixtureIdNumeric, "MVR Fixture ID (numeric)"},
        {MvrBag::kUnitNumber, "MVR Unit Number"},
        {MvrBag::kCustomIdType, "MVR Custom ID Type"},
        {MvrBag::kCustomId, "MVR Custom ID"},
    };
    static constexpr const char *boolMembers[][2] = {
        {MvrBag::kCastShadow, "MVR Cast Shadow"},
        {MvrBag::kInvertPan, "MVR Invert Pan"},
        {MvrBag::kInvertTilt, "MVR Invert Tilt"},
    };

    // Room for 16 + 4 + 3 = 23 children, so the pushes below need no reallocation.
    group.children.reserve(std::size(textMembers) + std::size(intMembers) + std::size(boolMembers));
    for (const auto &m : textMembers)
        group.children.push_back(hiddenLeaf(m[0], m[1], AttributeType::Text, QVariant(QString())));
    for (const auto &m : intMembers)
        group.children.push_back(hiddenLeaf(m[0], m[1], AttributeType::Int, QVariant(0)));
    for (const auto &m : boolMembers)
        group.children.push_back(hiddenLeaf(m[0], m[1], AttributeType::Bool, QVariant(false)));
    return group;
}

} // namespace VRO
