#pragma once

#include <QSet>
#include <QString>

namespace VRO {

class DocumentObject;

// The stored models a fixture type's parts are drawn from (its
// "GdtfMeshMap"): the pieces of one fixture, placed only with it.
QSet<QString> gdtfPartModelIds(const DocumentObject *fixtureType);

} // namespace VRO
