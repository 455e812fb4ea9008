/*
 * Runs an external worker that reads a drawing and prints JSON, then turns that JSON into document
 * objects. scan() collects the worker's output under a time and a size limit, readWorkerOutput()
 * checks and summarises it, and apply() builds the objects inside one transaction. apply() goes in
 * passes whose order matters: layers first, because they fill the maps by layer name that later
 * passes read, then blocks as assets, model entities and finally sheets. convertEntity() sends a
 * record to a converter by its type string. Some converters return null although they made
 * objects, so callers that need them all compare the document's object count before and after. The
 * y axis is negated on the way in, so rotations and bulges change sign with it.
 */
#include "exchange/dwg/DwgImporter.h"

#include "exchange/dwg/DrawingFiles.h"
#include "exchange/dwg/ImportedTextBox.h"

#include "exchange/dwg/WipeoutCompression.h"

#include "scene/data/rig/Actor.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LeaderObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/PdfObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentAssetStore.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPdfDocument>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace VRO {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
// The two limits below serve the scan() overload without explicit times.
constexpr int kStartTimeoutMs = 5000;
constexpr int kRunTimeoutMs = 120000;
// One mebibyte of the worker's stderr is kept for messages. What comes after that is still read
// from the process but dropped.
constexpr qint64 kMaxWorkerStderr = 1ll << 20;
// Scene coordinates beyond this (a hundred million kilometres) are no drawing
// but damage; such records are left out rather than placed at infinity.
constexpr double kMaxSceneCoordinate = 1e15;
// Blocks inserted into blocks multiply: a few hundred bytes can stand for
// more objects than any sheet holds. Expansion on sheets stops here.
constexpr size_t kMaxExpandedSheetObjects = 20000;

// One row of the unit table. A scene unit is a tenth of a millimetre, so an inch of 25.4 mm has
// the scale 254.
struct UnitRow
{
    // Compared with the "insunits" number the worker reports for the drawing.
    int code;
    const char *label;
    // Scene units per drawing unit, the factor that apply() expects as its scale.
    double scale;
};

// The codes have gaps, so rows are found by their code and not by their position. Code 0 and the
// codes 17 to 20 have no row and count as unknown. A new row needs its scale in tenths of a
// millimetre, for example 1 m = 1000 mm = 10000.
constexpr UnitRow kUnits[] = {
    {1, "Inches (in)", 254.0},
    {2, "Feet (ft)", 3048.0},
    {3, "Miles (mi)", 16093440.0},
    {4, "Millimeters (mm)", 10.0},
    {5, "Centimeters (cm)", 100.0},
    {6, "Meters (m)", 10000.0},
    {7, "Kilometers (km)", 10000000.0},
    {8, "Microinches (uin)", 0.000254},
    {9, "Mils (mil)", 0.254},
    {10, "Yards (yd)", 9144.0},
    {11, "Angstroms", 0.000001},
    {12, "Nanometers (nm)", 0.00001},
    {13, "Microns (um)", 0.01},
    {14, "Decimeters (dm)", 1000.0},
    {15, "Decameters (dam)", 100000.0},
    {16, "Hectometers (hm)", 1000000.0},
    {21, "US Survey Feet (ft)", 3048.006096},
};

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// for a code without a row.
const UnitRow *unitRow(int code)
{
    for (const UnitRow &row : kUnits)
        if (row.code == code)
            return &row;
    return nullptr;
}

// Reads a number without converting from other types: a missing key, a null and a string such as
// "12" all give the fallback. The converters can therefore read damaged records without checking
// each key first.
double number(const QJsonObject &object, QLatin1StringView key, double fallback = 0.0)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

// A JSON number that is a whole number in int range; the fallback otherwise.
int wholeNumber(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double v = value.toDouble();
    // The range is tested before the cast, because converting a double outside the int range is
    // undefined in C++. NaN differs from itself and so fails the first comparison. 3.0 gives 3,
    // while 3.5 and 3e10 give the fallback.
    if (v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0)
        return fallback;
    return int(v);
}

// Only a JSON boolean counts; the number 1 or the string "true" gives the fallback.
bool flag(const QJsonObject &object, QLatin1StringView key, bool fallback = false)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

// Gives an empty string for a missing key or a value that is not a string, so callers test with
// isEmpty() alone.
QString text(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

// Scales a drawing point and mirrors it in y, since y grows downwards in the scene. With a scale
// of 10 the point (2, 3) becomes (20, -30, 0). Whatever is computed in drawing coordinates has to
// pass through here once, and not a second time.
glm::dvec3 planPoint(double x, double y, double scale)
{
    return {x * scale, -y * scale, 0.0};
}

// A point given as [x, y] or [x, y, z]; missing or mistyped coordinates 0.
glm::dvec3 planPoint3(const QJsonValue &value, double scale)
{
    const QJsonArray xyz = value.toArray();
    const auto at = [&](int i) { return i < xyz.size() && xyz.at(i).isDouble() ? xyz.at(i).toDouble() : 0.0; };
    // Only y changes sign. The height z is scaled as it is, and callers that want flat points
    // clear it afterwards.
    return {at(0) * scale, -at(1) * scale, at(2) * scale};
}

// Finds the type for an entity's layer. An unknown layer gets the first type in the map's key
// order, and an empty map gives null. An entry may itself hold null, which apply() stores for a
// layer with a blank name, and that null is passed on.
ObjectType *typeForLayer(const QString &layer, const QMap<QString, ObjectType *> &typesByPath)
{
    const auto it = typesByPath.constFind(layer);
    if (it != typesByPath.constEnd())
        return it.value();
    return typesByPath.isEmpty() ? nullptr : typesByPath.first();
}

// The object type a layer name stands for, "A-WALL" being WALL below A, made
// where missing. Levels are found through the map of every type's path rather
// than the document's child lookup, which walks all objects and made an import
// of many layers quadratic. Levels made only on the way down are remembered
// in `madeAsLevel`, so a layer of that name still gives them its settings.
ObjectType *typeForLayerPath(const QString &name, Document *document, QMap<QString, ObjectType *> &typesByPath,
                             QSet<QString> &madeAsLevel)
{
    // Empty pieces are dropped and the others trimmed, so "A--WALL" and "A - WALL" both give the
    // levels A and WALL and end up at the same type.
    QStringList levels;
    for (const QString &piece : name.split(QLatin1Char('-'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            levels.append(trimmed);
    }
    // A name made only of dashes leaves no pieces, so the whole name becomes a single level. Only
    // a blank name gives null.
    if (levels.isEmpty()) {
        const QString whole = name.trimmed();
        if (whole.isEmpty())
            return nullptr;
        levels.append(whole);
    }
    ObjectType *current = nullptr;
    QString path;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QString &level = levels.at(i);
        // The path is put together again from the trimmed pieces, so it can differ from the layer
        // name the drawing uses. apply() enters the type under the raw name as well.
        path = path.isEmpty() ? level : path + QLatin1Char('-') + level;
        // A null entry counts as missing here, so a type is made for it rather than null being
        // taken as the parent of the next level.
        if (ObjectType *existing = typesByPath.value(path, nullptr)) {
            current = existing;
            continue;
        }
        auto *type = dynamic_cast<ObjectType *>(document->addObjectType(level));
        if (!type)
            return nullptr;
        // A new level starts with the colours of its parent and is linked below it. Since the loop
        // runs from the outermost level inwards, the parent already exists at this point.
        if (current) {
            type->setStrokeColour(current->strokeColour());
            type->setFillColour(current->fillColour());
            type->parentLink().setLink(current);
        }
        typesByPath.insert(path, type);
        // Only the levels passed on the way are noted, not the last one. For "A-WALL-FIRE" these
        // are "A" and "A-WALL", and only if they had to be made here.
        if (i + 1 < levels.size())
            madeAsLevel.insert(path);
        current = type;
    }
    // The type of the layer handled last becomes the active one, even if all of its levels existed
    // before. apply() does the same for levels it reuses without calling this function.
    document->setActiveObjectType(current);
    return current;
}

// Lineweight in whole hundredths of a millimetre to scene units.
bool lineweightWidth(const QJsonValue &lw, double *width)
{
    // On false the width is left untouched, and the callers then use the width of the layer or
    // 1.0. A value of 25 means 0.25 mm and gives 2.5 scene units.
    if (!lw.isDouble())
        return false;
    // Fractions are cut off before the test for zero, so 0.4 also ends up as a hairline. Zero
    // needs a width of its own, because a stroke width of 0.0 is used in this file for shapes
    // without a stroke.
    const double hundredths = std::trunc(lw.toDouble());
    *width = hundredths == 0.0 ? kHairlineStrokeWidth : hundredths / 10.0;
    return true;
}

// Points are stored around the centre of their bounding box.
glm::dvec3 centreLocalPoints(std::vector<glm::dvec3> &points)
{
    // Changes the points in place and returns the centre, which the caller has to set as the
    // object's location. (0, 0) and (10, 4) give the centre (5, 2) and the points (-5, -2) and (5,
    // 2). Callers must do this before they hand the points over, or the object would hold them
    // with the offset counted twice. Heights stay as they are, and an empty list gives the origin.
    if (points.empty())
        return {0.0, 0.0, 0.0};
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const glm::dvec3 &p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const glm::dvec3 centre((minX + maxX) / 2.0, (minY + maxY) / 2.0, 0.0);
    for (glm::dvec3 &p : points) {
        p.x -= centre.x;
        p.y -= centre.y;
    }
    return centre;
}

// Sets an attribute that is reached by its name. If the object has no attribute of that name, or
// one of another kind, nothing happens and nothing is reported, so a misspelt name goes unnoticed.
template <typename Kind, typename Value>
void setNamed(DocumentObject *object, const QString &name, const Value &value)
{
    if (auto *attribute = dynamic_cast<Kind *>(object->attributeByName(name)))
        attribute->setValue(value);
}

// A null asset means that the object stands in model space or on a sheet and not in a block; the
// link is then left alone.
void linkParent(SceneObject *object, Asset *parentAsset)
{
    if (parentAsset)
        object->parentAssetLink().setLink(parentAsset);
}

// The scene objects a conversion made, from the document's object count
// before it; with `topLevelOnly` only those outside any group (a dimension's
// or leader's parts follow their group).
std::vector<SceneObject *> sceneObjectsSince(const Document *document, size_t first, bool topLevelOnly)
{
    // Works by position in the document's object list. It finds the right objects only if nothing
    // is removed or reordered between taking the count and this call.
    std::vector<SceneObject *> found;
    const auto &objects = document->objects();
    for (size_t i = first; i < objects.size(); ++i)
        if (auto *object = dynamic_cast<SceneObject *>(objects[i].get()))
            if (!topLevelOnly || object->parentGroupLink().linkedId().isNull())
                found.push_back(object);
    return found;
}

// True when every number of the record stays finite and within the scene's
// range once scaled.
bool numbersInRange(const QJsonValue &value, double scale)
{
    if (value.isDouble()) {
        const double scaled = std::fabs(value.toDouble() * scale);
        // The raw value is tested as well as the scaled one, because a small unit can hide a huge
        // number: 1e20 with a scale of 0.000001 is only 1e14. The test does not know which numbers
        // are lengths, so angles, colours and widths have to pass it too.
        return std::isfinite(scaled) && scaled <= kMaxSceneCoordinate && std::fabs(value.toDouble()) <= kMaxSceneCoordinate;
    }
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            if (!numbersInRange(item, scale))
                return false;
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!numbersInRange(it.value(), scale))
                return false;
    }
    // Strings, booleans and null hold no number and pass.
    return true;
}

// Turns an alignment of 0, 1 or 2 into the share of the box that lies before the anchor point: 0,
// a half or all of it. Values outside that range are clamped, so the table is never read beyond
// its ends.
double anchorFactor(int value)
{
    static constexpr double kFactors[] = {0.0, 0.5, 1.0};
    return kFactors[std::clamp(value, 0, 2)];
}

