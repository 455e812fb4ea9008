#pragma once

#include <QString>

namespace VRO {

// The library and template maintenance jobs of the command line. Each
// prints one "OK: " or "FAIL: " line on standard output and returns 0 or 1
// (64 with the usage text where the folder of the templates cannot be made).
// What was written before a failure stays.

// The starter data-tag styles as rows of type "data-tag-style".
int exportStarterStyles(const QString &catalogPath);
// The generic truss rows and their thumbnails.
int exportGenericTruss(const QString &catalogPath);
// Every lighting row under the top folder "Lighting", keeping the folders
// below it.
int nestLightingFolders(const QString &catalogPath);
// "Metric.VRO" and "Imperial.VRO" in the folder.
int generateTemplates(const QString &outDir);

} // namespace VRO
