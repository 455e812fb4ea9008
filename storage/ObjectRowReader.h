#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace VRO {

class DocumentObject;
class UniqueId;

// The object a stored row describes: a new object of the row's type with
// the row's id, filled from its data (CBOR or JSON); what cannot be decoded
// is left at its default. Null for a type no one registered. Safe on any
// thread once the types are registered; the object belongs to that thread.
std::unique_ptr<DocumentObject> objectFromRow(const QString &typeName, const UniqueId &id, const QByteArray &data);

} // namespace VRO
