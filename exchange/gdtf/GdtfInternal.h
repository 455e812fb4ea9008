#pragma once

// Helpers shared by the GDTF library importer's source files.

#include "exchange/gdtf/GdtfImporter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

class QImage;
class QPainterPath;
class QPixmap;
class QTextStream;

namespace VRO {

class Asset;
class Document;
class DocumentAssetStore;
class DocumentObject;
class UserLibraryStore;

namespace gdtf_detail {

// Text attributes by name; nothing when the object has no text of that name.
void setText(DocumentObject *object, const char *name, const QString &value);
QString textOf(const DocumentObject *object, const char *name);

void applyFixtureBag(DocumentObject *object, const GdtfImporter::GdtfFixture &fixture, int modeIndex);
void setModeChoiceOptions(DocumentObject *object, const QList<QVariant> &options);
void setBag(DocumentObject *object, const QString &name, const QVariant &value);
Asset *buildSymbolAsset(Document *document, const GdtfImporter::GdtfFixture &fixture);
QHash<QString, QString> meshMapFromJson(const QString &text);
QSet<QString> deletedMeshesFromJson(const QString &text);

// The most attributes one start tag of the XML text carries, counted by a
// linear scan of the bytes (comments, CDATA, declarations and quoted values
// skipped); the scan ends as soon as a tag has more than `stopAbove`.
int mostAttributesInOneTag(QByteArrayView xml, int stopAbove);

bool placementDiagEnabled();
void logPlacementStage(const QString &item, const char *stage, qint64 nanoseconds, const QString &detail);
QString placementStageLine(const QString &item, const char *stage, qint64 nanoseconds, const QString &detail);

// Writes a command's report beside the library database as prefix +
// "yyyyMMdd-HHmmss" + ".txt" and says where, or warns on `err`.
void writeReportFile(const QString &databasePath, const QString &prefix, const QString &text, QTextStream &out,
                     QTextStream &err);

// PNG bytes of an image or pixmap; empty for a null one. Images may be
// encoded on any thread.
QByteArray pngBytes(const QImage &image);
QByteArray pngBytes(const QPixmap &pixmap);

// The 256 x 256 card of a fixture's plan projection; empty when nothing
// could be drawn.
QByteArray renderFixtureProjectionThumbnail(const GdtfImporter::GdtfFixture &fixture, int size);

} // namespace gdtf_detail
} // namespace VRO
