#pragma once

// Small helpers of the window suites.
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"

#include <QPointF>

// A 100 x 100 rectangle drawn at (x, y) as one undo step; the new object.
inline VRO::DocumentObject *addRect(VRO::Document *doc, double x, double y)
{
    VRO::Ops::drawRectangle(doc, QPointF(x, y), QPointF(x + 100, y + 100));
    return doc->objects().back().get();
}
