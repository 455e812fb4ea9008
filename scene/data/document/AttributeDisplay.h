#pragma once

#include <QString>

namespace VRO {

class Attribute;
class DocumentObject;

// How an attribute's value reads as text wherever fields are shown
// (schedules, field tokens, tags): "@type", "@layer" and "@name" give the
// object type's path, the layer's name and the label.
QString attributeDisplayText(const DocumentObject *object, const QString &key);
// The same for an attribute already found; empty for none.
QString attributeDisplayText(const Attribute *attribute);
// Whole numbers below 1e15 as digits, else 6 significant digits.
QString displayNumber(double value);
// QString::toDouble of the text (C locale, 0 when it fails), sooner: short
// whole numbers are read here and text that no number can start is refused
// unparsed.
double textNumber(QStringView text, bool *ok);
// False where textNumber() must fail: the first character that is not a
// space is a Latin letter other than the first of "inf" and "nan".
bool mayReadAsNumber(QStringView text);
QString objectTypeDisplayPath(const DocumentObject *object);
QString designLayerName(const DocumentObject *object);

} // namespace VRO
