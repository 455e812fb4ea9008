#pragma once

#include <QString>
#include <QVariant>

namespace VRO {

class DocumentObject;

// The MVR identity of document objects, kept in the hidden "mvr" attribute
// group. Only the object a stored UUID was stamped on claims it, so a copy
// of a stamped object exports under its own identifier.
class MvrIdentity
{
public:
    static QVariant value(const DocumentObject *object, const QString &key);
    static bool hasMvrGroup(const DocumentObject *object);
    static QString storedUuid(const DocumentObject *object);
    static QString exportUuid(const DocumentObject *object);
    static void ensureMvrGroup(DocumentObject *object);
    // Records undo through the attribute's setter: run inside a transaction.
    static void setValue(DocumentObject *object, const QString &key, const QVariant &value);
    static void stamp(DocumentObject *object, const QString &uuid);
};

} // namespace VRO
