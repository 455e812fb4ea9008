#pragma once

// Names shared by MVR import and export.

namespace VRO::MvrKeys {

// The scene description's entry in an .mvr archive; compared without case.
inline constexpr char kSceneXmlName[] = "GeneralSceneDescription.xml";

// The producing application written into exported scenes.
inline constexpr char kProvider[] = "VRO Quillet";

// Object type names that make equipment a dedicated MVR element; matched
// without case along the object type's ancestry.
inline constexpr char kTypeFocusPoint[] = "Focus Point";
inline constexpr char kTypeVideoScreen[] = "Video Screen";
inline constexpr char kTypeLedScreen[] = "LED Screen";
inline constexpr char kTypeProjector[] = "Projector";
inline constexpr char kTypeStraightTruss[] = "Straight Truss";
inline constexpr char kTypeLightingDevice[] = "Lighting Device";
inline constexpr char kTypeHoist[] = "Hoist";

// Options of the MVR import and their values.
inline constexpr char kOptExisting[] = "existing";
inline constexpr char kExistingUpdate[] = "update";
inline constexpr char kExistingCopies[] = "copies";
inline constexpr char kOptLayers[] = "layers";
inline constexpr char kLayersKeep[] = "keep";
inline constexpr char kLayersActive[] = "active";
inline constexpr char kOptMissingGdtf[] = "missingGdtf";
inline constexpr char kMissingPlaceholder[] = "placeholder";
inline constexpr char kMissingSkip[] = "skip";
inline constexpr char kOptClasses[] = "classes";
inline constexpr char kClassesKeep[] = "keep";
inline constexpr char kClassesNone[] = "none";
inline constexpr char kOptScenery[] = "scenery";

// A lighting device's own DMX patch attributes.
inline constexpr char kLdMode[] = "mode";
inline constexpr char kLdDmxModes[] = "dmxModes";
inline constexpr char kLdChannel[] = "channel";
inline constexpr char kLdFixtureId[] = "fixtureId";
inline constexpr char kLdUnitNumber[] = "unitNumber";
inline constexpr char kLdPurpose[] = "purpose";
inline constexpr char kLdUniverse[] = "universe";
inline constexpr char kLdAddress[] = "address";
inline constexpr char kPositionName[] = "positionName";

} // namespace VRO::MvrKeys
