#pragma once

// What the import suites share: files written into a temporary folder and a
// saved document with its store, as the importers that store assets need.
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPointF>
#include <QTemporaryDir>

namespace VRO::test {

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

struct SavedDocument
{
    QTemporaryDir dir;
    DocumentStore store;
    Document document;
    ImportContext context;

    explicit SavedDocument(QPointF placement = {})
    {
        registerDocumentTypes();
        EXPECT_TRUE(store.create(dir.filePath("show.VRO"))) << store.lastError().toStdString();
        context.document = &document;
        context.assetStore = &store.assetStore();
        context.placement = placement;
    }
};

} // namespace VRO::test
