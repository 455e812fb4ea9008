#pragma once

#include <QVariant>

namespace VRO {

class Attribute;

// Sets a value of any kind through the recording path: the open step (if
// any) keeps the prior value and listeners hear of it; an equal value does
// nothing. Whether the value changed.
bool setAttributeRecorded(Attribute *attribute, const QVariant &value);

} // namespace VRO
