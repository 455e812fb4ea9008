/*
 * Gives the viewport tests a ready document and short ways to read attributes and build crop
 * paths. The constructor registers the types, then adds the viewport inside a committed
 * transaction.
 */
#pragma once

// A document holding one default viewport, and crop paths for its tests.
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"

#include <memory>

namespace VRO::test {

struct ViewportSheet
{
    ViewportSheet()
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        doc.commitTransaction();
    }
    // The name must be an existing attribute, as the result is dereferenced unchecked; a value
    // that is no number reads as 0.
    double number(const char *name) const
    {
        return viewport->attributeByName(QLatin1String(name))->toVariant().toDouble();
    }
    int revision() const { return int(number("CropRevision")); }
    QString shape() const { return viewport->cropShape(); }
    Document doc;
    // Owned by doc, so it must not outlive the sheet.
    Viewport *viewport = nullptr;
};

inline Viewport::CropPath cropPolyline(const QList<QPointF> &points, const QList<double> &bulges = {})
{
    Viewport::CropPath p;
    p.kind = 1;
    p.points = points;
    p.bulges = bulges;
    return p;
}

} // namespace VRO::test
