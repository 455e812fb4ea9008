#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace VRO {

class Importer;

// The importer of a file suffix (case ignored), or null.
std::unique_ptr<Importer> importerForExtension(const QString &extension, bool compressDefault);
// The suffixes dropped files are imported by (MVR is not among them).
QStringList importableExtensions();

} // namespace VRO
