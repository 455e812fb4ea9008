#pragma once

#include "scene/data/document/AttributeDefinition.h"

#include <QList>

namespace VRO {

// Appends property-editor rows for an object's own attributes; the returned
// row may be refined further (choices, ranges).
class EditableRowAppender
{
public:
    explicit EditableRowAppender(QList<EditableAttribute> &rows)
        : m_rows(rows)
    {
    }

    EditableAttribute &operator()(const char *label, const Attribute &attribute, int hint) const;

private:
    QList<EditableAttribute> &m_rows;
};

} // namespace VRO
