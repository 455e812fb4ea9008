#pragma once

#include <QList>
#include <QMetaObject>

#include <functional>

class QObject;

namespace VRO {

class DocumentObject;

// A rig member's load fields follow what hangs on it, so a reader of them
// hears nothing from the member itself when a fixture is hung or taken down.
// While `target` carries such fields, `refresh` runs after each committed,
// undone or redone step of its document that changes what they read (the
// total weight or the hung objects' names); otherwise nothing is connected.
QList<QMetaObject::Connection> followRiggedLoad(DocumentObject *target, QObject *context,
                                                const std::function<void()> &refresh);

} // namespace VRO
