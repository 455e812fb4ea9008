#pragma once

#include <QString>

namespace VRO {

// Publishes a library database as the online catalogue's static tree below
// outDir: one content-addressed bundle per asset, thumbnails, manifest.json
// and the state that lets the next run rebuild only changed rows. Lines go to
// stdout and stderr; the result is the process exit code (0, 64, 66 or 74).
// catalogVersion <= 0 takes the current time.
int publishLibrary(const QString &databasePath, const QString &outDir, qint64 catalogVersion);

// The file name an id, digest or hash takes in the catalogue tree: unsafe
// code units become "-", and "." or ".." become "-".
QString catalogPathSlug(const QString &part);

} // namespace VRO