// Builds a text object from a TEXT, MTEXT or DYNTEXT record. Content, size and font are set first,
// because the box is measured from the object afterwards. The measured box then gives the offset
// from the drawing's anchor point to the corner at which the object is placed.
SceneObject *convertText(const QJsonObject &record, const QString &type, const QString &layer, double s,
                         DesignLayer *designLayer, ObjectType *objectType, const QMap<QString, QColor> &layerColors,
                         Document *document, Asset *parentAsset)
{
    auto *object = document->addObject<TextObject>(designLayer, objectType);
    const QString html = htmlSizesInDrawingUnit(text(record, QLatin1StringView("html")), s);
    const double height = number(record, QLatin1StringView("height")) * s;
    const QString family = text(record, QLatin1StringView("fontFamily"));
    const double rotation = number(record, QLatin1StringView("rotationRad"));
    object->setLocation(planPoint(number(record, QLatin1StringView("x")), number(record, QLatin1StringView("y")), s));
    object->setRichText(html);
    // The font size is handed over in inches, and 254 scene units make one inch. A height of 2.5
    // mm is 25 units and gives about 0.098. Without a positive height the object keeps its default
    // size.
    if (height > 0.0)
        object->setFontSize(height / 254.0);
    if (!family.isEmpty())
        object->setFontFamily(family);

    // Dynamic text returns from this branch. It stays at its insertion point and is neither
    // measured nor moved for its alignment.
    if (type == QLatin1String("DYNTEXT")) {
        if (rotation != 0.0)
            object->setRotation({0.0, 0.0, -rotation});
        const QString tag = text(record, QLatin1StringView("tag"));
        const int flags = wholeNumber(record.value(QLatin1StringView("flags")), 0);
        object->setDynamic(true);
        setNamed<AttributeString>(object, QStringLiteral("DynamicTag"), tag);
        setNamed<AttributeString>(object, QStringLiteral("DynamicPrompt"), text(record, QLatin1StringView("prompt")));
        setNamed<AttributeString>(object, QStringLiteral("DynamicDefault"),
                                  text(record, QLatin1StringView("defaultValue")));
        setNamed<AttributeInt>(object, QStringLiteral("DynamicFlags"), flags);
        if (!tag.isEmpty())
            object->setLabel(tag);
        QColor colour = resolveColor(record.value(QLatin1StringView("color")), layer, layerColors);
        // With the lowest flag bit set the text colour becomes fully transparent. The object, its
        // tag and its flags are kept.
        if (flags & 1)
            colour.setAlpha(0);
        object->setTextColor(int(colour.rgba()));
        object->appearance().fillOpacity.setValue(0.0);
        object->appearance().strokeWidth.setValue(0.0);
        linkParent(object, parentAsset);
        return object;
    }

    const bool mtext = type == QLatin1String("MTEXT");
    if (mtext) {
        const double width = number(record, QLatin1StringView("width")) * s;
        if (width > 0.0)
            object->setWidth(width);
        const int attachment = wholeNumber(record.value(QLatin1StringView("attachment")), 1);
        // The attachment counts through a grid of three by three, row by row from the top left.
        // The first table gives the column and the second the row, so 6 becomes alignment 2 and
        // anchor 1, the right end of the middle row. Other numbers leave the object's defaults.
        if (attachment >= 1 && attachment <= 9) {
            static constexpr int kAlign[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
            static constexpr int kAnchor[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
            object->setAlignment(kAlign[attachment - 1]);
            object->setVerticalAnchor(kAnchor[attachment - 1]);
        }
        // Runs and blocks go along as JSON text in attributes. The length values of the blocks are
        // scaled on the way; the runs are stored as they came.
        const QString runs = readRunsMetadata(record);
        if (!runs.isEmpty())
            setNamed<AttributeString>(object, QStringLiteral("RunsMetadata"), runs);
        const QString blocks = readBlocksMetadata(record, s);
        if (!blocks.isEmpty())
            setNamed<AttributeString>(object, QStringLiteral("BlocksMetadata"), blocks);
    }
    // A single line of text stands on its baseline unless its alignment says otherwise, while
    // MTEXT is placed by its box.
    bool baseline = !mtext;
    if (!mtext && (record.contains(QLatin1StringView("halign")) || record.contains(QLatin1StringView("valign")))) {
        const int h = wholeNumber(record.value(QLatin1StringView("halign")), 0);
        const int v = wholeNumber(record.value(QLatin1StringView("valign")), 0);
        // In DXF the horizontal values 3 and 5 are the aligned and fit modes. They keep the
        // insertion point and the baseline that were set above. The other values are placed at the
        // second point, ax and ay.
        if (h != 3 && h != 5) {
            static constexpr int kHAlign[] = {0, 1, 2, 0, 1, 0};
            object->setLocation(
                planPoint(number(record, QLatin1StringView("ax")), number(record, QLatin1StringView("ay")), s));
            // The clamp keeps damaged values inside the table: 7 is read as 5 and -1 as 0, and
            // both give left alignment.
            object->setAlignment(kHAlign[std::clamp(h, 0, 5)]);
            // Anchor 0 is the top, 1 the middle and 2 the bottom. Horizontal mode 4 means the
            // middle in both directions and so wins over the vertical value. Only a vertical value
            // of 0 still means the baseline, which is handled by the ascent further down and not
            // by the anchor.
            object->setVerticalAnchor((h == 4 || v == 2) ? 1 : (v == 3 ? 0 : 2));
            baseline = v == 0 && h != 4;
        }
    }

    // Measured as the plan view lays the text out: a box measured with other
    // metrics is narrower than the laid-out line by a letter or two, and the
    // view then wraps the line inside a word and cuts off what falls below.
    const int lines = int(html.count(QLatin1String("</p>")) + html.count(QLatin1String("<br")));
    const ImportedTextBox box = measureImportedText(*object, html, object->width(), lines <= 1);
    // Height and width must be set before the offset is worked out, since the offset reads the
    // final width back from the object.
    object->setHeight(box.height);
    if (box.width > 0.0)
        object->setWidth(box.width);
    if (rotation != 0.0)
        object->setRotation({0.0, 0.0, -rotation});

    // The location is the top left corner of the box, whereas the drawing gives the anchor point.
    // A centred box 200 wide therefore moves by -100 in x before rotation.
    const double hf = anchorFactor(object->alignment());
    const double vf = anchorFactor(object->verticalAnchor());
    double dx = 0.0;
    if (hf != 0.0) {
        const double w = object->width() > 0.0 ? object->width() : box.widestLine;
        if (w > 0.0)
            dx = -w * hf;
    }
    // Up is negative y. Text on its baseline is raised by the ascent of its first line and other
    // text by its share of the box height: nothing for the top, half for the middle and all of it
    // for the bottom.
    const double dy = baseline ? -box.ascent : -box.height * vf;
    if (dx != 0.0 || dy != 0.0) {
        // The offset is turned with the text, or rotated text would drift from its anchor. The
        // sine takes the negated angle because the scene is mirrored. For a rotation of 90 degrees
        // and an offset of (0, -10), c is 0 and sn is -1, which gives (-10, 0): up from the
        // baseline now points left.
        const double c = std::cos(rotation);
        const double sn = std::sin(-rotation);
        object->setLocation(object->location() + glm::dvec3(c * dx - sn * dy, sn * dx + c * dy, 0.0));
    }
    // Colours written in the HTML win. The record's colour is set for the whole text only when the
    // HTML names none in this form.
    if (!html.contains(QLatin1String("color:rgb(")))
        object->setTextColor(int(resolveColor(record.value(QLatin1StringView("color")), layer, layerColors).rgba()));
    object->appearance().fillOpacity.setValue(0.0);
    object->appearance().strokeWidth.setValue(0.0);
    linkParent(object, parentAsset);
    return object;
}

// A full turn becomes an ellipse object, and a partial one is approximated by an open polyline.
SceneObject *convertEllipse(const QJsonObject &record, double s, DesignLayer *designLayer, ObjectType *objectType,
                            Document *document)
{
    const double cx = number(record, QLatin1StringView("cx"));
    const double cy = number(record, QLatin1StringView("cy"));
    const double ax = number(record, QLatin1StringView("smAxisX"));
    const double ay = number(record, QLatin1StringView("smAxisY"));
    const double semiMajor = number(record, QLatin1StringView("semiMajor"));
    const double ratio = number(record, QLatin1StringView("axisRatio"));
    const double start = number(record, QLatin1StringView("startAngleRad"), 0.0);
    double end = number(record, QLatin1StringView("endAngleRad"), kTwoPi);
    // Makes the sweep run forwards across zero: a start of 270 degrees and an end of 90 degrees
    // gives an end of 450 and a sweep of 180. Equal angles mean a full turn.
    if (end <= start)
        end += kTwoPi;
    const double sweep = end - start;
    // The small tolerance lets a full turn that lost a little in rounding still count as closed.
    // An ellipse without size also goes this way, so that no polyline of coinciding points is
    // built.
    if (sweep >= kTwoPi - 0.000001 || semiMajor * s <= 1e-12) {
        auto *ellipse = document->addObject<EllipseObject>(designLayer, objectType);
        ellipse->setLocation(planPoint(cx, cy, s));
        ellipse->setSemiMajor(semiMajor * s);
        ellipse->setSemiMinor(ratio * semiMajor * s);
        // The direction of the major axis is mirrored in y like the points. Without a usable size
        // no rotation is set.
        if (semiMajor * s > 1e-12)
            ellipse->setRotation({0.0, 0.0, std::atan2(-ay, ax)});
        ellipse->appearance().fillOpacity.setValue(0.0);
        return ellipse;
    }
    // The axis vector only gives the direction, while the length comes from semiMajor. A zero
    // vector falls back to the x axis and avoids a division by zero.
    const double a = std::hypot(ax, ay);
    const double ux = a > 0.0 ? ax / a : 1.0;
    // A full turn would have 64 segments, so half a turn gets 32. From a quarter turn downwards
    // the minimum of 16 applies.
    const double uy = a > 0.0 ? ay / a : 0.0;
    // Only a damaged record has a negative sweep here; it still gets the minimum.
    const int n = int(std::max(16.0, std::ceil(sweep / kTwoPi * 64.0)));
    std::vector<glm::dvec3> points;
    points.reserve(size_t(n) + 1);
    // Runs up to and including n, so n segments have n + 1 points and both ends of the arc are hit
    // exactly.
    for (int i = 0; i <= n; ++i) {
        const double t = start + i * sweep / n;
        // The angle t is the parameter of the ellipse, not the direction as seen from its centre.
        // The minor axis is the major one turned by 90 degrees, (-uy, ux), times the ratio. All of
        // this happens in drawing coordinates, and planPoint() mirrors the result once.
        const double px = cx + semiMajor * std::cos(t) * ux - ratio * semiMajor * std::sin(t) * uy;
        const double py = cy + semiMajor * std::cos(t) * uy + ratio * semiMajor * std::sin(t) * ux;
        points.push_back(planPoint(px, py, s));
    }
    auto *polyline = document->addObject<PolylineObject>(designLayer, objectType);
    polyline->setLocation(centreLocalPoints(points));
    polyline->setPoints(points);
    polyline->setClosed(false);
    polyline->appearance().fillOpacity.setValue(0.0);
    return polyline;
}

// Makes the plain shapes. Colour and width of the stroke are left to convertEntity(), which
// applies them to whatever comes back. For an unknown type nothing is added to the document and
// the result is null.
SceneObject2D *convertGeometry(const QJsonObject &record, const QString &type, double s, DesignLayer *designLayer,
                               ObjectType *objectType, Document *document)
{
    if (type == QLatin1String("LINE")) {
        const glm::dvec3 start =
            planPoint(number(record, QLatin1StringView("startX")), number(record, QLatin1StringView("startY")), s);
        const glm::dvec3 end =
            planPoint(number(record, QLatin1StringView("endX")), number(record, QLatin1StringView("endY")), s);
        // The location is the middle of the line, and both ends are stored relative to it. (0, 0)
        // to (100, 0) becomes a location of (50, 0) with the ends (-50, 0) and (50, 0).
        const glm::dvec3 middle = (start + end) / 2.0;
        auto *line = document->addObject<LineObject>(designLayer, objectType);
        line->setLocation(middle);
        line->setStartPoint(start - middle);
        line->setEndPoint(end - middle);
        return line;
    }
    if (type == QLatin1String("POINT")) {
        auto *point = document->addObject<PointObject>(designLayer, objectType);
        point->setLocation(planPoint(number(record, QLatin1StringView("x")), number(record, QLatin1StringView("y")), s));
        return point;
    }
    if (type == QLatin1String("RAY") || type == QLatin1String("XLINE")) {
        const double dx = number(record, QLatin1StringView("dx"));
        const double dy = number(record, QLatin1StringView("dy"));
        const double len = std::hypot(dx, dy);
        auto *line = document->addObject<ConstructionLineObject>(designLayer, objectType);
        line->setLocation(planPoint(number(record, QLatin1StringView("x")), number(record, QLatin1StringView("y")), s));
        // The direction is brought to length 1 and mirrored in y. A direction without length
        // becomes the x axis, since dividing by it would give no valid numbers.
        line->setDirection(len > 1e-12 ? glm::dvec3(dx / len, -dy / len, 0.0) : glm::dvec3(1.0, 0.0, 0.0));
        // An XLINE runs on both ways, a RAY only from its base point.
        line->setInfinite(type == QLatin1String("XLINE"));
        return line;
    }
    if (type == QLatin1String("CIRCLE")) {
        auto *circle = document->addObject<CircleObject>(designLayer, objectType);
        circle->setLocation(
            planPoint(number(record, QLatin1StringView("cx")), number(record, QLatin1StringView("cy")), s));
        circle->setRadius(number(record, QLatin1StringView("radius")) * s);
        circle->appearance().fillOpacity.setValue(0.0);
        return circle;
    }
    if (type == QLatin1String("ARC")) {
        // The remainder keeps the sign of its input, so negative angles are lifted by one turn:
        // -90 degrees becomes 270.
        const auto normalised = [](double angle) {
            double a = std::fmod(angle, kTwoPi);
            return a < 0.0 ? a + kTwoPi : a;
        };
        const double start = normalised(number(record, QLatin1StringView("startAngleRad")));
        double end = normalised(number(record, QLatin1StringView("endAngleRad")));
        // The end has to lie beyond the start. 350 and 10 degrees become 350 and 370, an arc of 20
        // degrees, and equal angles give a full circle.
        if (end <= start)
            end += kTwoPi;
        auto *arc = document->addObject<ArcObject>(designLayer, objectType);
        arc->setLocation(planPoint(number(record, QLatin1StringView("cx")), number(record, QLatin1StringView("cy")), s));
        arc->setRadius(number(record, QLatin1StringView("radius")) * s);
        arc->setStartAngle(start);
        arc->setEndAngle(end);
        arc->appearance().isClosed.setValue(false);
        arc->appearance().fillOpacity.setValue(0.0);
        return arc;
    }
    // The cast is unchecked. It holds as long as convertEllipse() makes nothing but objects
    // derived from SceneObject2D.
    if (type == QLatin1String("ELLIPSE"))
        return static_cast<SceneObject2D *>(convertEllipse(record, s, designLayer, objectType, document));
    if (type == QLatin1String("LWPOLYLINE") || type == QLatin1String("POLYLINE_2D")
        || type == QLatin1String("POLYLINE_3D")) {
        std::vector<glm::dvec3> points;
        const QJsonArray vertices = record.value(QLatin1StringView("points")).toArray();
        points.reserve(size_t(vertices.size()));
        for (const QJsonValue &vertex : vertices)
            points.push_back(planPoint3(vertex, s));
        auto *polyline = document->addObject<PolylineObject>(designLayer, objectType);
        // The order of these two calls matters: the first one also moves the points to their
        // centre, and the second one stores the moved points.
        polyline->setLocation(centreLocalPoints(points));
        polyline->setPoints(points);
        const QJsonArray bulges = record.value(QLatin1StringView("bulges")).toArray();
        if (!bulges.isEmpty()) {
            // Mirroring in y turns the side to which a segment bows, so the sign of each bulge
            // flips: a half circle with bulge 1 becomes -1. A value that is no number counts as 0,
            // a straight segment, so the list keeps its place beside the points.
            std::vector<double> negated;
            negated.reserve(size_t(bulges.size()));
            for (const QJsonValue &bulge : bulges)
                negated.push_back(-bulge.toDouble(0.0));
            polyline->setBulges(negated);
        }
        polyline->setClosed(flag(record, QLatin1StringView("closed")));
        polyline->appearance().fillOpacity.setValue(0.0);
        return polyline;
    }
    if (type == QLatin1String("SPLINE")) {
        std::vector<glm::dvec3> points;
        for (const QJsonValue &fit : record.value(QLatin1StringView("fit_pts")).toArray()) {
            glm::dvec3 p = planPoint3(fit, s);
            // Fit points are flattened, as a spline is drawn in the plane.
            p.z = 0.0;
            points.push_back(p);
        }
        auto *spline = document->addObject<SplineObject>(designLayer, objectType);
        spline->setLocation(centreLocalPoints(points));
        spline->setFitPoints(points);
        spline->setClosed(flag(record, QLatin1StringView("closed")));
        // A tangent is scaled and mirrored like a point, so that it still fits the converted fit
        // points. It is set only if the record has one; otherwise the spline is left without a
        // given tangent.
        const auto tangent = [&](QLatin1StringView key) {
            glm::dvec3 t = planPoint3(record.value(key), s);
            t.z = 0.0;
            return t;
        };
        if (record.contains(QLatin1StringView("beg_tan")))
            spline->setBeginTangent(tangent(QLatin1StringView("beg_tan")));
        if (record.contains(QLatin1StringView("end_tan")))
            spline->setEndTangent(tangent(QLatin1StringView("end_tan")));
        return spline;
    }
    return nullptr;
}

// Points given as [x, y] elements.
std::vector<glm::dvec3> planPoints(const QJsonArray &items, double scale)
{
    std::vector<glm::dvec3> points;
    points.reserve(size_t(items.size()));
    for (const QJsonValue &item : items) {
        glm::dvec3 p = planPoint3(item, scale);
        p.z = 0.0;
        points.push_back(p);
    }
    return points;
}

// A stroke-less filled polyline: solids and wipeouts.
PolylineObject *filledPolyline(std::vector<glm::dvec3> points, const QColor &fill, double opacity,
                               DesignLayer *designLayer, ObjectType *objectType, Document *document)
{
    // The points are taken by value because centring changes them. The stroke width is 0, and
    // convertEntity() does not apply the entity's stroke to areas, so it stays that way.
    auto *polyline = document->addObject<PolylineObject>(designLayer, objectType);
    polyline->setLocation(centreLocalPoints(points));
    polyline->setPoints(points);
    polyline->setClosed(true);
    polyline->appearance().fillColor.setValue(int(fill.rgb()));
    polyline->appearance().fillOpacity.setValue(opacity);
    polyline->appearance().strokeColor.setValue(0);
    polyline->appearance().strokeWidth.setValue(0.0);
    return polyline;
}

// Places one page of a PDF file. The object is added only after the file, the page, the stored
// asset and the size have all proved usable, so a failure leaves no half-built object in the
// document.
SceneObject *convertUnderlay(const QJsonObject &record, double s, DesignLayer *designLayer, ObjectType *objectType,
                            Document *document, DocumentAssetStore *assetStore, const DrawingFiles &files)
{
    const QString named = text(record, QLatin1StringView("path"));
    if (!assetStore || named.isEmpty())
        return nullptr;
    // The record counts pages from 1 and the PDF reader from 0. Zero, negative and missing page
    // numbers all lead to the first page.
    const int pageIndex = std::max(0, wholeNumber(record.value(QLatin1StringView("page")), 1) - 1);
    // A file outside the drawing's folder is not opened: to the user that is
    // a PDF that could not be read, named as the drawing names it.
    const QString path = files.resolve(named);
    QPdfDocument pdf(nullptr);
    // The path is tested first, so an unresolved name never reaches the PDF reader. A page beyond
    // the end is treated like an unreadable file, and the noted name later becomes a warning in
    // apply().
    if (path.isEmpty() || pdf.load(path) != QPdfDocument::Error::None || pageIndex >= pdf.pageCount()) {
        qWarning().noquote() << "[DwgImporter] PDFUNDERLAY could not read PDF, skipped:" << named;
        files.noteNotRead(named);
        return nullptr;
    }
    const QSizeF page = pdf.pagePointSize(pageIndex);
    pdf.close();
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // sizes.
    if (!(page.width() > 0.0) || !(page.height() > 0.0))
        return nullptr;
    const QString id = files.pdfAsset(named, path, assetStore);
    if (id.isEmpty())
        return nullptr;
    // Page sizes are in points, 72 to the inch, and an inch has 254 scene units. A width of 720
    // points with a factor of 1 becomes 2540 units, or 254 mm.
    const double w = number(record, QLatin1StringView("sx"), 1.0) * page.width() * 254.0 / 72.0;
    const double h = number(record, QLatin1StringView("sy"), 1.0) * page.height() * 254.0 / 72.0;
    if (!(w >= 1e-9) || !(h >= 1e-9))
        return nullptr;
    const double angle = number(record, QLatin1StringView("angle"));
    const double c = std::cos(angle);
    const double sn = std::sin(angle);
    auto *underlay = document->addObject<PdfObject>(designLayer, objectType);
    // The record gives the lower left corner, the object wants its centre. Half of the turned
    // diagonal is added, with y mirrored: at angle 0 a page of 2000 by 1000 has its centre 1000 to
    // the right of the corner and 500 above it, which is -500 in y.
    underlay->setLocation({number(record, QLatin1StringView("ix")) * s + (c * w - sn * h) / 2.0,
                           -number(record, QLatin1StringView("iy")) * s - (sn * w + c * h) / 2.0, 0.0});
    // As w is positive, this is the negated angle brought into the range from -180 to 180 degrees.
    underlay->setRotation({0.0, 0.0, std::atan2(-sn * w, c * w)});
    underlay->setWidth(w);
    underlay->setHeight(h);
    underlay->setPageNumber(pageIndex + 1);
    underlay->setPdfSourceFile(DrawingFiles::fileNameOf(named));
    underlay->setSourceAssetId(id);
    return underlay;
}

// Converts the filled kinds: hatches, solids, wipeouts and images. Null means that the record had
// no usable outline or size, and then nothing was added to the document.
SceneObject2D *convertArea(const QJsonObject &record, const QString &type, const QString &layer, double s,
                           DesignLayer *designLayer, ObjectType *objectType, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerOpacities, Document *document,
                           DocumentAssetStore *assetStore, const DrawingFiles &files)
{
    const QJsonValue colourValue = record.value(QLatin1StringView("color"));
    if (type == QLatin1String("HATCH")) {
        std::vector<glm::dvec3> points;
        std::vector<double> loopSizes;
        for (const QJsonValue &item : record.value(QLatin1StringView("loops")).toArray()) {
            const QJsonArray loop = item.toArray();
            // A loop is a flat list x, y, x, y. Fewer than six numbers are fewer than three points
            // and enclose no area. An odd number at the end is ignored, so seven numbers give
            // three points.
            if (loop.size() <= 5)
                continue;
            const qsizetype k = loop.size() / 2;
            for (qsizetype i = 0; i < k; ++i)
                points.push_back(planPoint(loop.at(2 * i).toDouble(0.0), loop.at(2 * i + 1).toDouble(0.0), s));
            // All loops share one list of points, and the sizes tell where each one ends. Loops of
            // 4 and 3 points give 7 points and the sizes 4 and 3. Skipped loops must add to
            // neither list, or the loops after them would be cut at the wrong places.
            loopSizes.push_back(double(k));
        }
        if (loopSizes.empty())
            return nullptr;
        double opacity = resolveOpacity(colourValue, layer, layerOpacities);
        // A pattern hatch is shown as a plain fill of half the opacity, not as lines. Without the
        // key the hatch counts as solid.
        if (!flag(record, QLatin1StringView("solid"), true))
            opacity *= 0.5;
        auto *hatch = document->addObject<HatchObject>(designLayer, objectType);
        hatch->setLocation(centreLocalPoints(points));
        hatch->setPoints(points);
        hatch->setLoopSizes(loopSizes);
        hatch->appearance().isClosed.setValue(true);
        hatch->appearance().fillColor.setValue(int(resolveColor(colourValue, layer, layerColors).rgb()));
        hatch->appearance().fillOpacity.setValue(opacity);
        hatch->appearance().strokeColor.setValue(0);
        hatch->appearance().strokeWidth.setValue(0.0);
        return hatch;
    }
    if (type == QLatin1String("SOLID")) {
        const QJsonArray corners = record.value(QLatin1StringView("pts")).toArray();
        if (corners.size() < 3)
            return nullptr;
        return filledPolyline(planPoints(corners, s), resolveColor(colourValue, layer, layerColors),
                              resolveOpacity(colourValue, layer, layerOpacities), designLayer, objectType, document);
    }
    if (type == QLatin1String("WIPEOUT")) {
        const QJsonArray vertices = record.value(QLatin1StringView("verts")).toArray();
        if (vertices.isEmpty())
            return nullptr;
        // The cover is filled with the inverse of the resolved colour. Black, which is also what
        // an unknown layer resolves to, gives white.
        const QColor c = resolveColor(colourValue, layer, layerColors);
        return filledPolyline(planPoints(vertices, s), QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()),
                              resolveOpacity(colourValue, layer, layerOpacities), designLayer, objectType, document);
    }
    if (type == QLatin1String("IMAGE")) {
        const double sw = number(record, QLatin1StringView("sw"));
        const double sh = number(record, QLatin1StringView("sh"));
        // u and v are the edges of the placed image: the step vector times the size in that
        // direction, scaled and mirrored in y.
        const glm::dvec2 u(number(record, QLatin1StringView("ux")) * s * sw, -number(record, QLatin1StringView("uy")) * s * sw);
        const glm::dvec2 v(number(record, QLatin1StringView("vx")) * s * sh, -number(record, QLatin1StringView("vy")) * s * sh);
        const double w = std::hypot(u.x, u.y);
        const double h = std::hypot(v.x, v.y);
        if (!(w >= 1e-9) || !(h >= 1e-9))
            return nullptr;
        const QString path = text(record, QLatin1StringView("path"));
        const QString id = path.isEmpty() ? QString() : files.imageAsset(path, assetStore);
        auto *rectangle = document->addObject<RectangleObject>(designLayer, objectType);
        // The corner plus half of both edges is the centre. The rotation follows u alone, while v
        // gives the height and its part of the centre.
        rectangle->setLocation({number(record, QLatin1StringView("px0")) * s + (u.x + v.x) / 2.0,
                                -number(record, QLatin1StringView("py0")) * s + (u.y + v.y) / 2.0, 0.0});
        rectangle->setRotation({0.0, 0.0, std::atan2(u.y, u.x)});
        rectangle->setCorner1({-w / 2.0, -h / 2.0, 0.0});
        rectangle->setCorner2({w / 2.0, h / 2.0, 0.0});
        rectangle->appearance().isClosed.setValue(true);
        // With a stored picture the rectangle is filled with it and has no stroke. Without one the
        // frame is still drawn in the entity's colour, so its place in the drawing remains
        // visible.
        if (!id.isEmpty()) {
            rectangle->appearance().fillType.setValue(int(Appearance2D::Texture));
            rectangle->appearance().fillTextureId.setValue(id);
            rectangle->appearance().fillTextureFit.setValue(0);
            rectangle->appearance().fillOpacity.setValue(1.0);
            rectangle->appearance().strokeColor.setValue(0);
            rectangle->appearance().strokeWidth.setValue(0.0);
        } else {
            qWarning().noquote() << "[DwgImporter] IMAGE file not found, placed as outline:" << path;
            rectangle->appearance().fillOpacity.setValue(0.0);
            rectangle->appearance().strokeColor.setValue(int(resolveColor(colourValue, layer, layerColors).rgb()));
            rectangle->appearance().strokeWidth.setValue(1.0);
        }
        return rectangle;
    }
    return nullptr;
}

// Leaders arrive as plain parts: lines, an arrowhead and a text, grouped in
// model space and on sheets, separate members inside a block.
SceneObject *convertLeader(const QJsonObject &record, const QString &type, const QString &layer, double s,
                           DesignLayer *designLayer, ObjectType *objectType, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerWidths, Document *document, Asset *parentAsset)
{
    // Both kinds of leader are first brought into the same form, a list of lines. A LEADER has a
    // single line of points, a MULTILEADER several flat lists of coordinates. Too short lines are
    // left out here, so from the next step on each line has at least two points.
    std::vector<std::vector<glm::dvec3>> lines;
    if (type == QLatin1String("LEADER")) {
        std::vector<glm::dvec3> points = planPoints(record.value(QLatin1StringView("points")).toArray(), s);
        if (points.size() < 2)
            return nullptr;
        lines.push_back(std::move(points));
    } else {
        for (const QJsonValue &item : record.value(QLatin1StringView("lines")).toArray()) {
            const QJsonArray flat = item.toArray();
            if (flat.size() <= 3)
                continue;
            std::vector<glm::dvec3> points;
            for (qsizetype i = 0; i < flat.size() / 2; ++i)
                points.push_back(planPoint(flat.at(2 * i).toDouble(0.0), flat.at(2 * i + 1).toDouble(0.0), s));
            lines.push_back(std::move(points));
        }
        if (lines.empty())
            return nullptr;
    }
    const QColor colour = resolveColor(record.value(QLatin1StringView("color")), layer, layerColors);
    double width = 0.0;
    // The record's own lineweight comes first, then the width of the layer, then 1.0.
    if (!lineweightWidth(record.value(QLatin1StringView("lw")), &width))
        width = layerWidths.value(layer, 1.0);
    const auto addLeaderPolyline = [&](std::vector<glm::dvec3> points, bool closed) {
        auto *polyline = document->addObject<PolylineObject>(designLayer, objectType);
        polyline->setLocation(centreLocalPoints(points));
        polyline->setPoints(points);
        polyline->setClosed(closed);
        polyline->appearance().strokeColor.setValue(int(colour.rgba()));
        polyline->appearance().strokeWidth.setValue(width);
        // Only the arrowhead is closed, so being closed also decides on the fill.
        if (closed) {
            polyline->appearance().fillColor.setValue(int(colour.rgb()));
            polyline->appearance().fillOpacity.setValue(1.0);
        }
        linkParent(polyline, parentAsset);
        return polyline;
    };
    std::vector<SceneObject *> parts;
    // The tip lies at the first point of the first line, and the second point gives its direction.
    // Reading both without a check relies on the minimum length ensured above.
    const glm::dvec3 p0 = lines.front()[0];
    const glm::dvec3 p1 = lines.front()[1];
    for (const std::vector<glm::dvec3> &line : lines)
        parts.push_back(addLeaderPolyline(line, false));
    const double dx = p1.x - p0.x;
    const double dy = p1.y - p0.y;
    const double len = std::hypot(dx, dy);
    if (len > 1e-9) {
        // Without a given size the arrowhead takes half of the first segment, but at most 180
        // units, which is 18 mm. A first segment of 100 units gives 50.
        double size = number(record, QLatin1StringView("arrowSize")) * s;
        if (size <= 0.0)
            size = std::min(len * 0.5, 180.0);
        const double ux = dx / len;
        const double uy = dy / len;
        const double baseX = p0.x + ux * size;
        const double baseY = p0.y + uy * size;
        // Half of the base width. An arrowhead 100 long is therefore 36 wide at its base, with the
        // two corners on either side of the line. A segment without length has no direction and
        // gets no arrowhead.
        const double half = size * 0.18;
        parts.push_back(addLeaderPolyline(
            {p0, {baseX - uy * half, baseY + ux * half, 0.0}, {baseX + uy * half, baseY - ux * half, 0.0}}, true));
    }
    const QJsonObject label = record.value(QLatin1StringView("text")).toObject();
    if (!label.isEmpty()) {
        auto *text = document->addObject<TextObject>(designLayer, objectType);
        const QString html = htmlSizesInDrawingUnit(label.value(QLatin1StringView("html")).toString(), s);
        const double height = number(label, QLatin1StringView("height")) * s;
        const double rotation = number(label, QLatin1StringView("rotationRad"));
        text->setLocation(planPoint(number(label, QLatin1StringView("x")), number(label, QLatin1StringView("y")), s));
        text->setRichText(html);
        if (height > 0.0)
            text->setFontSize(height / 254.0);
        if (rotation != 0.0)
            text->setRotation({0.0, 0.0, -rotation});
        if (!html.contains(QLatin1String("color:rgb(")))
            text->setTextColor(int(colour.rgba()));
        text->appearance().fillOpacity.setValue(0.0);
        text->appearance().strokeWidth.setValue(0.0);
        linkParent(text, parentAsset);
        parts.push_back(text);
    }
    // Inside a block the parts stay separate. Only the first is returned, and apply() finds the
    // others through the object count.
    if (parentAsset)
        return parts.front();
    auto *group = document->addObject<LeaderObject>(designLayer, objectType);
    for (SceneObject *part : parts)
        group->addChild(part);
    // The group is not returned. In apply() this also keeps leaders out of the shapes that are
    // compared with wipeouts, and on sheets the group is found through the object count.
    return nullptr;
}

// Carries over only what the record names; missing keys leave the defaults, or the colours that
// convertDimension() has set before. Lengths are multiplied by the scale, while the plain factor
// dimLFac and the number of decimals are not.
void applyDimStyle(DimensionObject *dimension, const QJsonObject &record, double s, const QString &layer,
                   const QMap<QString, QColor> &layerColors)
{
    const auto has = [&](const char *key) { return record.contains(QLatin1StringView(key)); };
    const auto value = [&](const char *key) { return record.value(QLatin1StringView(key)); };
    if (has("textHeight") && value("textHeight").toDouble(0.0) * s > 0.0)
        dimension->setFontSize(value("textHeight").toDouble(0.0) * s / 254.0);
    if (has("arrowSize") && value("arrowSize").toDouble(0.0) * s > 0.0)
        dimension->setArrowSize(value("arrowSize").toDouble(0.0) * s);
    if (const QString family = value("fontFamily").toString(); !family.isEmpty())
        setNamed<AttributeString>(dimension, QStringLiteral("FontFamily"), family);
    if (has("textColorRgb"))
        setNamed<AttributeInt>(dimension, QStringLiteral("TextColor"),
                               int(resolveColor(value("textColorRgb"), layer, layerColors).rgba()));
    if (has("lineColorRgb"))
        dimension->setStrokeColor(int(resolveColor(value("lineColorRgb"), layer, layerColors).rgba()));
    if (has("dimLUnit")) {
        const int unit = wholeNumber(value("dimLUnit"), 0);
        if (unit == 3 || unit == 4)
            dimension->setUnit(5);
    }
    if (has("dimDec"))
        dimension->setPrecision(wholeNumber(value("dimDec"), 0));
    if (has("dimLFac"))
        dimension->setMeasurementScale(value("dimLFac").toDouble(0.0));
    if (has("dimRnd") && value("dimRnd").toDouble(0.0) * s > 0.0)
        dimension->setRounding(value("dimRnd").toDouble(0.0) * s);
    // Bit 8 stands for dropping trailing zeros, and the other bits are ignored here: 12 contains
    // it, 4 does not.
    if (has("dimZin"))
        dimension->setSuppressTrailingZeros((wholeNumber(value("dimZin"), 0) & 8) != 0);
    const QString post = value("dimPost").toString();
    if (!post.isEmpty()) {
        // The mark "<>" stands for the measured value. "ca. <> mm" gives the prefix "ca. " and the
        // suffix " mm"; a text without the mark is a suffix as a whole.
        const qsizetype at = post.indexOf(QLatin1String("<>"));
        if (at < 0) {
            dimension->setTextSuffix(post);
        } else {
            const QString prefix = post.left(at);
            const QString suffix = post.mid(at + 2);
            if (!prefix.isEmpty())
                dimension->setTextPrefix(prefix);
            if (!suffix.isEmpty())
                dimension->setTextSuffix(suffix);
        }
    }
}

// Measured from where the freshly built label sits, so that its middle lands
// on the drawing's text point; a point at the origin counts as not given.
void applyDimTextPlacement(DimensionObject *dimension, const QJsonObject &record, double s)
{
    if (!record.contains(QLatin1StringView("textMidX")))
        return;
    const double tx = number(record, QLatin1StringView("textMidX"));
    const double ty = number(record, QLatin1StringView("textMidY"));
    if (tx == 0.0 && ty == 0.0)
        return;
    const QPointF handle = dimension->textHandleWorld();
    // The offset is the target minus the current position of the label, so the label has to exist
    // already. The children are then built anew to show the label at its new place.
    dimension->setTextOffset({tx * s - handle.x(), -ty * s - handle.y(), 0.0});
    dimension->regenerateChildren();
}

// Builds the dimension object and then lets it make its own lines and texts. It returns null, so
// callers find the dimension and its parts through the object count.
SceneObject *convertDimension(const QJsonObject &record, const QString &type, const QString &layer, double s,
                              DesignLayer *designLayer, ObjectType *objectType,
                              const QMap<QString, QColor> &layerColors, Document *document)
{
    const auto point = [&](const char *x, const char *y) {
        return planPoint(number(record, QLatin1StringView(x)), number(record, QLatin1StringView(y)), s);
    };
    DimensionObject *dimension = nullptr;
    if (type == QLatin1String("DIMENSION_RADIUS")) {
        auto *radius = document->addObject<DimensionRadiusObject>(designLayer, objectType);
        const glm::dvec3 centre = point("defX", "defY");
        radius->setLocation(centre);
        // The arc point is stored relative to the centre, which is the object's location.
        radius->setArcPoint(point("arcX", "arcY") - centre);
        radius->setLeaderLength(number(record, QLatin1StringView("leaderLen")) * s);
        dimension = radius;
    } else {
        // Anything that is neither a radius nor an aligned dimension is built as a linear one;
        // convertEntity() passes only these three types.
        DimensionLinearObject *linear = type == QLatin1String("DIMENSION_ALIGNED")
                                            ? document->addObject<DimensionAlignedObject>(designLayer, objectType)
                                            : document->addObject<DimensionLinearObject>(designLayer, objectType);
        const glm::dvec3 p1 = point("x1", "y1");
        const glm::dvec3 p2 = point("x2", "y2");
        const glm::dvec3 middle = (p1 + p2) / 2.0;
        linear->setLocation(middle);
        // The measured points and the position of the dimension line are relative to the middle
        // between the two points.
        linear->setPoint1(p1 - middle);
        linear->setPoint2(p2 - middle);
        linear->setLinePoint(point("defX", "defY") - middle);
        if (type == QLatin1String("DIMENSION_LINEAR"))
            linear->setDimLineAngle(-number(record, QLatin1StringView("dimRotationRad")));
        dimension = linear;
    }
    const int colour = int(resolveColor(record.value(QLatin1StringView("color")), layer, layerColors).rgba());
    // The entity's colour goes to lines and text first. applyDimStyle() runs later and may replace
    // either of them, so the order must stay.
    dimension->setStrokeColor(colour);
    setNamed<AttributeInt>(dimension, QStringLiteral("TextColor"), colour);
    const QString override = dimensionOverrideText(text(record, QLatin1StringView("userText")));
    if (!override.isEmpty())
        dimension->setOverrideText(override);
    applyDimStyle(dimension, record, s, layer, layerColors);
    // The children are built after the style is complete, because they are made from it, and
    // before the text is placed, because the placement measures the label that is built here.
    dimension->buildChildren(document);
    applyDimTextPlacement(dimension, record, s);
    return nullptr;
}

// Two scales are at work here: s for what lies on the paper, such as position and size of the
// frame, and designScale for what lies in the model, such as the view's target and height. Mixing
// them up would show the wrong part of the model.
Viewport *convertViewport(const QJsonObject &record, double designScale, double s,
                          const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                          const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities,
                          Document *document, int number_, int *twisted)
{
    const auto num = [&](const char *key, double fallback = 0.0) {
        return number(record, QLatin1StringView(key), fallback);
    };
    const double cx = num("cx");
    const double cy = num("cy");
    const double w = num("width") * s;
    const double h = num("height") * s;
    if (!(w > 0.0) || !(h > 0.0))
        return nullptr;
    auto *viewport = document->addObject<Viewport>();
    viewport->setLabel(QStringLiteral("Viewport %1").arg(number_));
    setNamed<AttributeBool>(viewport, QStringLiteral("ShowLabel"), false);
    viewport->setLocation(planPoint(cx, cy, s));
    viewport->setWidth(w);
    viewport->setHeight(h);
    applyStrokeAppearance(viewport, record, layerColors, layerWidths, layerOpacities);
    const double viewSize = num("viewSize");
    // Model height shown divided by the height on paper. A view of 5000 mm with a design scale of
    // 10 is 50000 units; on a frame of 1000 units this gives 50, a scale of 1:50.
    viewport->setSourceScale(viewSize > 0.0 ? viewSize * designScale / h : 1.0);
    // Large frames get a lower resolution. Up to a longer side of 4095 units it is 254; a side of
    // 8410 units gives 123.
    setNamed<AttributeFloat>(viewport, QStringLiteral("DPI"), std::min(254.0, std::floor(1040130.0 / std::max(w, h))));

    // The twist is only counted, so that importLayouts() can warn about it once for all sheets.
    if (std::fabs(num("twist")) > 1e-6 && twisted)
        ++*twisted;
    glm::dvec3 direction(num("dirX"), num("dirY"), num("dirZ", 1.0));
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A view direction without length, or one that is NaN, is replaced by the view from straight
    // above, since dividing by it would spoil the numbers that follow.
    if (!(length >= 1e-12)) {
        direction = {0.0, 0.0, 1.0};
        length = 1.0;
    }
    const glm::dvec3 d = direction / length;
    const double targetX = num("targetX");
    const double targetY = num("targetY");
    const double targetZ = num("targetZ");
    const double viewX = num("viewCtrX");
    const double viewY = num("viewCtrY");
    // A direction that points straight up within a tiny tolerance is a plan view. Here the view
    // centre simply adds to the target, and the sum is mirrored in y.
    if (d.z > 0.999999999) {
        viewport->setSourceKind(QStringLiteral("2d"));
        viewport->setSourceCenter({(targetX + viewX) * designScale, -(targetY + viewY) * designScale, 0.0});
    } else {
        viewport->setSourceKind(QStringLiteral("3d"));
        // The arcsine needs an argument from -1 to 1. The lower end is held by the clamp, the
        // upper one by the branch above.
        const double pitch = std::asin(std::max(-1.0, d.z));
        // A view from the front has the direction (0, -1, 0) and gives a yaw of 0; one from the
        // right, (1, 0, 0), gives 90 degrees.
        const double yaw = std::atan2(d.x, -d.y);
        // Clamped before the cast, because a double outside the int range must not be converted.
        // The lowest bit marks a perspective view.
        const bool perspective = (int(std::trunc(std::clamp(num("status"), -2147483648.0, 2147483647.0))) & 1) != 0;
        setNamed<AttributeString>(viewport, QStringLiteral("Projection"),
                                  perspective ? QStringLiteral("perspective") : QStringLiteral("orthographic"));
        setNamed<AttributeFloat>(viewport, QStringLiteral("CameraYaw"), yaw * 180.0 / kPi);
        setNamed<AttributeFloat>(viewport, QStringLiteral("CameraPitch"), -pitch * 180.0 / kPi);
        // The view centre is measured in the plane of the view. It is carried along the camera's
        // right and up vectors, written for the mirrored y axis. From the front these are (1, 0,
        // 0) and (0, 0, 1), so a view centre of (3, 2) moves the target by 3 in x and 2 in z.
        const glm::dvec3 offset = viewX * glm::dvec3(std::cos(yaw), -std::sin(yaw), 0.0)
                                  + viewY * glm::dvec3(std::sin(yaw) * std::sin(-pitch), std::cos(yaw) * std::sin(-pitch),
                                                       std::cos(pitch));
        setNamed<AttributeVector>(viewport, QStringLiteral("CameraTarget"),
                                  designScale * glm::dvec3(targetX + offset.x, -targetY + offset.y, targetZ + offset.z));
        // A perspective view keeps its real distance. In a parallel view the distance follows from
        // the visible height instead. Neither falls below 1, so the camera never sits on its
        // target.
        setNamed<AttributeFloat>(viewport, QStringLiteral("CameraDistance"),
                                 perspective ? std::max(1.0, length * designScale)
                                             : std::max(1.0, designScale * viewSize / 0.828));
        setNamed<AttributeInt>(viewport, QStringLiteral("CameraRevision"), 1);
    }

    // The keys are the ids of the types hidden in this viewport, each with the value 0. Frozen
    // layers without a type are passed over.
    QJsonObject hidden;
    for (const QJsonValue &name : record.value(QLatin1StringView("frozenLayers")).toArray())
        if (ObjectType *type = typesByPath.value(name.toString(), nullptr))
            hidden.insert(type->id().toString(), 0);
    if (!hidden.isEmpty())
        viewport->setObjectTypeVisibility(QString::fromUtf8(QJsonDocument(hidden).toJson(QJsonDocument::Compact)));

    const QJsonObject clip = record.value(QLatin1StringView("clip")).toObject();
    const QString clipType = text(clip, QLatin1StringView("type"));
    Viewport::CropPath path;
    path.kind = 1;
    if (clipType == QLatin1String("LWPOLYLINE") || clipType == QLatin1String("POLYLINE_2D")) {
        const QJsonArray bulges = clip.value(QLatin1StringView("bulges")).toArray();
        const QJsonArray points = clip.value(QLatin1StringView("points")).toArray();
        for (qsizetype j = 0; j < points.size(); ++j) {
            const QJsonArray xy = points.at(j).toArray();
            // The points of the clip are relative to the centre of the viewport, because the
            // location is set separately. A clip has its own list of bulges, and points beyond its
            // end get 0, a straight edge.
            path.points.append(QPointF((xy.at(0).toDouble(0.0) - cx) * s, -(xy.at(1).toDouble(0.0) - cy) * s));
            path.bulges.append(-(j < bulges.size() ? bulges.at(j).toDouble(0.0) : 0.0));
        }
    } else if (clipType == QLatin1String("CIRCLE")) {
        const double ccx = number(clip, QLatin1StringView("cx"));
        const double ccy = number(clip, QLatin1StringView("cy"));
        const double r = number(clip, QLatin1StringView("radius"));
        // A circle is written as two opposite points joined by two half circles, a bulge of 1
        // being half a turn. With a radius of 5 the points lie 5 to the right and 5 to the left of
        // the circle's centre.
        path.points = {QPointF((ccx + r - cx) * s, -(ccy - cy) * s), QPointF((ccx - r - cx) * s, -(ccy - cy) * s)};
        path.bulges = {-1.0, -1.0};
    }
    // Without a usable clip no crop path is set and the plain frame remains.
    if (path.points.size() >= 2)
        viewport->setCropPath(path, nullptr);
    return viewport;
}

// Paper-space layouts become sheets, each with its paper setup.
void importLayouts(const QJsonArray &layouts, const QJsonArray &blocks, double designScale, DesignLayer *designLayer,
                   const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                   const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities,
                   Document *document, DocumentAssetStore *assetStore, const DrawingFiles &files,
                   QStringList &warnings, int *skippedOutOfRange)
{
    if (layouts.isEmpty())
        return;
    QList<QJsonObject> sorted;
    for (const QJsonValue &value : layouts)
        sorted.append(value.toObject());
    // Layouts without a tab order sort behind those with an ordinary one. The sort is stable, so
    // layouts of equal order stay as they came from the worker.
    const auto tabOrder = [](const QJsonObject &layout) {
        return wholeNumber(layout.value(QLatin1StringView("tabOrder")), 1048576);
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QJsonObject &a, const QJsonObject &b) { return tabOrder(a) < tabOrder(b); });
    // On sheets a block is copied out into groups each time it is inserted, instead of being
    // linked as an asset. This table finds the block's record by name.
    QMap<QString, QJsonObject> blockTable;
    for (const QJsonValue &value : blocks)
        blockTable.insert(text(value.toObject(), QLatin1StringView("name")), value.toObject());
    // Labels already in use by papers of the document. If "Plan" is taken the next sheet becomes
    // "Plan (2)", then "Plan (3)"; names given during this import are added as well.
    std::set<QString> taken;
    for (PaperProperties *paper : PaperProperties::all(document))
        taken.insert(paper->label());

    int twisted = 0;
    int switchedOff = 0;
    int viewportTotal = 0;
    int layoutNumber = 0;
    // The budget is counted from here across all sheets together, and it includes papers, sheets
    // and viewports as well as entities.
    const size_t budgetStart = document->objects().size();
    bool overBudget = false;
    for (const QJsonObject &layout : sorted) {
        ++layoutNumber;
        const auto num = [&](const char *key, double fallback = 0.0) {
            return number(layout, QLatin1StringView(key), fallback);
        };
        const double paperW = num("paperW");
        const double paperH = num("paperH");
        const bool hasPaper = paperW > 0.0 && paperH > 0.0;
        // Millimetres of paper per layout unit. Unit 0 means inches, anything else millimetres. A
        // plot scale of 1 to 2 halves the value, so a layout unit then covers 0.5 mm of paper.
        double mmPerUnit = wholeNumber(layout.value(QLatin1StringView("paperUnit")), 1) == 0 ? 25.4 : 1.0;
        if (num("scaleNum") > 0.0 && num("scaleDen") > 0.0)
            mmPerUnit *= num("scaleNum") / num("scaleDen");
        // Without a paper size no plot scale makes sense, so layout units are taken to be as large
        // as model units. Ten scene units per millimetre turn the value into s.
        if (!hasPaper)
            mmPerUnit = designScale / 10.0;
        const double s = 10.0 * mmPerUnit;
        // The rotation counts quarter turns. Clearing bit 2 leaves 1 for both 1 and 3, the two
        // cases in which width and height of the paper change places.
        const bool quarterTurn = (wholeNumber(layout.value(QLatin1StringView("rotation")), 0) & ~2) == 1;
        const double sheetW = quarterTurn ? paperH : paperW;
        const double sheetH = quarterTurn ? paperW : paperH;

        const double limW = num("limMaxX") - num("limMinX");
        const double limH = num("limMaxY") - num("limMinY");
        double minX = 0.0, minY = 0.0, width = 0.0, height = 0.0;
        if (hasPaper) {
            // The layout's limits are taken as the sheet's edges only if they fit the paper within
            // 2 percent or 1 mm, whichever is more. For a side of 420 mm that allows a difference
            // of 8.4 mm.
            const bool limitsMatch = limW > 0.0 && limH > 0.0
                                     && std::fabs(limW * mmPerUnit - sheetW) <= std::max(0.02 * sheetW, 1.0)
                                     && std::fabs(limH * mmPerUnit - sheetH) <= std::max(0.02 * sheetH, 1.0);
            if (limitsMatch) {
                minX = num("limMinX");
                minY = num("limMinY");
                width = limW;
                height = limH;
            } else {
                // The margins belong to the unturned paper. After a quarter turn its bottom margin
                // lies on the left and its right margin at the bottom.
                const double left = quarterTurn ? num("marginB") : num("marginL");
                const double bottom = quarterTurn ? num("marginR") : num("marginB");
                // The layout's origin lies inside the margins, so the corner of the paper is to
                // the left of and below it. With a margin of 5 mm, no plot offset and 1 mm per
                // unit, minX is -5.
                minX = -(num("plotOriginX") + left) / mmPerUnit;
                minY = -(num("plotOriginY") + bottom) / mmPerUnit;
                width = sheetW / mmPerUnit;
                height = sheetH / mmPerUnit;
            }
        } else {
            const double dx = num("extMaxX") - num("extMinX");
            const double dy = num("extMaxY") - num("extMinY");
            // Without paper the sheet is put around the content, with 5 percent of the longer side
            // as a border. Extents that are empty, reversed or 1e20 and wider are not used, and
            // the limits come next.
            if (dx > 0.0 && dy > 0.0 && dx < 1e20) {
                const double m = 0.05 * std::max(dx, dy);
                minX = num("extMinX") - m;
                minY = num("extMinY") - m;
                width = dx + 2.0 * m;
                height = dy + 2.0 * m;
            } else if (limW > 0.0 && limH > 0.0) {
                minX = num("limMinX");
                minY = num("limMinY");
                width = limW;
                height = limH;
            } else {
                // The last resort is a sheet of 420 by 297 mm, divided by s because width and
                // height are kept in layout units up to this point.
                width = 4200.0 / s;
                height = 2970.0 / s;
            }
        }

        QString base = text(layout, QLatin1StringView("name")).trimmed();
        if (base.isEmpty())
            base = QStringLiteral("Layout %1").arg(layoutNumber);
        QString name = base;
        for (int k = 2; taken.count(name); ++k)
            name = QStringLiteral("%1 (%2)").arg(base).arg(k);
        taken.insert(name);

        // Cleared so that the new paper and sheet are not created while the previous sheet is
        // still the active container.
        document->setActiveContainer(nullptr);
        auto ownedPaper = std::make_unique<PaperProperties>();
        // The plain pointer is taken before the ownership passes to the document, as the unique
        // pointer is empty after the move.
        PaperProperties *paper = ownedPaper.get();
        paper->setOwnerDocument(document);
        document->addObject(std::move(ownedPaper));
        paper->setLabel(name);
        const double wMm = width * s / 10.0;
        const double hMm = height * s / 10.0;
        // Size 8 is the custom size and stays if nothing matches. Each of the sizes 0 to 7 is
        // compared upright and turned, with less than 1 mm of difference on both sides. A sheet of
        // 420 by 297 mm matches a size of 297 by 420 with orientation 1.
        int size = 8;
        int orientation = 0;
        for (int candidate = 0; candidate <= 7; ++candidate) {
            double w = 0.0, h = 0.0;
            PaperProperties::sizeDimensionsMm(candidate, w, h);
            if (std::fabs(wMm - w) < 1.0 && std::fabs(hMm - h) < 1.0) {
                size = candidate;
                break;
            }
            if (std::fabs(wMm - h) < 1.0 && std::fabs(hMm - w) < 1.0) {
                size = candidate;
                orientation = 1;
                break;
            }
        }
        paper->setPaperSize(size);
        paper->setOrientation(orientation);
        if (size == 8)
            paper->setCustomSize(wMm, hMm);
        if (hasPaper) {
            // The order is left, top, right, bottom. For turned paper the margins move round by
            // one place, matching the corner worked out above.
            if (quarterTurn)
                paper->setMargins(num("marginB"), num("marginL"), num("marginT"), num("marginR"));
            else
                paper->setMargins(num("marginL"), num("marginT"), num("marginR"), num("marginB"));
        }

        auto ownedSheet = std::make_unique<GeneralSceneDescription>();
        GeneralSceneDescription *sheet = ownedSheet.get();
        sheet->setOwnerDocument(document);
        document->addObject(std::move(ownedSheet));
        sheet->setLabel(name);
        sheet->paperSetupLink().setLink(paper);
        // From here on new objects are created in this sheet. The steps below ask the sheet about
        // its members, so this has to happen before the first entity is converted.
        document->setActiveContainer(sheet);

        // Blocks being expanded, outermost first: a block that inserts itself,
        // directly or through others, would otherwise multiply with every level.
        QStringList expanding;
        // Kept in a std::function because it calls itself for inserts within blocks. It refers to
        // variables of this loop round and must not be stored beyond it.
        std::function<SceneGroup *(const QJsonObject &, int)> expandPaperInsert =
            [&](const QJsonObject &insert, int depth) -> SceneGroup * {
            const QString blockName = text(insert, QLatin1StringView("blockName"));
            const auto block = blockTable.constFind(blockName);
            // The list of open blocks stops cycles, and the depth stops long chains of different
            // blocks. An unknown block name gives nothing as well.
            if (block == blockTable.constEnd() || depth > 16 || expanding.contains(blockName))
                return nullptr;
            expanding.append(blockName);
            const QColor byBlock = resolveColor(insert.value(QLatin1StringView("color")),
                                                text(insert, QLatin1StringView("layer")), layerColors);
            // The insert's colour in the form of a colour record, so that it can take the place of
            // the code "K" in the members.
            QJsonObject byBlockRecord;
            byBlockRecord.insert(QStringLiteral("r"), byBlock.red());
            byBlockRecord.insert(QStringLiteral("g"), byBlock.green());
            byBlockRecord.insert(QStringLiteral("b"), byBlock.blue());
            const double baseX = number(*block, QLatin1StringView("baseX"));
            const double baseY = number(*block, QLatin1StringView("baseY"));
            // Moves the members so that the block's base point lies at the origin of the group. A
            // base of (10, 5) with s = 10 gives (-100, 50). The group then carries the insertion
            // point, rotation and scale.
            const glm::dvec3 offset(-baseX * s, baseY * s, 0.0);
            // The paper scale may be far larger than the model's, at which
            // the block was checked: its members are checked again here.
            const bool baseInRange = numbersInRange(QJsonValue(baseX), s) && numbersInRange(QJsonValue(baseY), s);
            std::vector<SceneObject *> members;
            for (const QJsonValue &value : block->value(QLatin1StringView("entities")).toArray()) {
                // When the budget is used up, the members made so far still become a group. Outer
                // levels reach the same test before their next member and stop too.
                if (document->objects().size() - budgetStart >= kMaxExpandedSheetObjects) {
                    overBudget = true;
                    break;
                }
                if (!baseInRange || !numbersInRange(value, s)) {
                    ++*skippedOutOfRange;
                    continue;
                }
                QJsonObject copy = value.toObject();
                // Changed in a copy, so the block's own record stays as it is for other inserts. A
                // nested insert is treated in the same way, which passes the colour down through
                // several levels.
                if (copy.value(QLatin1StringView("color")).toString() == QLatin1String("K"))
                    copy.insert(QStringLiteral("color"), byBlockRecord);
                const size_t first = document->objects().size();
                if (text(copy, QLatin1StringView("type")) == QLatin1String("INSERT"))
                    expandPaperInsert(copy, depth + 1);
                else
                    convertEntity(copy, s, designLayer, typesByPath, layerColors, layerWidths, layerOpacities,
                                  document, nullptr, assetStore, files);
                // Takes the finished result of a nested insert as one object, its group, whose
                // members are already linked to it. Without that link they would turn up here as
                // well and be moved twice.
                for (SceneObject *object : sceneObjectsSince(document, first, true)) {
                    object->setLocation(object->location() + offset);
                    members.push_back(object);
                }
            }
            expanding.removeLast();
            // An empty block leaves no group behind.
            if (members.empty())
                return nullptr;
            auto *group = document->addObject<SceneGroup>(designLayer, nullptr);
            group->setLabel(blockName);
            group->setLocation(planPoint(number(insert, QLatin1StringView("x")), number(insert, QLatin1StringView("y")), s));
            group->setRotation({0.0, 0.0, -number(insert, QLatin1StringView("rotationRad"))});
            group->setScale({number(insert, QLatin1StringView("scaleX"), 1.0),
                             number(insert, QLatin1StringView("scaleY"), 1.0),
                             number(insert, QLatin1StringView("scaleZ"), 1.0)});
            // Both directions are linked. The parent link is what sceneObjectsSince() tests, the
            // child list is what the group itself holds.
            for (SceneObject *member : members) {
                member->parentGroupLink().setLink(group);
                group->childrenLink().addLink(member);
            }
            return group;
        };

        const size_t first = document->objects().size();
        int viewports = 0;
        for (const QJsonValue &value : layout.value(QLatin1StringView("entities")).toArray()) {
            const QJsonObject entity = value.toObject();
            const QString type = text(entity, QLatin1StringView("type"));
            // Tested at both scales, because a viewport uses the paper scale for its frame and the
            // design scale for its view. A number can be fine in one and too large in the other.
            if (!numbersInRange(entity, s) || !numbersInRange(entity, designScale)) {
                ++*skippedOutOfRange;
                continue;
            }
            if (type == QLatin1String("VIEWPORT")) {
                if (convertViewport(entity, designScale, s, typesByPath, layerColors, layerWidths, layerOpacities,
                                    document, viewports + 1, &twisted)) {
                    ++viewports;
                    const double status = std::clamp(number(entity, QLatin1StringView("status")), -2147483648.0,
                                                     2147483647.0);
                    // This status bit marks a viewport that was switched off. It is shown all the
                    // same and only counted for the warning.
                    if (int(std::trunc(status)) & 0x20000)
                        ++switchedOff;
                }
            } else if (type == QLatin1String("INSERT")) {
                expandPaperInsert(entity, 0);
            } else {
                convertEntity(entity, s, designLayer, typesByPath, layerColors, layerWidths, layerOpacities, document,
                              nullptr, assetStore, files);
            }
        }
        viewportTotal += viewports;
        // Every text first, then the dimensions: a dimension regenerated in the
        // same walk hands its paper size to a label that is converted again
        // after it.
        std::vector<DimensionObject *> dimensions;
        for (size_t i = first; i < document->objects().size(); ++i) {
            DocumentObject *object = document->objects()[i].get();
            if (!sheet->containsMember(object))
                continue;
            TextScale::convertDesignTextToPaper(object);
            if (auto *dimension = dynamic_cast<DimensionObject *>(object))
                dimensions.push_back(dimension);
        }
        for (DimensionObject *dimension : dimensions)
            dimension->regenerateChildren();
        // Moves the paper's top left corner to the origin. With minX and minY at -5, a height of
        // 297 and s = 10 the shift is (50, 2920). It comes last, since the entities are still in
        // layout coordinates until then, and only objects outside groups are moved because the
        // others follow their group.
        const glm::dvec3 shift(-minX * s, (minY + height) * s, 0.0);
        for (SceneObject *object : sceneObjectsSince(document, first, true))
            if (sheet->containsMember(object))
                object->setLocation(object->location() + shift);
    }
    qDebug() << "[DwgImporter] Layouts:" << layoutNumber << "sheets," << viewportTotal << "viewports";
    if (twisted >= 1)
        warnings.append(QStringLiteral("%1 viewport(s) use a twisted view; imported without the twist.").arg(twisted));
    if (switchedOff >= 1)
        warnings.append(QStringLiteral("%1 viewport(s) were switched off in the DWG; imported showing their content.")
                            .arg(switchedOff));
    if (overBudget)
        warnings.append(QStringLiteral("The blocks on the sheets expand to more than %1 objects; the rest was left out.")
                            .arg(kMaxExpandedSheetObjects));
}

