#pragma once

#include <QVariant>

QT_BEGIN_NAMESPACE
class QCborStreamReader;
QT_END_NAMESPACE

namespace VRO {

// The next CBOR item as QCborValue::toVariant() gives it, moving past it.
// Plain values and arrays of them, as most stored values are, are read
// without building a QCborValue. `ok` turns false on damage.
QVariant readCborVariant(QCborStreamReader &reader, bool &ok, int depth = 0);

} // namespace VRO
