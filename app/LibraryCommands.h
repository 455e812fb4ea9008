#pragma once

#include <QString>
#include <QStringList>

namespace VRO {

// The library and template maintenance jobs of the command line. Each
// prints one "OK: " or "FAIL: " line on standard output and returns 0 or 1
// (64 with the usage text where the folder of the templates cannot be made).
// What was written before a failure stays.

class UserLibraryStore;

// The starter data-tag styles as rows of type "data-tag-style".
int exportStarterStyles(const QString &catalogPath);
// Writes the starter data-tag styles into the store under the row of the
// same name where it has one, rewriting that row only with
// `rewriteExisting`; the row ids in the starters' order, or an empty list
// with the store's error in `error`.
QStringList writeStarterStyles(UserLibraryStore &store, bool rewriteExisting, QString *error);
// What a new user's library lists by name for the paperwork: the starter
// tag styles when it holds no tag style, and the "Standard" title block when
// it holds no title block of that name. The rows written (0 when nothing was
// missing), or -1 with the reason in `error`.
int ensureStarterPaperwork(UserLibraryStore &store, QString *error);
// The generic truss rows and their thumbnails.
int exportGenericTruss(const QString &catalogPath);
// Every lighting row under the top folder "Lighting", keeping the folders
// below it.
int nestLightingFolders(const QString &catalogPath);
// "Metric.VRO" and "Imperial.VRO" in the folder.
int generateTemplates(const QString &outDir);

} // namespace VRO
