// Reading a named file only when it is a plain file and within a cap: a pipe,
// device, socket or folder is refused without blocking, and no more than the
// cap plus one byte is ever read. Plain C++, for readers without Qt.
#pragma once

#include <cstddef>
#include <string>

namespace VRO::Files {

enum class PlainRead { Ok, Missing, NotPlainFile, TooLarge, CannotOpen, ReadError, OutOfMemory };

// Whether `path` names a plain file of at most `cap` bytes that can be opened
// for reading; nothing is read. For a path handed on to another reader.
PlainRead checkPlainFile(const char *path, std::size_t cap);

// The file's bytes appended to `out` unchanged; on failure `out` is as it was.
PlainRead readPlainFile(const char *path, std::size_t cap, std::string &out);

// Why a read failed, as a clause in English: "it is not a plain file (a
// folder, pipe or device)". Empty for Ok.
const char *plainReadReason(PlainRead status);

} // namespace VRO::Files
