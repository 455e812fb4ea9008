#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace VRO {

class Document;

// Readable forms of raw attribute values: labels for names, short texts and
// small read-only widgets for values. Reads the document to name links,
// never changes it.
namespace AttributePresentation {

enum Hint { None = 0, Colour = 1, Rotation = 2, Location = 4 };

QString friendlyLabel(const QString &name);
Hint hintFor(const QString &name, const QString &typeName);
QString formatValue(const QString &name, const QString &typeName, const QVariant &value, const Document *document);
// Owned by `parent`.
QWidget *buildValueWidget(const QString &name, const QString &typeName, const QVariant &value,
                          const Document *document, QWidget *parent);
// Four decimals with trailing zeros and point dropped.
QString trimFloat(double value);

} // namespace AttributePresentation
} // namespace VRO
