#pragma once

#include <QString>

namespace VRO {

// The path of config.ini in the per-user configuration folder; creates the
// folder. Shared by every class that keeps a group in that file.
QString configFilePath();

} // namespace VRO
