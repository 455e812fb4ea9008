// Reading a whole file into memory, as the drawing readers and workers do.
#pragma once

#include <string>

namespace VRO::DwgModel {

enum class WholeFileRead { Ok, CannotOpen, ReadError, OutOfMemory };

// The file's bytes appended to `out`, unchanged (no newline translation).
WholeFileRead readWholeFile(const char *path, std::string &out);

} // namespace VRO::DwgModel
