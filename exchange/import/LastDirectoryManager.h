#pragma once

#include <QHash>
#include <QString>

namespace VRO {

// Keys of the remembered folders, one per purpose.
namespace LastDirKey {
inline const QString kImportAny = QStringLiteral("ImportAny");
inline const QString kImportDwg = QStringLiteral("ImportDwg");
inline const QString kImportPdf = QStringLiteral("ImportPdf");
inline const QString kImportSvg = QStringLiteral("ImportSvg");
inline const QString kImportGdtf = QStringLiteral("ImportGdtf");
inline const QString kImportModel3d = QStringLiteral("ImportModel3d");
inline const QString kImportMvr = QStringLiteral("ImportMvr");
inline const QString kImportImage = QStringLiteral("ImportImage");
inline const QString kOpenProject = QStringLiteral("OpenProject");
inline const QString kSaveProject = QStringLiteral("SaveProject");
inline const QString kBatchConvertInput = QStringLiteral("BatchConvertInput");
inline const QString kBatchConvertOutput = QStringLiteral("BatchConvertOutput");
inline const QString kExportMvr = QStringLiteral("ExportMvr");
} // namespace LastDirKey

// The folder each file dialog purpose last used, kept across runs in
// "last_dirs.json" of the per-user configuration folder.
class LastDirectoryManager
{
public:
    static LastDirectoryManager &instance();
    static QString filePath();

    QString dir(const QString &key) const;
    // An empty folder is ignored; anything else is stored and saved at once.
    void setDir(const QString &key, const QString &folder);
    void load();
    void save() const;

    // A manager of its own over the current file (tests, never the instance).
    LastDirectoryManager();

private:
    QHash<QString, QString> dirs;
};

} // namespace VRO
