#pragma once

namespace VRO::Scripting {

// True while the embedded interpreter runs. This build embeds none yet, so
// it never starts.
bool isInitialized();

// Frees the persistent session namespaces and finalises the interpreter;
// safe to call more than once and when it never started.
void shutdown();

} // namespace VRO::Scripting
