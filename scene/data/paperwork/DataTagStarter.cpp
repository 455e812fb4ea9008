/*
 * Creates a fixed set of tag styles in a document from a table. build walks the table, reuses a
 * style that already has the row's name and otherwise has buildStarter make the asset, its
 * optional frame and its text. The children are linked to the style in the order they are made,
 * the order in which tags later copy them.
 */
#include "scene/data/paperwork/DataTagStarter.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagAttributeCopy.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include <glm/vec3.hpp>

namespace VRO {

namespace {

// Table sizes are divided by this to get point sizes: 24 becomes about 6.803 pt and 42 about
// 11.906 pt.
constexpr double kSuPerPoint = 3.5277777777777777;
// The colours are stored as signed ints, so opaque black is a negative number and white is -1.
constexpr int kBlack = int(0xff000000u);
constexpr int kWhite = int(0xffffffffu);

enum class Frame { None, Circle, Rectangle };

struct FrameSpec
{
    // A row that gives {} for its frame ends up with this kind, and buildStarter then adds no
    // frame.
    Frame kind = Frame::None;
    double half[2] = {0, 0}; // rectangle half width and height; circle radius in [0]
    double strokeWidth = 0;
    double y = 0; // frame location y
};

struct Starter
{
    const char *name;
    const char *appliesTo;
    int placement;
    glm::dvec3 offset;
    bool noLeaderMarker;
    FrameSpec frame;
    const char *token;
    double size;
    bool bold;
    bool italic;
    glm::dvec3 textAt;
    double width;
};

const char *const kDevice = "Lighting Device";

// The row order is the order of both styleNames and build. In each row textAt.x is minus half the
// width, so the span measured from there is centred on x = 0: width 84 starts at -42. A framed row
// that moves the frame down must move the text too, as "Hoist ID" does with -60 and -75.
const Starter kStarters[] = {
    {"Channel", kDevice, 1, {0, -70, 0}, true, {Frame::Circle, {34, 0}, 1.5, 0}, "{object.channel}", 42, true, false,
     {-30, -21, 0}, 60},
    {"Unit Number", kDevice, 1, {0, 0, 0}, true, {}, "{object.unitNumber}", 24, false, false, {-30, -12, 0}, 60},
    {"DMX Address", kDevice, 1, {0, 70, 0}, true, {Frame::Rectangle, {46, 18}, 1, 0},
     "{object.universe}.{object.address|pad=3}", 30, false, false, {-42, -15, 0}, 84},
    {"Colour", kDevice, 1, {0, -112, 0}, true, {Frame::Rectangle, {42, 16}, 0, 0}, "{object.colour}", 24, false, false,
     {-38, -12, 0}, 76},
    {"Gobo", kDevice, 1, {64, -40, 0}, true, {}, "T{object.gobo}", 24, false, true, {-30, -12, 0}, 60},
    {"Purpose", kDevice, 1, {0, 104, 0}, true, {Frame::Rectangle, {70, 16}, 0, 0}, "{object.purpose}", 24, false, false,
     {-66, -12, 0}, 132},
    {"Hoist ID", "Hoist", 0, {0, -60, 0}, false, {Frame::Rectangle, {46, 18}, 1.5, -60}, "{object.unitName}", 30, true,
     false, {-42, -75, 0}, 84},
    {"Capacity", "Hoist", 0, {0, -60, 0}, false, {}, "WLL {object.capacity}", 24, false, false, {-45, -67, 0}, 90},
    {"Trim", "Lighting Position (Pipe)", 0, {0, -60, 0}, false, {}, "Trim {object.trimHeight}", 24, false, false,
     {-45, -67, 0}, 90},
};

QString line(const QString &token, double size, bool bold, bool italic)
{
    // The four values go into a single arg call, which fills the places in one pass, so a percent
    // sign in the token is not taken for a place marker. Escaping keeps characters such as < in
    // the token as text.
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;color:#000000;%2%3\">%4</span></p>")
        .arg(QString::number(size / kSuPerPoint, 'f', 3), bold ? QStringLiteral("font-weight:bold;") : QString(),
             italic ? QStringLiteral("font-style:italic;") : QString(), token.toHtmlEscaped());
}

// Attributes are reached by name here, so the name must match the one the object registered,
// letter for letter.
void set(DocumentObject *object, const char *name, const QVariant &value)
{
    setAttributeRecorded(object->attributeByName(QString::fromLatin1(name)), value);
}

Asset *findStyleByName(const Document *document, const QString &name)
{
    // Takes the first match in document order. An asset that is not a tag style does not count,
    // even under the same name.
    for (const auto &object : document->objects()) {
        auto *asset = qobject_cast<Asset *>(object.get());
        if (asset && asset->isDataTagStyle() && asset->name() == name)
            return asset;
    }
    return nullptr;
}

template <typename T>
T *addChild(Document *document, Asset *style)
{
    auto *child = document->addObject<T>();
    // The child carries no layer or type of its own; a tag built from the style supplies both to
    // its copies.
    child->designLayerLink().clearLink();
    child->objectTypeLink().clearLink();
    // The relation is stored on both sides. The child list is what buildFromStyle and syncToStyle
    // walk, so a child missing from it would not appear in tags.
    child->parentAssetLink().setLink(style);
    style->childObjects().addLink(child);
    return child;
}

void buildStarter(Document *document, const Starter &s)
{
    auto *style = document->addObject<Asset>();
    style->setName(QString::fromUtf8(s.name));
    style->setDataTagStyle(true);
    DataTagStyle::markGraphic(style);
    style->setTagAppliesTo(QString::fromUtf8(s.appliesTo));
    set(style, "TagPlacement", s.placement);
    style->setTagDefaultOffset(s.offset);
    if (s.noLeaderMarker) {
        // The whole spec is read, altered and written back, so the other leader settings keep
        // their values.
        LeaderSpec leader = style->tagLeader().spec();
        leader.objectEnd = 0;
        style->tagLeader().setSpec(leader);
    }

    SceneObject *frame = nullptr;
    if (s.frame.kind == Frame::Circle) {
        auto *circle = addChild<CircleObject>(document, style);
        circle->setRadius(s.frame.half[0]);
        frame = circle;
    } else if (s.frame.kind == Frame::Rectangle) {
        auto *rectangle = addChild<RectangleObject>(document, style);
        // The half sizes are mirrored around the origin: {46, 18} gives corners (-46, -18) and
        // (46, 18), a frame 92 by 36. The location set further down then shifts it in y.
        rectangle->setCorner1({-s.frame.half[0], -s.frame.half[1], 0});
        rectangle->setCorner2({s.frame.half[0], s.frame.half[1], 0});
        frame = rectangle;
    }
    if (frame) {
        frame->setLocation({0, s.frame.y, 0});
        set(frame, "StrokeWidth", s.frame.strokeWidth);
        set(frame, "StrokeColor", kBlack);
        set(frame, "IsClosed", true);
        set(frame, "FillColor", kWhite);
        set(frame, "FillOpacity", 1.0);
    }

    auto *text = addChild<TextObject>(document, style);
    // Size, weight and slant are given twice, inside the rich text and as attributes of the text
    // object, and both come from the same row so that they agree.
    text->setRichText(line(QString::fromUtf8(s.token), s.size, s.bold, s.italic));
    text->setFontSize(s.size / kSuPerPoint);
    text->setFontBold(s.bold);
    text->setFontItalic(s.italic);
    text->setTextColor(kBlack);
    text->setAlignment(1);
    text->setVerticalAnchor(1);
    text->setDynamic(false);
    text->setLocation(s.textAt);
    text->setWidth(s.width);
    text->setHeight(s.size);
    set(text, "StrokeWidth", 0.0);
    set(text, "FillOpacity", 0.0);
}

} // namespace

QList<QString> DataTagStarter::styleNames()
{
    QList<QString> names;
    for (const Starter &s : kStarters)
        names.append(QString::fromUtf8(s.name));
    return names;
}

QList<Asset *> DataTagStarter::build(Document *document)
{
    QList<Asset *> styles;
    if (!document)
        return styles;
    DocumentObject *previous = document->activeContainer();
    // With no active container set, new styles are not added to whichever one was active. Nothing
    // returns between here and the restore below, and an early exit added in between would have to
    // restore it too.
    document->setActiveContainer(nullptr);
    for (const Starter &s : kStarters) {
        const QString name = QString::fromUtf8(s.name);
        // An existing style of that name is returned as it is, with any edits made to it, so
        // building twice does not add duplicates.
        Asset *style = findStyleByName(document, name);
        if (!style) {
            buildStarter(document, s);
            // buildStarter returns nothing, so the new style is fetched by its name.
            style = findStyleByName(document, name);
        }
        styles.append(style);
    }
    document->setActiveContainer(previous);
    return styles;
}

} // namespace VRO