// Adds the importer's times to the JSON file that readWorkerOutput() wrote in debug mode. The file
// is read in full and closed before it is opened again and emptied; times already in it are kept.
// If it cannot be opened, the import goes on without it.
void writeDebugTimings(const QString &path, const QJsonObject &importer)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject timings = root.value(QLatin1StringView("timings")).toObject();
    timings.insert(QStringLiteral("importer"), importer);
    root.insert(QStringLiteral("timings"), timings);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    out.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace

// --- colour, opacity and stroke

QColor resolveColor(const QJsonValue &value, const QString &layer, const QMap<QString, QColor> &layerColors,
                    bool *byBlock)
{
    // The flag is written on each call, so callers need not reset it. It becomes true only for the
    // code "K", the colour of the enclosing block.
    if (byBlock)
        *byBlock = false;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const int a = wholeNumber(object.value(QLatin1StringView("a")), 255);
        const int r = wholeNumber(object.value(QLatin1StringView("r")), 0);
        const int g = wholeNumber(object.value(QLatin1StringView("g")), 0);
        const int b = wholeNumber(object.value(QLatin1StringView("b")), 0);
        const auto inRange = [](int v) { return v >= 0 && v <= 255; };
        if (inRange(a) && inRange(r) && inRange(g) && inRange(b))
            return QColor(r, g, b, a);
        // An invalid colour marks a record with a component outside 0 to 255.
        return QColor();
    }
    const QString code = value.toString();
    if (code == QLatin1String("K")) {
        if (byBlock)
            *byBlock = true;
        return QColor(0, 0, 0);
    }
    if (code == QLatin1String("W"))
        return QColor(0, 0, 0);
    // Anything else, such as a missing colour, means the colour of the layer, or black if the
    // layer is unknown.
    return layerColors.value(layer, QColor(0, 0, 0));
}

