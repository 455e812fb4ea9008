#include "exchange/svg/SvgImporter.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/organisation/Asset.h"

namespace VRO {

SvgBuildResult SvgImporter::build(Document *document, const SvgParseResult &parsed, const QString &name, double scale,
                                  double strokeFactor, bool asInstance)
{
    Q_UNUSED(asInstance);
    SvgBuildResult result;
    if (!document || !parsed.success || parsed.shapes.isEmpty())
        return result;
    for (const SvgShape &shape : parsed.shapes) {
        auto *line = document->addObject<PolylineObject>();
        std::vector<glm::dvec3> points;
        points.reserve(size_t(shape.points.size()));
        for (const QPointF &p : shape.points)
            points.emplace_back(p.x() * scale, -p.y() * scale, 0.0);
        line->setPoints(points);
        line->setClosed(shape.closed);
        Appearance2D &ap = line->appearance();
        ap.strokeWidth.setValue(shape.strokeWidth * scale * strokeFactor);
        if (shape.stroke.isValid())
            ap.strokeColor.setValue(int(shape.stroke.rgba()));
        if (shape.closed && shape.fill.isValid()) {
            ap.fillColor.setValue(int(shape.fill.rgba()));
            ap.fillOpacity.setValue(shape.fill.alphaF());
        } else {
            ap.fillOpacity.setValue(0.0);
        }
        result.members << line;
    }
    auto *asset = document->addObject<Asset>();
    asset->setName(name.isEmpty() ? QStringLiteral("SVG Import") : name);
    for (DocumentObject *member : result.members)
        asset->childObjects().addLink(member);
    result.asset = asset;
    return result;
}

} // namespace VRO
