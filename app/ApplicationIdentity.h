#pragma once

class QCoreApplication;

namespace VRO {

// These names decide where settings and data folders live.
inline constexpr const char *kApplicationName = "Tarnwick";
inline constexpr const char *kOrganisationName = "Tarnwick";
inline constexpr const char *kDisplayName = "VRO Quillet";

void applyApplicationIdentity(QCoreApplication &app);

} // namespace VRO