double resolveOpacity(const QJsonValue &value, const QString &layer, const QMap<QString, double> &layerOpacities)
{
    // An alpha in the record wins over the layer: 128 gives about 0.5. The value is not limited
    // here, so a user that needs 0 to 1 clamps it, as applyStrokeAppearance() does.
    if (value.isObject() && value.toObject().contains(QLatin1StringView("a")))
        return wholeNumber(value.toObject().value(QLatin1StringView("a")), 255) / 255.0;
    return layerOpacities.value(layer, 1.0);
}

void applyStrokeAppearance(SceneObject2D *object, const QJsonObject &entity, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities)
{
    const QString layer = text(entity, QLatin1StringView("layer"));
    const QJsonValue colourValue = entity.value(QLatin1StringView("color"));
    bool byBlock = false;
    QColor colour = resolveColor(colourValue, layer, layerColors, &byBlock);
    // A colour taken from the block is only marked as inherited. The stroke colour is left unset
    // then, because the black that came back is just a placeholder.
    object->appearance().strokeInherited.setValue(byBlock);
    if (!byBlock) {
        // The opacity of a stroke is carried in the alpha of its colour. It is clamped first
        // because a damaged alpha could lie beyond 255.
        colour.setAlpha(int(std::lround(std::clamp(resolveOpacity(colourValue, layer, layerOpacities), 0.0, 1.0) * 255.0)));
        object->appearance().strokeColor.setValue(int(colour.rgba()));
    }
    double width = 0.0;
    if (!lineweightWidth(entity.value(QLatin1StringView("lw")), &width))
        width = layerWidths.value(layer, 1.0);
    object->appearance().strokeWidth.setValue(width);
}

