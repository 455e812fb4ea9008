#pragma once

// Names shared by MVR import and export.

namespace VRO::MvrKeys {

// The scene description's entry in an .mvr archive; compared without case.
inline constexpr char kSceneXmlName[] = "GeneralSceneDescription.xml";

} // namespace VRO::MvrKeys
