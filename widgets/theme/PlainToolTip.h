#pragma once

#include <QString>

namespace VRO {

// A tooltip that shows `text` as it stands. Qt lays a tooltip out as rich
// text when its first line looks like markup, and reads every image it
// names: a name from a document, a library, a file or a script goes through
// here. Text that Qt shows plain anyway is returned as it is.
QString plainToolTip(const QString &text);

} // namespace VRO
