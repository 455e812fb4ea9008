#pragma once

class QCoreApplication;

namespace VRO {

// These names decide where settings and data folders live.
inline constexpr const char *kApplicationName = "Tarnwick";
inline constexpr const char *kOrganisationName = "Tarnwick";
inline constexpr const char *kDisplayName = "VRO Quillet";
inline constexpr const char *kApplicationVersion = "0.2.1+00a70f13";

// Names and version; for a widget application also the window icon and the
// style (Alt alone never moves the focus into the menu bar).
void applyApplicationIdentity(QCoreApplication &app);

} // namespace VRO
