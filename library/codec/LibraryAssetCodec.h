#pragma once

#include <QJsonArray>
#include <QString>

namespace VRO {

class Asset;
class Document;
class DocumentObject;
class TitleBlockLayout;

// Assets and title block layouts to and from the library record: the compact
// JSON array text that the user library keeps as a row's geometry and that
// bundles carry. Stateless; GUI thread; changes to a document join the
// caller's open transaction.
namespace LibraryAssetCodec {

extern const QString k_assetEntry;  // "@asset"
extern const QString k_layoutEntry; // "@layout"
extern const QString k_partEntry;   // "@part"

// Records come from files and downloads: texts beyond these bounds decode
// as nothing.
inline constexpr qsizetype kMaxRecordBytes = 32 * 1024 * 1024;
inline constexpr int kMaxRecordDepth = 64;
inline constexpr int kMaxRecordElements = 20000;

// The text of a named string attribute (empty when there is none), and its
// setting where the object has one.
QString textAttribute(const DocumentObject *object, const QString &name);
void setTextAttribute(DocumentObject *object, const QString &name, const QString &value);

QString encodeAsset(const Asset *asset);
QString encodeLayout(Document *document, const TitleBlockLayout *layout);

// The record's elements; empty for a text that is not a JSON array or
// exceeds the bounds above.
QJsonArray parseRecord(const QString &record);
// The deepest nesting of arrays and objects in the text (strings skipped);
// stops counting once `limit` is passed and returns limit + 1.
int nestingDepth(const QByteArray &utf8, int limit);

// Applies every "@asset" element's settings in order.
void applyAssetSettings(Asset *asset, const QString &record);
// The same for a record already parsed.
void applyAssetSettings(Asset *asset, const QJsonArray &elements);
bool isDefinitionOnlyType(const QString &type);
// The asset or layout imported earlier from that library item, or null.
DocumentObject *findImported(Document *document, const QString &itemId);
// Builds a definition-only row into the document (or returns the one imported
// before); null when the record holds nothing for its type.
DocumentObject *importDefinition(Document *document, const QString &type, const QString &name,
                                 const QString &record, const QString &itemId, const QString &origin);

} // namespace LibraryAssetCodec

} // namespace VRO
