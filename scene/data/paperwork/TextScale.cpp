/*
 * Decides whether an object's text is measured in paper or design points, and converts text from
 * the design scale to the paper scale. isPaperText asks in turn the asset the object was placed
 * from, its group ancestors and the container that holds it; suPerPt and designToCanvasFactor turn
 * that answer into a factor. migrateLegacyPaperText uses the same test to pick the objects it
 * rescales, and marks the model space so that a second run does nothing.
 */
#include "scene/data/paperwork/TextScale.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <QRegularExpression>

#include <cmath>

namespace VRO::TextScale {

namespace {

// The object and 63 group ancestors at most; deeper chains only come from a
// group that contains itself.
constexpr int kAssetSearchDepth = 64;
constexpr int kMaxGroupDepth = 1024;

SceneObject *parentGroupOf(const SceneObject *object)
{
    return qobject_cast<SceneObject *>(object->parentGroupLink().linkedObject());
}

bool assetFlag(const Asset *asset, const char *name)
{
    // An attribute that is absent or not a boolean counts as false.
    const auto *flag = dynamic_cast<const AttributeBool *>(asset->attributeByName(QLatin1String(name)));
    return flag && flag->value();
}

// True or false when the first placed-from asset up the group chain decides,
// otherwise unset (-1).
int paperByAsset(const SceneObject *object)
{
    const SceneObject *current = object;
    for (int depth = 0; current && depth < kAssetSearchDepth; ++depth) {
        // The nearest linked asset settles the search: if it carries neither flag the result is
        // -1, and a flagged asset further up the chain is not looked at. isPaperText then goes on
        // to its other tests.
        if (const auto *asset = qobject_cast<const Asset *>(current->parentAssetLink().linkedObject()))
            return (assetFlag(asset, "IsTitleBlockPart") || assetFlag(asset, "IsDataTagStyle")) ? 1 : -1;
        current = parentGroupOf(current);
    }
    return -1;
}

bool underDataTagInstance(const SceneObject *object)
{
    const SceneObject *current = object;
    // The bound ends the walk when a group chain loops back on itself.
    for (int depth = 0; current && depth < kMaxGroupDepth; ++depth) {
        if (qobject_cast<const DataTagInstance *>(current))
            return true;
        current = parentGroupOf(current);
    }
    return false;
}

const QRegularExpression &pointSizePattern()
{
    // Matches sizes in points such as "font-size: 10.5pt" or "font-size:.5 pt"; sizes in other
    // units do not match and so stay unscaled.
    static const QRegularExpression pattern(QStringLiteral("font-size\\s*:\\s*([0-9]*\\.?[0-9]+)\\s*pt"));
    return pattern;
}

QString scaleRichTextPoints(const QString &richText, double factor)
{
    QString out;
    out.reserve(richText.size());
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = pointSizePattern().globalMatch(richText);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Text between matches is copied unchanged and each match is written anew: with factor 72,
        // "font-size: 0.5 pt" becomes "font-size:36pt".
        out += QStringView(richText).mid(last, match.capturedStart() - last);
        const double points = match.captured(1).toDouble() * factor;
        out += QStringLiteral("font-size:%1pt").arg(points, 0, 'g', 6);
        last = match.capturedEnd();
    }
    out += QStringView(richText).mid(last);
    return out;
}

void scaleFontSize(DocumentObject *object)
{
    auto *size = dynamic_cast<AttributeFloat *>(object->attributeByName(QStringLiteral("FontSize")));
    if (!size)
        return;
    const double old = size->value();
    // A size of 0.5 becomes 36. Zero or a negative size counts as unset and gets 864, which is 12
    // x 72.
    size->setValue(old > 0.0 ? old * 72.0 : 864.0);
}

} // namespace

int fontPixelSize(double units)
{
    constexpr double kLargest = 1 << 24;
    // Written as a negation because a comparison with NaN is false, so NaN takes this branch too.
    // Above it, 17.9 is cut to 17 and sizes from 16777216 up stay there.
    if (!(units >= 1.0))
        return 1;
    return units < kLargest ? int(units) : int(kLargest);
}

bool isPaperText(const DocumentObject *object)
{
    if (!object)
        return false;
    if (const auto *scene = qobject_cast<const SceneObject *>(object)) {
        if (paperByAsset(scene) == 1)
            return true;
        if (underDataTagInstance(scene))
            return true;
    }
    if (const Document *document = object->ownerDocument()) {
        // The id of the paper setup is tested, not the object behind it, so a space whose setup
        // does not resolve at the moment still counts as a sheet.
        const auto *space = qobject_cast<const GeneralSceneDescription *>(document->containerOf(object));
        if (space && !space->paperSetupLink().linkedId().isNull())
            return true;
    }
    return false;
}

double suPerPt(const DocumentObject *object)
{
    return isPaperText(object) ? kPaperSuPerPt : kDesignSuPerPt;
}

double suPerPtForContainer(const DocumentObject *container)
{
    const auto *space = qobject_cast<const GeneralSceneDescription *>(container);
    if (space && !space->paperSetupLink().linkedId().isNull())
        return kPaperSuPerPt;
    return kDesignSuPerPt;
}

double designToCanvasFactor(const DocumentObject *object)
{
    // This is kPaperSuPerPt / kDesignSuPerPt: (254 / 72) / 254 = 1/72.
    return isPaperText(object) ? 1.0 / 72.0 : 1.0;
}

void convertDesignTextToPaper(DocumentObject *object)
{
    if (auto *text = qobject_cast<TextObject *>(object)) {
        scaleFontSize(text);
        // Rich text carries sizes of its own beside the FontSize attribute, so both are scaled;
        // changing one alone would leave them disagreeing by a factor of 72.
        text->setRichText(scaleRichTextPoints(text->richText(), 72.0));
    } else if (qobject_cast<DimensionObject *>(object)) {
        scaleFontSize(object);
    }
}

void migrateLegacyPaperText(Document *document)
{
    if (!document)
        return;
    GeneralSceneDescription *model = nullptr;
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        // The model space is taken to be the first space without a paper setup. It holds the
        // marker, so without such a space nothing is converted.
        if (space && !space->paperSetupLink().linkedObject() && space->paperSetupLink().linkedId().isNull()) {
            model = space;
            break;
        }
    }
    if (!model || model->paperTextScale() > 0)
        return;
    // Paper text is known by its container, found through the link graph:
    // a document just read may still have that registration pending.
    document->registerLinkDependencies();
    // The previous state is kept and put back at the end, so a caller that had already suppressed
    // undo does not find it switched on again.
    const bool wasSuppressed = document->isUndoSuppressed();
    document->setUndoSuppressed(true);
    for (const auto &object : document->objects())
        if (isPaperText(object.get()))
            convertDesignTextToPaper(object.get());
    // Set while undo is still suppressed, so that undo cannot take back the marker and let the
    // next run scale the same text by 72 again.
    model->setPaperTextScale(1);
    document->setUndoSuppressed(wasSuppressed);
}

} // namespace VRO::TextScale
