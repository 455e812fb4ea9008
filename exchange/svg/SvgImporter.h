#pragma once

#include "exchange/svg/SvgDocument.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace VRO {

class Actor;
class Asset;
class Document;
class DocumentObject;

// What one build made and what it could not carry over.
struct SvgBuildResult
{
    Asset *asset = nullptr;
    Actor *actor = nullptr;
    int objectCount = 0;
    int gradientFills = 0;
    int filtersApplied = 0;
    int clipsApplied = 0;
    int droppedOther = 0;
    int droppedFilters = 0;
    int droppedClips = 0;
    int droppedImages = 0;
    int flattenedFills = 0;
    bool textOutlined = false;
    QList<DocumentObject *> created; // the children, then the asset, then the actor
    QRectF bounds;                   // the children's world bounds in scene units, before the move
};

// Builds a parsed SVG drawing as native 2D objects: the children of one new
// symbol asset and, on request, one actor placing it where the shapes lie.
class SvgImporter
{
public:
    SvgImporter() = delete;

    // Every SVG coordinate is multiplied by unitScale and scale; SVG's y axis
    // is kept as it is. Opens no transaction and no bulk add: the caller's
    // record what is made. Shapes whose geometry is not finite are left out
    // and counted in droppedOther.
    static SvgBuildResult build(Document *doc, const SvgParseResult &parsed, const QString &name, double unitScale,
                                double scale, bool placeActor);
};

} // namespace VRO
