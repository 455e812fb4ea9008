#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace VRO {

class DocumentAssetStore;

// The files a drawing names (pictures, PDF underlays). A drawing comes from
// a stranger, so a name is read only where it points at a regular file in
// the drawing's own folder or below it, within the size limit; anything else
// (absolute paths as given, "../" escapes, FIFOs, devices, folders) is noted
// and not opened. Each file is stored once however often it is named.
class DrawingFiles
{
public:
    static constexpr qint64 kMaxFileBytes = 512ll << 20;

    DrawingFiles(const QString &folder = QString()); // NOLINT: a folder is what callers have

    // The file `named` stands for, or empty. A name from another machine
    // (a Windows or network path) is looked for by its file name beside the
    // drawing.
    QString resolve(const QString &named) const;

    // The file name `named` ends in, whatever machine's separators it uses:
    // what the drawing calls the file, not what a link in the folder leads to.
    static QString fileNameOf(const QString &named);

    // The asset of the picture or PDF `named`, or empty (and noted).
    QString imageAsset(const QString &named, DocumentAssetStore *store) const;
    QString pdfAsset(const QString &named, const QString &path, DocumentAssetStore *store) const;

    // Files named but not read, each once, in the order first met.
    QStringList notRead() const { return m_notRead; }
    void noteNotRead(const QString &named) const;

private:
    QString m_folder; // canonical, empty when the drawing has none
    mutable QHash<QString, QString> m_assets; // resolved path -> asset id
    mutable QStringList m_notRead;
};

} // namespace VRO
