#pragma once

#include "scene/data/document/AttributeDefinition.h"

#include <QList>
#include <QString>

class QWidget;

namespace VRO {

class Document;

// Turns one attribute of the selection into one editor row. Each edit writes
// every target in one undo step "Set <label>"; the row follows its targets'
// changes (up to 64) by itself. Without a document rows only show values.
class AttributeWidgetBuilder
{
public:
    // One descriptor per selected object, all of the same attribute; the
    // first (the lead) decides the editor and the shown value.
    static QWidget *buildRow(const QList<EditableAttribute> &editables, Document *document, QWidget *parent);
    static QWidget *buildRow(const EditableAttribute &editable, Document *document, QWidget *parent);

    // One checkable button per group of boolean attributes.
    static QWidget *buildCompactBoolRow(const QList<QList<EditableAttribute>> &groups, Document *document,
                                        QWidget *parent);
    static QWidget *buildCompactBoolRow(const QList<EditableAttribute> &attributes, Document *document,
                                        QWidget *parent);
};

// Style of the builder's small checkable buttons, from the active palette.
QString toggleButtonStyle();

} // namespace VRO
