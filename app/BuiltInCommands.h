#pragma once

namespace VRO {

// Registers the command-line routines this build carries (see
// VRO::cli::registerCommand). A folder that brings a routine adds one
// registerCommand line here.
void registerBuiltInCommands();

} // namespace VRO