// --- inserts

Actor *convertInsert(const QJsonObject &entity, double scale, DesignLayer *designLayer,
                     const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                     const QMap<QString, Asset *> &assetsByName, Document *document)
{
    // In model space and inside blocks an insert becomes an actor that refers to the asset, so the
    // block's content exists once, however often it is inserted.
    const QString layer = text(entity, QLatin1StringView("layer"));
    auto *actor = document->addObject<Actor>(designLayer, typeForLayer(layer, typesByPath));
    actor->setLocation(planPoint(number(entity, QLatin1StringView("x")), number(entity, QLatin1StringView("y")), scale));
    // The angle is negated for the mirrored y axis, whereas the scale factors are taken over as
    // they are, with 1 for missing ones.
    actor->setRotation({0.0, 0.0, -number(entity, QLatin1StringView("rotationRad"))});
    actor->setScale({number(entity, QLatin1StringView("scaleX"), 1.0), number(entity, QLatin1StringView("scaleY"), 1.0),
                     number(entity, QLatin1StringView("scaleZ"), 1.0)});
    bool byBlock = false;
    const QColor colour = resolveColor(entity.value(QLatin1StringView("color")), layer, layerColors, &byBlock);
    if (byBlock)
        setNamed<AttributeBool>(actor, QStringLiteral("BlockColorInherited"), true);
    else
        setNamed<AttributeInt>(actor, QStringLiteral("BlockColor"), int(colour.rgba()));
    // An insert of an unknown block still gives an actor, but one without an asset.
    if (Asset *asset = assetsByName.value(text(entity, QLatin1StringView("blockName")), nullptr))
        actor->assetDef().setLink(asset);
    return actor;
}

