#pragma once

// What the DXF export suites share: a document with one active space to fill
// with stroked, unfilled objects, a private temporary folder, and image bytes.

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"

#include "PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>

namespace vro_test {

class DxfExportFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VRO::registerDocumentTypes(); }

    void SetUp() override
    {
        doc.openTransaction("setup");
        space = doc.addObject<VRO::GeneralSceneDescription>();
        doc.setActiveContainer(space);
    }
    void TearDown() override { doc.commitTransaction(); }

    // A blue outline 2.5 scene units wide, open and without fill.
    template <class T> T *add(VRO::DocumentObject *type = nullptr)
    {
        auto *o = doc.addObject<T>(nullptr, type);
        o->appearance().strokeColor.setValue(int(0xFF0000FFu));
        o->appearance().strokeWidth.setValue(2.5);
        o->appearance().isClosed.setValue(false);
        o->appearance().fillOpacity.setValue(0.0);
        return o;
    }

    VRO::Document doc;
    VRO::GeneralSceneDescription *space = nullptr;
    QTemporaryDir dir;
    PrivateTempFolder tmp{dir};
};

// A red PNG of w x h pixels.
inline QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace vro_test
