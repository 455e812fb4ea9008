#pragma once

class QString;

namespace VRO::Scripting {

// Starts the embedded interpreter once, isolated from the user's Python: no
// environment variables, no user site folder, the standard library from the
// "python" folder beside the program (else the development Python). True
// when it runs afterwards; on failure `error` (when given) gets the reason and
// nothing of the attempt remains.
bool initialize(QString *error = nullptr);

// True while the embedded interpreter runs.
bool isInitialized();

// Frees the persistent namespaces and the host module, then finalises the
// interpreter; safe to call more than once and when it never started.
void shutdown();

// Keeps the unit that registers the "vro" module in the program.
void linkVroModule();

} // namespace VRO::Scripting