// --- entities

SceneObject *convertEntity(const QJsonObject &record, double scale, DesignLayer *designLayer,
                           const QMap<QString, ObjectType *> &typesByPath, const QMap<QString, QColor> &layerColors,
                           const QMap<QString, double> &layerWidths, const QMap<QString, double> &layerOpacities,
                           Document *document, Asset *parentAsset, DocumentAssetStore *assetStore,
                           const DrawingFiles &files)
{
    // Each branch takes care of the link to the block's asset in its own way: texts and leaders
    // set it themselves, areas, underlays and plain shapes get it here. Dimensions get none here;
    // apply() links them together with their parts.
    const QString type = text(record, QLatin1StringView("type"));
    const QString layer = text(record, QLatin1StringView("layer"));
    ObjectType *objectType = typeForLayer(layer, typesByPath);
    if (type == QLatin1String("TEXT") || type == QLatin1String("MTEXT") || type == QLatin1String("DYNTEXT"))
        return convertText(record, type, layer, scale, designLayer, objectType, layerColors, document, parentAsset);
    if (type == QLatin1String("DIMENSION_LINEAR") || type == QLatin1String("DIMENSION_ALIGNED")
        || type == QLatin1String("DIMENSION_RADIUS"))
        return convertDimension(record, type, layer, scale, designLayer, objectType, layerColors, document);
    if (type == QLatin1String("LEADER") || type == QLatin1String("MULTILEADER"))
        return convertLeader(record, type, layer, scale, designLayer, objectType, layerColors, layerWidths, document,
                             parentAsset);
    if (type == QLatin1String("PDFUNDERLAY")) {
        SceneObject *underlay = convertUnderlay(record, scale, designLayer, objectType, document, assetStore, files);
        if (underlay)
            linkParent(underlay, parentAsset);
        return underlay;
    }
    if (type == QLatin1String("HATCH") || type == QLatin1String("SOLID") || type == QLatin1String("WIPEOUT")
        || type == QLatin1String("IMAGE")) {
        // Areas return before applyStrokeAppearance(), which would otherwise put an outline around
        // fills and wipeouts.
        SceneObject2D *area = convertArea(record, type, layer, scale, designLayer, objectType, layerColors,
                                          layerOpacities, document, assetStore, files);
        if (area)
            linkParent(area, parentAsset);
        return area;
    }
    SceneObject2D *object = convertGeometry(record, type, scale, designLayer, objectType, document);
    // The type is unknown; no object was made and no warning is given.
    if (!object)
        return nullptr;
    applyStrokeAppearance(object, record, layerColors, layerWidths, layerOpacities);
    linkParent(object, parentAsset);
    return object;
}

