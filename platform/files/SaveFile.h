// Finishing a QSaveFile only when all of its bytes reached the disk. Qt's own
// commit() renames the temporary file into place even when the last flush of
// its buffer fails (a full disk), so a small file would replace a good one
// with a torn one while commit() answers true.
#pragma once

class QSaveFile;
class QString;

namespace VRO::Files {

// Flushes `file`, checks it met no error, then commits it. False when it is
// not open, a write or the flush failed, or the rename did not happen: the
// temporary file is then removed, the target left as it was, and `error`
// (when given) holds the reason. `file` is closed either way.
bool commitWhole(QSaveFile &file, QString *error = nullptr);

} // namespace VRO::Files
