#pragma once

#include <QJsonObject>
#include <QString>

namespace VRO {

class Document;

namespace mcp {

// The inventory of a document for automation clients: name, counts by type,
// design layers, plan extent in millimetres (plan Y up) and units. The file
// path names the document when it has one, else the tab title does.
QJsonObject documentSummary(const Document &document, const QString &filePath, const QString &tabTitle);

} // namespace mcp
} // namespace VRO