// Returns the text that replaces the measured value, or nothing if the measurement is to be shown.
// "120 typ." is returned as it is; "<> typ." gives an empty string because "<>" stands for the
// measured value.
QString dimensionOverrideText(const QString &userText)
{
    const QString trimmed = userText.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String("<>")))
        return {};
    return trimmed;
}

QString readRunsMetadata(const QJsonObject &record)
{
    const QJsonArray runs = record.value(QLatin1StringView("runs")).toArray();
    if (runs.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(runs).toJson(QJsonDocument::Compact));
}

QString readBlocksMetadata(const QJsonObject &record, double scale)
{
    const QJsonArray blocks = record.value(QLatin1StringView("blocks")).toArray();
    if (blocks.isEmpty())
        return {};
    QJsonArray converted;
    for (const QJsonValue &item : blocks) {
        QJsonObject block = item.toObject();
        // Only these lengths and the tab stops depend on the drawing's unit. They are scaled if
        // present, and other keys of a block pass through unchanged.
        for (const char *key : {"textIndent", "leftMargin", "rightMargin"}) {
            const QLatin1StringView name(key);
            if (block.contains(name))
                block.insert(name, block.value(name).toDouble(0.0) * scale);
        }
        if (block.contains(QLatin1StringView("tabStops"))) {
            QJsonArray stops;
            for (const QJsonValue &stop : block.value(QLatin1StringView("tabStops")).toArray())
                stops.append(stop.toDouble(0.0) * scale);
            block.insert(QStringLiteral("tabStops"), stops);
        }
        converted.append(block);
    }
    return QString::fromUtf8(QJsonDocument(converted).toJson(QJsonDocument::Compact));
}

// --- the importer

DwgImporter::DwgImporter(QObject *parent) : QObject(parent) {}

double DwgImporter::scaleForInsunits(int code)
{
    // An unknown code is treated as millimetres, 10 units each.
    const UnitRow *row = unitRow(code);
    return row ? row->scale : 10.0;
}

QString DwgImporter::labelForInsunits(int code)
{
    const UnitRow *row = unitRow(code);
    return row ? QString::fromUtf8(row->label) : QStringLiteral("Unknown");
}

// Needed beside scaleForInsunits(), which gives 10 both for millimetres and for an unknown code.
bool DwgImporter::isKnownInsunits(int code)
{
    return unitRow(code) != nullptr;
}

DwgScanResult DwgImporter::scan(const QString &drawingPath, const QString &workerPath) const
{
    return scan(drawingPath, workerPath, kStartTimeoutMs, kRunTimeoutMs);
}

DwgScanResult DwgImporter::scan(const QString &drawingPath, const QString &workerPath, int startTimeoutMs,
                                int runTimeoutMs) const
{
    // Starts the worker with the drawing's path and blocks the caller until it has ended or was
    // stopped. The document is not involved; only the collected output is handed on.
    DwgScanResult result;
    QElapsedTimer clock;
    clock.start();
    const bool debug = qEnvironmentVariableIsSet("VRO_DWG_IMPORT_DEBUG");
    QStringList arguments{drawingPath};
    if (debug)
        arguments << QStringLiteral("--verbose");
    QProcess process;
    process.start(workerPath, arguments);
    qDebug() << "[DwgImporter] Worker process started";
    if (!process.waitForStarted(startTimeoutMs)) {
        result.error = QStringLiteral("Worker process failed to start: ") + process.errorString();
        return result;
    }
    QByteArray output;
    QByteArray errors;
    const QDeadlineTimer deadline(runTimeoutMs);
    // Waiting after the kill lets the process end before its QProcess object is destroyed.
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished();
    };
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            stop();
            result.error = QStringLiteral("Worker process timed out (120 s).");
            return result;
        }
        // Waits in steps of at most a second, so the deadline is looked at regularly even if the
        // worker prints nothing. The lower bound of 1 keeps a remaining time of -1 from being
        // passed on, which would mean waiting without end.
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        output += process.readAllStandardOutput();
        // Both channels are emptied in each round. The error text is cut at its limit, but reading
        // goes on so that it does not pile up in the process object.
        const QByteArray more = process.readAllStandardError();
        if (errors.size() < kMaxWorkerStderr)
            errors += more.left(kMaxWorkerStderr - errors.size());
        // Checked while the worker is still running, so an endless output is stopped early and
        // does not fill the memory.
        if (output.size() > kMaxWorkerOutput) {
            stop();
            result.error = QStringLiteral("Worker output exceeds the size limit.");
            return result;
        }
    }
    // The worker may have written its last bytes just before it ended, after the last read in the
    // loop. Without this the end of the JSON could be missing.
    output += process.readAllStandardOutput();
    if (errors.size() < kMaxWorkerStderr)
        errors += process.readAllStandardError().left(kMaxWorkerStderr - errors.size());
    qDebug() << "[DwgImporter] Worker finished in" << clock.elapsed() << "ms";
    const QString stderrText = QString::fromLocal8Bit(errors);
    if (!stderrText.isEmpty())
        qDebug().noquote() << stderrText.trimmed();
    qDebug() << "[DwgImporter] JSON output:" << output.size() << "bytes";

    // Whether the run succeeded is decided from the output: if the worker printed nothing, parsing
    // fails there and the stderr text is added to the error.
    return readWorkerOutput(output, drawingPath, stderrText);
}

DwgScanResult DwgImporter::readWorkerOutput(const QByteArray &output, const QString &drawingPath,
                                            const QString &stderrText)
{
    DwgScanResult result;
    const bool debug = qEnvironmentVariableIsSet("VRO_DWG_IMPORT_DEBUG");
    QElapsedTimer clock;
    clock.start();
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(output, &parseError);
    result.jsonParseMs = clock.elapsed();
    qDebug() << "[DwgImporter] JSON parse:" << result.jsonParseMs << "ms";
    // Only an object is a drawing; an array or a bare value from a damaged
    // worker is refused like unreadable output.
    if (!json.isObject()) {
        result.error = QStringLiteral("Failed to parse worker output: ")
                       + (json.isNull() ? parseError.errorString() : QStringLiteral("not a JSON object"));
        if (!stderrText.isEmpty())
            result.error += QStringLiteral("\nWorker stderr: ") + stderrText;
        return result;
    }
    const QJsonObject root = json.object();
    // The presence of the key is enough, whatever its value. An error that cannot be shown as text
    // gets a general message, so a failed result never comes with an empty error.
    if (root.contains(QLatin1StringView("error"))) {
        result.error = root.value(QLatin1StringView("error")).toVariant().toString();
        if (result.error.isEmpty())
            result.error = QStringLiteral("The drawing reader reported an error.");
        return result;
    }
    const QFileInfo info(drawingPath);
    // Set only after all refusals above; apply() relies on it before it touches the document.
    result.ok = true;
    result.root = root;
    result.fileBaseName = info.completeBaseName();
    result.sourceFolder = info.absolutePath();
    // In debug mode the parsed JSON is kept in the temporary folder. The stored path also tells
    // apply() to add its times to that file.
    if (debug) {
        result.debugJsonPath = QDir(QDir::tempPath()).filePath(info.fileName() + QStringLiteral(".import_debug.json"));
        QFile copy(result.debugJsonPath);
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            copy.write(json.toJson(QJsonDocument::Indented));
    }
    result.dwgVersion = root.value(QLatin1StringView("dwgVersion")).toString();
    // A missing unit gives 0, which has no row in the unit table, so isKnownInsunits() reports it
    // as unknown.
    result.insunits = wholeNumber(root.value(QLatin1StringView("insunits")), 0);
    result.layerCount = int(root.value(QLatin1StringView("layers")).toArray().size());
    result.assetCount = int(root.value(QLatin1StringView("assets")).toArray().size());
    result.entityCount = int(root.value(QLatin1StringView("entities")).toArray().size());
    for (const QJsonValue &warning : root.value(QLatin1StringView("warnings")).toArray())
        result.warnings.append(warning.toVariant().toString());
    return result;
}

