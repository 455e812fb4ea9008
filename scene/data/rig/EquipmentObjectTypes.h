#pragma once

#include <QString>

namespace VRO {

class Document;
class ObjectType;

// Find-or-create functions for the object types that equipment is classified
// by. None opens a transaction: a type they create is recorded in the
// caller's open one. Null document, parent or empty name gives null.

// The oldest type of exactly this name anywhere in the document, else a new
// top-level type from the equipment seed catalogue with its default colours;
// null (and nothing created) for a name the catalogue does not know.
ObjectType *ensureEquipmentObjectType(Document *document, const QString &name);

// The oldest type of this name directly under `parent`, else a new child with
// a copy of the parent's schema and colours. Children of "Lighting Device"
// get a fill colour of their own, far from their siblings'.
ObjectType *ensureChildObjectType(Document *document, ObjectType *parent, const QString &name);

// The first top-level "Drape" type in document order, else a new one.
ObjectType *ensureDrapeObjectType(Document *document);

} // namespace VRO
