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

// A number item as QVariant::toDouble() takes its decoded value; false,
// with the reader untouched, for other items.
bool cborNumber(QCborStreamReader &reader, double &out);

// A text item read whole; false, with the reader untouched, for other
// items. `ok` turns false on damage.
bool cborText(QCborStreamReader &reader, QString &out, bool &ok);

} // namespace VRO