QStringList DwgImporter::apply(const DwgScanResult &result, Document *document, double scale,
                               DocumentAssetStore *assetStore, bool compress, QString *error) const
{
    // Failure is reported through the error pointer, while the returned list holds only warnings.
    // An empty list alone therefore does not mean success.
    QStringList warnings;
    const DrawingFiles files(result.sourceFolder);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return warnings;
    };
    if (!document)
        return fail(QStringLiteral("No document to import into."));
    // Written so that NaN and infinity are refused too. All checks up to the transaction leave by
    // fail() without anything to undo.
    if (!std::isfinite(scale) || scale <= 0.0)
        return fail(QStringLiteral("The unit scale of the import is not a positive number."));
    QElapsedTimer clock;
    clock.start();
    // Damaged data is refused before the document is touched, instead of
    // committing an empty import as if it had worked.
    if (!result.ok)
        return fail(QStringLiteral("The drawing data could not be read."));
    const QJsonObject &root = result.root;

    // From here on both ways out have to close the bulk add and the transaction and set the former
    // container active again.
    document->openTransaction(QStringLiteral("Import DWG"));
    document->beginBulkAdd();
    DocumentObject *previousContainer = document->activeContainer();
    qint64 pass1Ms = 0, pass2Ms = 0, pass3Ms = 0;
    int skippedOutOfRange = 0;
    QList<PolylineObject *> wipeouts;
    QList<SceneObject2D *> candidates;
    // Stays -1 if the merging of wipeouts did not run, which tells this case from a run that
    // merged none.
    int mergedCount = -1;
    qint64 compressMs = 0;
    try {
        // The first drawing space without a paper setup is the model; spaces with one are sheets.
        // Objects of the next passes are to land there, whatever was active before.
        for (const auto &object : document->objects()) {
            auto *scene = dynamic_cast<GeneralSceneDescription *>(object.get());
            if (scene && scene->paperSetupLink().linkedId().isNull()) {
                document->setActiveContainer(scene);
                break;
            }
        }

        const QString layerName = result.fileBaseName.isEmpty() ? QStringLiteral("Imported DWG") : result.fileBaseName;
        DesignLayer *designLayer = nullptr;
        // A design layer of the same name is used again, so importing the same file twice does not
        // add a second one.
        for (const auto &object : document->objects()) {
            auto *layer = dynamic_cast<DesignLayer *>(object.get());
            if (layer && layer->name() == layerName) {
                designLayer = layer;
                break;
            }
        }
        if (!designLayer)
            designLayer = dynamic_cast<DesignLayer *>(document->addDesignLayer(layerName));

        QMap<QString, ObjectType *> typesByPath;
        QMap<QString, QColor> layerColors;
        QMap<QString, double> layerWidths;
        QMap<QString, double> layerOpacities;
        QMap<QString, Asset *> assetsByName;
        QSet<QString> madeAsLevel;
        // Types already in the document are entered first, so layers of the same path use them
        // instead of making doubles.
        for (const auto &object : document->objects())
            if (auto *type = dynamic_cast<ObjectType *>(object.get()))
                typesByPath.insert(type->displayPath(), type);

        for (const QJsonValue &item : root.value(QLatin1StringView("layers")).toArray()) {
            const QJsonObject layer = item.toObject();
            const QString name = text(layer, QLatin1StringView("name"));
            const QJsonObject colour = layer.value(QLatin1StringView("color")).toObject();
            const int r = wholeNumber(colour.value(QLatin1StringView("r")), 0);
            const int g = wholeNumber(colour.value(QLatin1StringView("g")), 0);
            const int b = wholeNumber(colour.value(QLatin1StringView("b")), 0);
            const auto inRange = [](int v) { return v >= 0 && v <= 255; };
            // A layer with a component out of range gets an invalid colour, and one without any
            // colour gets black, as its components default to 0.
            layerColors.insert(name, inRange(r) && inRange(g) && inRange(b) ? QColor(r, g, b) : QColor());
            double width = 1.0;
            if (!lineweightWidth(layer.value(QLatin1StringView("lw")), &width) || !std::isfinite(width))
                width = 1.0;
            layerWidths.insert(name, width);
            // Layers without an alpha are not entered; resolveOpacity() then answers 1.0 for them.
            if (layer.contains(QLatin1StringView("alpha")))
                layerOpacities.insert(name, wholeNumber(layer.value(QLatin1StringView("alpha")), 255) / 255.0);
            ObjectType *known = typesByPath.value(name, nullptr);
            // A type that was there before, or a layer name that comes twice, keeps its settings.
            // The remove() call succeeds once for a level made on the way to another layer, which
            // then falls through to the visibility setting below.
            if (known && !madeAsLevel.remove(name))
                continue;
            ObjectType *type = known ? known : typeForLayerPath(name, document, typesByPath, madeAsLevel);
            // A blank name makes no type: its entities take the active one
            // rather than the first type of the map.
            typesByPath.insert(name, type);
            if (!type)
                continue;
            // A level made on the way to an earlier layer is reused as a
            // path of its own, and so becomes the active type like any other.
            if (known)
                document->setActiveObjectType(known);
            type->setVisibility(flag(layer, QLatin1StringView("visible"), true) ? 1.0 : 0.0);
        }
        // Layer "0" is the standard layer of a DWG drawing. Entities may name it even if the
        // worker did not list it, and then need a type of that name.
        if (!typesByPath.contains(QStringLiteral("0"))) {
            // The fallback type is no layer of the drawing: the type of the
            // last layer made stays the one new objects get.
            DocumentObject *activeType = document->activeObjectType();
            if (auto *type = dynamic_cast<ObjectType *>(document->addObjectType(QStringLiteral("0"))))
                typesByPath.insert(QStringLiteral("0"), type);
            document->setActiveObjectType(activeType);
        }
        pass1Ms = clock.elapsed();
        qDebug() << "[DwgImporter] Pass 1 (layers→classes):" << pass1Ms << "ms";

        const QJsonArray assets = root.value(QLatin1StringView("assets")).toArray();
        // All assets are made before any of them is filled, because a block can insert another one
        // that comes later in the list.
        for (const QJsonValue &item : assets) {
            const QString name = text(item.toObject(), QLatin1StringView("name"));
            auto *asset = document->addObject<Asset>();
            asset->setName(name);
            assetsByName.insert(name, asset);
        }
        for (const QJsonValue &item : assets) {
            const QJsonObject block = item.toObject();
            Asset *asset = assetsByName.value(text(block, QLatin1StringView("name")), nullptr);
            const double baseX = number(block, QLatin1StringView("baseX"));
            const double baseY = number(block, QLatin1StringView("baseY"));
            const bool shifted = baseX != 0.0 || baseY != 0.0;
            // Members are moved by the base point, so a base out of range makes the members
            // unusable, even those whose own numbers are fine. They are all counted as skipped.
            const bool baseInRange = numbersInRange(QJsonValue(baseX), scale) && numbersInRange(QJsonValue(baseY), scale);
            for (const QJsonValue &member : block.value(QLatin1StringView("entities")).toArray()) {
                const QJsonObject entity = member.toObject();
                if (!baseInRange || !numbersInRange(entity, scale)) {
                    ++skippedOutOfRange;
                    continue;
                }
                // A conversion may make several objects (a dimension with its
                // parts, a leader's lines, arrowhead and text) and return one
                // or none: all it made belongs to the block.
                const size_t first = document->objects().size();
                if (text(entity, QLatin1StringView("type")) == QLatin1String("INSERT"))
                    convertInsert(entity, scale, designLayer, typesByPath, layerColors, assetsByName, document);
                else
                    convertEntity(entity, scale, designLayer, typesByPath, layerColors, layerWidths, layerOpacities,
                                  document, asset, assetStore, files);
                if (!asset)
                    continue;
                // Asks for grouped objects too, since each part needs the link to the asset. The
                // test below then leaves moving and listing to the objects outside groups, whose
                // parts follow them.
                for (SceneObject *object : sceneObjectsSince(document, first, false)) {
                    object->parentAssetLink().setLink(asset);
                    if (!object->parentGroupLink().linkedId().isNull())
                        continue;
                    // Puts the block's base point at the origin of the asset, so that an actor's
                    // location is where the base point lands. y has the opposite sign because it
                    // was mirrored.
                    if (shifted)
                        object->setLocation(object->location() + glm::dvec3(-baseX * scale, baseY * scale, 0.0));
                    asset->childObjects().addLink(object);
                }
            }
        }
        pass2Ms = clock.elapsed();
        qDebug() << "[DwgImporter] Pass 2 (assets):" << pass2Ms << "ms";

        for (const QJsonValue &item : root.value(QLatin1StringView("entities")).toArray()) {
            const QJsonObject entity = item.toObject();
            if (!numbersInRange(entity, scale)) {
                ++skippedOutOfRange;
                continue;
            }
            const QString type = text(entity, QLatin1StringView("type"));
            if (type == QLatin1String("INSERT")) {
                convertInsert(entity, scale, designLayer, typesByPath, layerColors, assetsByName, document);
                continue;
            }
            SceneObject *object = convertEntity(entity, scale, designLayer, typesByPath, layerColors, layerWidths,
                                                layerOpacities, document, nullptr, assetStore, files);
            // Dimensions and leaders return null and so take no part in the merging, and neither
            // do inserts, which left the loop above.
            if (!compress || !object)
                continue;
            auto *wipeout = dynamic_cast<PolylineObject *>(object);
            // Wipeouts are kept apart from the shapes they may be merged with. Both lists follow
            // the order of the drawing.
            if (type == QLatin1String("WIPEOUT") && wipeout)
                wipeouts.append(wipeout);
            else if (auto *shape = dynamic_cast<SceneObject2D *>(object))
                candidates.append(shape);
        }
        pass3Ms = clock.elapsed();
        qDebug() << "[DwgImporter] Pass 3 (entities):" << pass3Ms << "ms";
        if (compress) {
            QElapsedTimer pass;
            pass.start();
            // Runs before the sheets are built and works on the two lists from model space only.
            mergedCount = compressWipeoutFills(document, wipeouts, candidates);
            compressMs = pass.elapsed();
            qDebug() << "[DwgImporter] Compressed import: merged" << mergedCount << "of" << wipeouts.size()
                     << "wipeouts into edges in" << compressMs << "ms";
        }
        QElapsedTimer layoutClock;
        layoutClock.start();
        // The sheets come last: they read the complete layer maps, and they change the active
        // container, which is therefore set back right afterwards.
        importLayouts(root.value(QLatin1StringView("layouts")).toArray(), assets, scale, designLayer, typesByPath,
                      layerColors, layerWidths, layerOpacities, document, assetStore, files, warnings,
                      &skippedOutOfRange);
        document->setActiveContainer(previousContainer);
        qDebug() << "[DwgImporter] Pass 4 (layouts):" << layoutClock.elapsed() << "ms";
    } catch (const std::exception &exception) {
        // The container is restored and the bulk add closed before the rollback takes back what
        // was added. Only exceptions derived from std::exception arrive here.
        document->setActiveContainer(previousContainer);
        document->endBulkAdd();
        document->rollbackTransaction();
        return fail(QStringLiteral("The drawing could not be imported: %1").arg(QString::fromLocal8Bit(exception.what())));
    }
    if (skippedOutOfRange > 0)
        warnings.append(QStringLiteral("Skipped %1 drawing entities whose coordinates are out of range.")
                            .arg(skippedOutOfRange));
    // Collected while pictures and PDFs were looked up in the passes above, so it can only be read
    // once they are through.
    for (const QString &named : files.notRead())
        warnings.append(QStringLiteral("Not read: %1 (a picture or PDF is read only from a regular file in the drawing's "
                                       "folder or below it, up to 512 MB).")
                            .arg(named));

    document->setActiveContainer(previousContainer);
    // The bulk add ends before the commit, so its collected signal is still sent within the
    // transaction.
    document->endBulkAdd();
    const qint64 flushMs = clock.elapsed();
    qDebug() << "[DwgImporter] VP flush (bulk signal):" << flushMs << "ms";
    document->commitTransaction();
    const qint64 totalMs = clock.elapsed();
    qDebug() << "[DwgImporter] apply() total:" << totalMs << "ms";

    // The path is set only if the scan ran in debug mode. The times are written after the commit
    // and so do not count into the total.
    if (!result.debugJsonPath.isEmpty()) {
        QJsonObject importer;
        importer.insert(QStringLiteral("jsonParseMs"), double(result.jsonParseMs));
        importer.insert(QStringLiteral("pass1LayersMs"), double(pass1Ms));
        importer.insert(QStringLiteral("pass2AssetsMs"), double(pass2Ms));
        importer.insert(QStringLiteral("pass3EntitiesMs"), double(pass3Ms));
        importer.insert(QStringLiteral("vpFlushMs"), double(flushMs));
        importer.insert(QStringLiteral("applyTotalMs"), double(totalMs));
        importer.insert(QStringLiteral("compressMode"), compress);
        importer.insert(QStringLiteral("compressWipeoutCount"), int(wipeouts.size()));
        importer.insert(QStringLiteral("compressMergedCount"), mergedCount);
        importer.insert(QStringLiteral("compressMs"), double(compressMs));
        writeDebugTimings(result.debugJsonPath, importer);
    }
    return warnings;
}

} // namespace VRO
