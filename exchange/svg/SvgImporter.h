#pragma once

#include "exchange/svg/SvgParser.h"

#include <QList>
#include <QString>

namespace VRO {

class Asset;
class Document;
class DocumentObject;

struct SvgBuildResult
{
    Asset *asset = nullptr;
    QList<DocumentObject *> members;
};

// Builds parsed SVG shapes as 2D objects collected in a new symbol asset.
class SvgImporter
{
public:
    SvgImporter() = delete;

    // scale: scene units per SVG unit; SVG's y axis is turned to point up.
    // Only the asset is made; placing an instance of it (asInstance) is left
    // to the callers that ask for one.
    static SvgBuildResult build(Document *document, const SvgParseResult &parsed, const QString &name, double scale,
                                double strokeFactor, bool asInstance);
};

} // namespace VRO
