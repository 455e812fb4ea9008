/*
 * Appends a row that points at the given attribute and returns a reference that a later append may
 * invalidate.
 */
#include "scene/data/document/EditableRows.h"

namespace VRO {

EditableAttribute &EditableRowAppender::operator()(const char *label, const Attribute &attribute, int hint) const
{
    EditableAttribute r;
    r.label = QString::fromLatin1(label);
    r.attribute = const_cast<Attribute *>(&attribute);
    r.hint = hint;
    m_rows.append(r);
    return m_rows.last();
}

} // namespace VRO
