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
QString objectTypeDisplayPath(const DocumentObject *object);
QString designLayerName(const DocumentObject *object);

} // namespace VRO
