// vro.ops.paperwork and vro.library.export: paperwork content made the way
// the tools and the Library make it. Exports wait for the run to succeed.
#include "scripting/Bridge.h"
#include "scripting/LibraryArgs.h"
#include "scripting/ModuleBindings.h"
#include "scripting/ScriptHost.h"

#include "ops/DataTagOps.h"
#include "ops/DeletionOps.h"
#include "ops/ScheduleOps.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleCsv.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/ScheduleTableResult.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>
#include <optional>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Builds paperwork content from script calls: data tags and their styles, viewports, schedule
// tables, title block parts and layouts, and library exports. As a rule a function fetches the
// document, turns its loose Python arguments into objects and numbers, and only then creates or
// changes something, so that a bad argument raises early. Content that belongs to no canvas is
// made while the active container is cleared, and the container is put back afterwards. Objects go
// back wrapped; a schedule table goes back as a reference that evaluates its definition anew when
// it is read.
DocumentObject *oneObject(Document *document, py::handle value, const char *what)
{
    const QList<DocumentObject *> objects = value.is_none() ? QList<DocumentObject *>()
                                                            : bridge::objectsArg(document, value);
    if (objects.size() != 1)
        throw py::value_error(std::string("expected one ") + what);
    return objects.front();
}

// Text parameters are taken as std::string, which the binding layer fills
// from a str, bytes or a bytearray, each as UTF-8.
QString fromUtf8(const std::string &text)
{
    // The length is passed along, so a text with a zero byte inside is taken whole instead of
    // ending there.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// --- data tags

Asset *styleAssetArg(Document *document, py::handle value)
{
    // Accepts the style itself or a placed data tag, which stands for the style it is linked to.
    // An asset that is not a data tag style is refused at once; other objects, and tags whose link
    // does not lead to a style, fall through to the last error.
    DocumentObject *object = bridge::libraryContentArg(document, value, QStringLiteral("data-tag-style"));
    if (auto *asset = qobject_cast<Asset *>(object)) {
        if (!asset->isDataTagStyle())
            throw py::type_error("style must be a data tag style");
        return asset;
    }
    if (auto *bound = qobject_cast<DataTag *>(object))
        if (auto *asset = qobject_cast<Asset *>(bound->parentAssetLink().linkedObject()); asset && asset->isDataTagStyle())
            return asset;
    throw py::type_error("style must be a data tag style (make one with data_tag_style())");
}

Viewport *viewportArg(Document *document, py::handle value)
{
    auto *viewport = qobject_cast<Viewport *>(bridge::sceneObjectArg(document, value));
    if (!viewport)
        throw py::type_error("viewport must be a sheet viewport");
    return viewport;
}

// The styling of a one-field style, read in full before anything is made.
struct BoundTextStyle
{
    // An empty member means that the script said nothing, so the value from the seed tag, or the
    // one a new text starts with, stays. The box is held in scene units, already converted from
    // mm, and align as the code 0 left, 1 centre or 2 right.
    std::optional<QString> font;
    std::optional<double> size;
    py::object colour = py::none();
    std::optional<bool> bold, italic;
    std::optional<int> align;
    std::optional<QSizeF> box;
    std::optional<bool> leader;
};

// Does not touch the document, so callers run it before they create the style and a wrong type or
// word leaves nothing half made. dataTag() passes None for the options its shorthand does not
// offer, which leaves size and leader.
BoundTextStyle readStyle(py::handle font, py::handle size, py::handle color, py::handle bold, py::handle italic,
                         py::handle align, py::handle box, py::handle leader)
{
    BoundTextStyle style;
    if (!font.is_none())
        style.font = bridge::textArg(font);
    if (!size.is_none())
        style.size = py::cast<double>(size);
    if (!color.is_none()) {
        colourFromPy(color); // its errors before anything exists
        style.colour = py::reinterpret_borrow<py::object>(color);
    }
    if (!bold.is_none())
        style.bold = py::cast<bool>(bold);
    if (!italic.is_none())
        style.italic = py::cast<bool>(italic);
    if (!align.is_none()) {
        const QString word = bridge::textArg(align).toLower();
        if (word == QLatin1String("left"))
            style.align = 0;
        else if (word == QLatin1String("center") || word == QLatin1String("centre"))
            style.align = 1;
        else if (word == QLatin1String("right"))
            style.align = 2;
        else
            throw py::value_error("align must be 'left', 'center' or 'right'");
    }
    if (!box.is_none()) {
        if (!PySequence_Check(box.ptr()))
            throw py::type_error("box is a (width, height) pair in mm");
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(box);
        style.box = QSizeF(py::cast<double>(pair[0]) * bridge::suPerMm(), py::cast<double>(pair[1]) * bridge::suPerMm());
    }
    if (!leader.is_none())
        style.leader = py::cast<bool>(leader);
    return style;
}

// Creates a style asset with a single text child. Values are applied in layers, the later ones
// winning: first the seed tag's, then what the style argument holds, so size=10 beats the seed's
// font size. The seed supplies attribute and format only where the caller left them empty.
Asset *oneFieldGraphicStyle(Document *document, const QString &name, const DataTag *seed, QString attribute,
                            QString format, const BoundTextStyle &style)
{
    // The asset and its text are style content, not drawing on the current canvas, so they are
    // added with no active container. The old one is restored straight away because dataTag() goes
    // on to place its tag there.
    DocumentObject *active = document->activeContainer();
    document->setActiveContainer(nullptr);
    auto *asset = document->addObject<Asset>();
    auto *text = document->addObject<TextObject>();
    document->setActiveContainer(active);
    asset->setName(name.isEmpty() ? QStringLiteral("Data Tag Style") : name);
    asset->setDataTagStyle(true);
    DataTagStyle::markGraphic(asset);
    // A new text may start on a layer and in a class. Both links are cleared so that the text
    // carries neither into the style.
    text->designLayerLink().clearLink();
    text->objectTypeLink().clearLink();
    if (seed) {
        if (attribute.isEmpty())
            attribute = seed->attributeName();
        if (format.isEmpty())
            format = seed->formatString();
        text->setFontFamily(seed->fontFamily());
        text->setFontSize(seed->fontSize());
        text->setFontBold(seed->fontBold());
        text->setFontItalic(seed->fontItalic());
        text->setTextColor(seed->textColor());
        text->setAlignment(seed->alignment());
        text->setWidth(seed->width());
        text->setHeight(seed->height());
    }
    if (format.isEmpty())
        format = QStringLiteral("{value}");
    if (attribute.isEmpty())
        attribute = QStringLiteral("Label");
    // The format 'CH {value}' with the attribute 'Channel' becomes 'CH {object.Channel}' and is
    // stored as '<p>CH {object.Channel}</p>'. Escaping comes after the replacement and leaves
    // braces alone, so the token survives while a format such as 'A < B' is not read as markup. A
    // format without {value} gives a fixed text.
    QString body = format;
    body.replace(QStringLiteral("{value}"), QStringLiteral("{object.") + attribute + QLatin1Char('}'));
    text->setRichText(QStringLiteral("<p>") + body.toHtmlEscaped() + QStringLiteral("</p>"));
    if (style.font)
        text->setFontFamily(*style.font);
    if (style.size)
        text->setFontSize(*style.size);
    // Goes through setAttr() by attribute name, unlike the setters around it, because the colour
    // is still the Python value the script passed.
    if (!style.colour.is_none())
        setAttr(ObjRef{document, text->id()}, QStringLiteral("TextColor"), style.colour);
    if (style.bold)
        text->setFontBold(*style.bold);
    if (style.italic)
        text->setFontItalic(*style.italic);
    if (style.align)
        text->setAlignment(*style.align);
    if (style.box) {
        text->setWidth(style.box->width());
        text->setHeight(style.box->height());
    }
    text->setLocation({0.0, 0.0, 0.0});
    // Parent and child are linked in both directions: the text names the style, as styleAssetArg()
    // expects of a link to follow, and the style lists the text among its children.
    text->parentAssetLink().setLink(asset);
    asset->childObjects().addLink(text);
    // The leader settings are read, changed in one member and written back, so the others stay as
    // they were. Without a leader argument nothing is written.
    LeaderSpec spec = asset->tagLeader().spec();
    if (style.leader) {
        spec.objectEnd = *style.leader ? 1 : 0;
        asset->tagLeader().setSpec(spec);
    }
    return asset;
}

// The point on the target that a leader aims at, normally the centre of its world bounds. An
// object whose bounds have neither width nor height gives its location instead. A horizontal line
// has a width but no height and still gets its centre.
QPointF anchorOf(const SceneObject *target)
{
    const QRectF bounds = target->worldBounds();
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        const glm::dvec3 location = target->worldTransform().location;
        return {location.x, location.y};
    }
    return bounds.center();
}

// Resolves the target, reads the remaining arguments, looks for a viewport, makes a shorthand
// style if none was given and then places the tag. The attribute, format and size arguments only
// take effect without a style; leader matters in both cases.
py::object dataTag(py::object targetArg, py::object at, py::object styleArg, py::object viewportArg_, bool offset,
                   double modelScale, py::object leader, py::object size, py::object attribute, py::object format,
                   py::object canvas)
{
    Document *document = bridge::opDocument();
    const bridge::CanvasScope scope(document, canvas);
    SceneObject *target = bridge::sceneObjectArg(document, targetArg);
    Asset *style = styleArg.is_none() ? nullptr : styleAssetArg(document, styleArg);
    // Either attribute or format is enough for the shorthand, because oneFieldGraphicStyle()
    // supplies the other: '{value}' as the format or 'Label' as the attribute.
    if (!style && attribute.is_none() && format.is_none())
        throw py::value_error("data_tag needs style= (make one with data_tag_style())");
    // Everything read before the shorthand style is made.
    Viewport *viewport = viewportArg_.is_none() ? nullptr : viewportArg(document, viewportArg_);
    const std::optional<QPointF> point = at.is_none() ? std::nullopt : std::optional(bridge::scenePoint(at));
    const std::optional<bool> withLeader = leader.is_none() ? std::nullopt : std::optional(py::cast<bool>(leader));
    const QString field = attribute.is_none() ? QString() : bridge::textArg(attribute);
    const QString pattern = format.is_none() ? QString() : bridge::textArg(format);
    const BoundTextStyle shorthand =
        readStyle(py::none(), size, py::none(), py::none(), py::none(), py::none(), py::none(), leader);

    // Turns the style's default offset, a printed distance, into a model distance. Through a
    // viewport it stays 1. Without one it is model_scale, so an offset of (10, 5) at 50 puts the
    // tag (500, 250) away from the target. A scale of zero or less leaves 1.
    double factor = 1.0;
    if (!viewport) {
        auto *space = qobject_cast<GeneralSceneDescription *>(document->activeContainer());
        // Only a sheet has a paper setup behind its link, so nothing is searched while the model
        // space is active. On a sheet the objects are tried in stored order, and the first
        // viewport whose scope contains the target is taken.
        if (space && space->paperSetupLink().linkedObject()) {
            for (DocumentObject *member : space->objectsLink().linkedObjects())
                if (auto *candidate = qobject_cast<Viewport *>(member); candidate && candidate->scopeContains(target->id())) {
                    viewport = candidate;
                    break;
                }
        }
        if (!viewport && modelScale > 0)
            factor = modelScale;
    }
    if (!style)
        style = oneFieldGraphicStyle(document, QStringLiteral("Data Tag Style"), nullptr, field, pattern, shorthand);

    Ops::TagPlacementRequest request;
    request.style = style;
    request.target = target;
    request.viewport = viewport;
    request.objectPoint = anchorOf(target);
    if (point) {
        request.tagPoint = *point;
    } else {
        // Hung off the target where it is seen: on the sheet through a
        // viewport, in the model otherwise.
        const glm::dvec3 location = target->worldTransform().location;
        const glm::dvec3 offsetBy = style->tagDefaultOffset();
        QPointF seen(location.x, location.y);
        // projectPoint() may return no value for the target. The viewport's own location then
        // takes its place, so the tag still gets a position on the sheet.
        if (viewport)
            seen = ViewportTagBridge::projectPoint(viewport, location)
                       .value_or(QPointF(viewport->location().x, viewport->location().y));
        request.tagPoint = seen + factor * QPointF(offsetBy.x, offsetBy.y);
    }
    // leader=False means the same as offset=True. leader=True does not cancel offset=True, because
    // either half of the condition is enough for an offset label.
    request.placement = offset || (withLeader && !*withLeader) ? TagPlacement::Offset : TagPlacement::WithLeader;
    request.modelScale = modelScale;
    DataTagInstance *tag = Ops::placeDataTag(document, request);
    if (!tag)
        throw py::value_error("could not place the data tag (bad style or target)");
    return bridge::wrapObject(document, tag);
}

// Tags many targets with an existing style. Unlike dataTag() it has no shorthand style and does
// not look for a viewport itself: without the argument, the request carries a null viewport. Which
// targets are skipped is decided in Ops::tagAll(), and its three counts are returned as a dict.
py::dict tagAll(py::object styleArg, py::object targets, py::object viewportArg_, bool offset, double modelScale,
                py::object canvas)
{
    Document *document = bridge::opDocument();
    const bridge::CanvasScope scope(document, canvas);
    Ops::TagAllRequest request;
    request.style = styleAssetArg(document, styleArg);
    request.targets = bridge::objectsArg(document, targets);
    // An empty selection raises instead of returning three zeros, so a script whose query matched
    // nothing gets to know.
    if (request.targets.isEmpty())
        throw py::value_error("tag_all needs at least one target");
    request.viewport = viewportArg_.is_none() ? nullptr : viewportArg(document, viewportArg_);
    request.placement = offset ? TagPlacement::Offset : TagPlacement::WithLeader;
    request.modelScale = modelScale;
    const Ops::TagAllResult counts = Ops::tagAll(document, request);
    py::dict result;
    result["created"] = counts.created;
    result["skipped_existing"] = counts.skippedExisting;
    result["skipped_filter"] = counts.skippedFilter;
    return result;
}

// Two routes meet at the end, where the name and the filter are set. With objects, the style is
// built from those drawings, and tag, attribute, format and the text options are not read. Without
// them, a single bound text is made from exactly those options.
py::object dataTagStyle(const std::string &nameText, py::object objects, py::object origin, py::object appliesTo,
                        py::object tag, py::object attribute, py::object format, py::object font, py::object size,
                        py::object color, py::object bold, py::object italic, py::object align, py::object box,
                        py::object leader)
{
    Document *document = bridge::opDocument();
    const QString name = fromUtf8(nameText);
    // Read before either route creates something, so a filter of the wrong type raises with the
    // document unchanged.
    const std::optional<QString> filter = appliesTo.is_none() ? std::nullopt : std::optional(bridge::textArg(appliesTo));
    Asset *style = nullptr;
    if (objects.is_none()) {
        const DataTag *seed = nullptr;
        if (!tag.is_none()) {
            seed = qobject_cast<DataTag *>(bridge::sceneObjectArg(document, tag));
            if (!seed)
                throw py::type_error("tag must be a data tag");
        }
        const QString pattern = format.is_none() ? QString() : bridge::textArg(format);
        const QString field = attribute.is_none() ? QString() : bridge::textArg(attribute);
        const BoundTextStyle styling = readStyle(font, size, color, bold, italic, align, box, leader);
        style = oneFieldGraphicStyle(document, name, seed, field, pattern, styling);
    } else {
        QList<SceneObject *> parts;
        // The list is completed before buildFromObjects() sees it, so one unsuitable object
        // refuses the whole call before any of the drawings is used.
        for (DocumentObject *object : bridge::objectsArg(document, objects)) {
            auto *scene = qobject_cast<SceneObject *>(object);
            if (!scene)
                throw py::type_error("data_tag_style objects must be drawing objects");
            parts.append(scene);
        }
        if (parts.isEmpty())
            throw py::value_error("data_tag_style needs at least one object");
        // Stays empty without an origin, which leaves the choice of the leader point to
        // buildFromObjects().
        std::optional<glm::dvec3> anchor;
        if (!origin.is_none()) {
            const QPointF point = bridge::scenePoint(origin);
            anchor = glm::dvec3(point.x(), point.y(), 0.0);
        }
        style = DataTagStyle::buildFromObjects(document, parts, anchor);
    }
    style->setName(name);
    if (filter)
        style->setTagAppliesTo(*filter);
    return bridge::wrapObject(document, style);
}

// --- viewports

bool isPointSeq(py::handle value)
{
    // Tells a coordinate pair from a pair of other things. (0, 500) passes, while ('A', 'B') and
    // ((0, 0), (5, 5)) do not, because strings, lists and tuples are ruled out as items. Whether
    // the two items are numbers is not tested here; reading them is left to scenePoint().
    if (!PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
        return false;
    // A subclass of list or tuple can raise in its own length method. The negative length reports
    // that, and the pending Python error is passed on unchanged.
    const Py_ssize_t length = PySequence_Length(value.ptr());
    if (length < 0)
        throw py::error_already_set();
    if (length != 2)
        return false;
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    for (int i = 0; i < 2; ++i) {
        PyObject *item = py::object(pair[i]).ptr();
        if (PyUnicode_Check(item) || PyList_Check(item) || PyTuple_Check(item))
            return false;
    }
    return true;
}

// ((x0, y0), (x1, y1)) or {'min': (x, y), 'max': (x, y)}; none for anything
// else, which is read as crop shapes.
std::optional<std::pair<py::object, py::object>> boxCorners(py::handle crop)
{
    // ((0, 0), (12000, 8000)) gives two corners. A tuple of two shapes has length 2 as well, but
    // its items are not coordinate pairs, so it is left to be read as crop shapes. This is why the
    // items are tested and not only the outer length.
    if (PyDict_Check(crop.ptr())) {
        const py::dict box = py::reinterpret_borrow<py::dict>(crop);
        if (box.contains("min") && box.contains("max") && isPointSeq(box["min"]) && isPointSeq(box["max"]))
            return std::pair<py::object, py::object>(box["min"], box["max"]);
        return std::nullopt;
    }
    if ((PyList_Check(crop.ptr()) || PyTuple_Check(crop.ptr())) && PySequence_Length(crop.ptr()) == 2) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(crop);
        if (isPointSeq(pair[0]) && isPointSeq(pair[1]))
            return std::pair<py::object, py::object>(pair[0], pair[1]);
    }
    return std::nullopt;
}

// Tries three places in turn: the sheet that was given, the active container if it is a sheet, and
// the paper that PaperProperties::find() returns. A given value that is not a sheet raises instead
// of falling back, so a viewport does not land on a sheet the script did not name.
PaperProperties *targetSheet(Document *document, py::handle sheet)
{
    if (!sheet.is_none()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(bridge::canvasArg(document, sheet));
        auto *paper = space ? qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()) : nullptr;
        if (!paper)
            throw py::type_error("expected a sheet, not the model space");
        return paper;
    }
    if (auto *space = qobject_cast<GeneralSceneDescription *>(document->activeContainer()))
        if (auto *paper = qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()))
            return paper;
    if (PaperProperties *paper = PaperProperties::find(document))
        return paper;
    throw py::value_error("the document has no sheet — add one with doc.add_sheet()");
}

// Sheets and the model space share one class. What makes a sheet is a paper setup link that
// resolves, and createViewport() uses that to refuse crop shapes drawn on paper.
bool onSheet(Document *document, const DocumentObject *object)
{
    auto *space = qobject_cast<GeneralSceneDescription *>(document->containerOf(object));
    return space && space->paperSetupLink().linkedObject();
}

// Both angles are in degrees. As the presets below show, yaw 0 is the front and 90 the right side,
// and a negative pitch looks down from above: 'top' has -89.99 and 'bottom' 89.99.
struct ViewPose
{
    double yaw = 0, pitch = 0;
};

// The 3D pose `view` asks for; none for a plan viewport.
std::optional<ViewPose> viewPose(py::handle view)
{
    // An empty result stands for a plan viewport, for None as well as for '2d', 'plan' and
    // 'top-2d'. 'top' is different: it gives a 3D pose that looks down.
    if (view.is_none())
        return std::nullopt;
    if (PyUnicode_Check(view.ptr())) {
        const QString name = bridge::textArg(view).trimmed().toLower();
        if (name == QLatin1String("2d") || name == QLatin1String("plan") || name == QLatin1String("top-2d"))
            return std::nullopt;
        static const std::pair<const char *, ViewPose> presets[] = {
            {"iso", {315, -35.264}}, {"front", {0, 0}},     {"back", {180, 0}},    {"right", {90, 0}},
            {"left", {-90, 0}},      {"top", {0, -89.99}}, {"bottom", {0, 89.99}},
        };
        for (const auto &[preset, pose] : presets)
            if (name == QLatin1String(preset))
                return pose;
        throw py::value_error("view must be 'iso', 'front', 'back', 'left', 'right', 'top', 'bottom', '2d', or a "
                              "(yaw, pitch) pair in degrees");
    }
    // The two numbers are used as they come, so (0, 0) is a real pose, the same as 'front', and
    // not a request for a plan.
    if (PyList_Check(view.ptr()) || PyTuple_Check(view.ptr())) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(view);
        if (py::len(pair) != 2)
            throw py::value_error("view (yaw, pitch) must be two numbers in degrees");
        return ViewPose{py::cast<double>(pair[0]), py::cast<double>(pair[1])};
    }
    throw py::type_error("view must be a preset string or a (yaw, pitch) pair");
}

// The organiser a visibility key names: by id among its own kind, else the
// first of that kind whose Label or Name (or, for a class, dashed path) it is.
DocumentObject *organiserNamed(Document *document, const QString &type, const QString &text)
{
    // An id counts only if its object has the wanted type. The id of a layer given among the
    // classes therefore goes on to the name search like any other text.
    if (DocumentObject *byId = document->objectById(UniqueId::fromString(text)); byId && byId->typeName() == type)
        return byId;
    // Without this return, an empty text would match the first organiser whose Label or Name is
    // empty.
    if (text.isEmpty())
        return nullptr;
    // A missing attribute, or one that is not a string, counts as no match, so types with only one
    // of Label and Name pass through the same search.
    const auto same = [&text](const DocumentObject *object, const char *name) {
        auto *attribute = dynamic_cast<const AttributeString *>(object->attributeByName(QLatin1String(name)));
        return attribute && attribute->value().compare(text, Qt::CaseInsensitive) == 0;
    };
    for (const auto &object : document->objects()) {
        if (object->typeName() != type)
            continue;
        // Null for layers and departments, which switches the path comparison off for them.
        const auto *objectType = qobject_cast<const ObjectType *>(object.get());
        if (same(object.get(), "Label") || same(object.get(), "Name")
            || (objectType && objectType->displayPath().compare(text, Qt::CaseInsensitive) == 0))
            return object.get();
    }
    return nullptr;
}

// The per-viewport overrides of one kind as the compact JSON the viewport
// stores; fully visible entries are left out, none is the empty text.
QString visibilityJson(Document *document, py::handle visibility, const char *typeName, const char *word)
{
    // Supplies visibilityMapJson() with a lookup that throws on failure, as that function
    // requires. Text keys are searched by id and name, and an unknown one is quoted in the error;
    // other keys must resolve to exactly one object of the wanted type.
    const QString noun = QString::fromLatin1(word);
    const QString type = QString::fromLatin1(typeName);
    return visibilityMapJson(visibility, noun, [&](py::handle key) {
        if (PyUnicode_Check(key.ptr())) {
            const QString text = bridge::textArg(key).trimmed();
            DocumentObject *target = organiserNamed(document, type, text);
            if (!target)
                throw py::value_error(("no " + noun + " named '" + text + "'").toStdString());
            return target;
        }
        DocumentObject *target = oneObject(document, key, word);
        if (target->typeName() != type)
            throw py::type_error(("expected a " + noun).toStdString());
        return target;
    });
}

// Sets an attribute if the object has one of this name and type and does nothing otherwise. The
// first template argument has to be the attribute's real class: with a wrong one the cast gives
// null and the value is dropped without an error.
template <typename A, typename V>
void store(DocumentObject *object, const char *name, const V &value)
{
    if (auto *attribute = dynamic_cast<A *>(object->attributeByName(QLatin1String(name))))
        attribute->setValue(value);
}

// Works in two halves. The first fills a request from the arguments and may raise at many points;
// the second lets Ops::createViewport() make the viewport and, for a 3D view, sets its camera.
// When bounds is given it takes precedence and crop is not read.
py::object createViewport(py::object crop, py::object sheet, double scale, py::object at, bool deleteCrop,
                          py::object layers, py::object classes, py::object departments, py::object bounds,
                          double margin, py::object view, py::object target)
{
    Document *document = bridge::opDocument();
    // Negated so that NaN is refused together with zero and negative scales.
    if (!(scale > 0))
        throw py::value_error("scale is the N in 1:N and must be positive");
    Ops::ViewportRequest request;
    request.sheet = targetSheet(document, sheet);
    request.scale = scale;
    std::optional<QRectF> box;
    if (!bounds.is_none()) {
        QRectF united;
        for (DocumentObject *object : bridge::objectsArg(document, bounds))
            if (auto *scene = qobject_cast<SceneObject *>(object)) {
                // Objects whose bounds have neither width nor height are left out, so a single
                // point far away does not stretch the crop. A flat line has one of the two and
                // still counts.
                const QRectF b = scene->worldBounds();
                if (!(b.width() == 0.0 && b.height() == 0.0))
                    united = united.isNull() ? b : united.united(b);
            }
        if (united.isNull())
            throw py::value_error("bounds= objects have no area to crop by");
        box = united;
    } else if (crop.is_none()) {
        throw py::value_error("create_viewport needs crop= (shapes or a box) or bounds=");
    } else if (const auto corners = boxCorners(crop)) {
        // Opposite corners may come in any order: (12000, 0) with (0, 8000) gives the same box as
        // (0, 0) with (12000, 8000). Unsorted, the rectangle could have a negative width or height
        // and would fail the area test below.
        const QPointF a = bridge::scenePoint(corners->first), b = bridge::scenePoint(corners->second);
        box = QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    } else {
        QList<SceneObject *> shapes;
        for (DocumentObject *object : bridge::objectsArg(document, crop)) {
            auto *scene = qobject_cast<SceneObject *>(object);
            if (!scene)
                throw py::type_error(
                    "the crop must be drawing objects, a box ((x0, y0), (x1, y1)) mm, or a {min, max} dict");
            if (onSheet(document, scene))
                throw py::value_error("crop shapes must be on the design canvas, not a sheet");
            shapes.append(scene);
        }
        if (shapes.isEmpty())
            throw py::value_error("create_viewport needs at least one crop shape");
        // The outline is taken while the shapes exist. They are only listed for deletion in the
        // request, so a bad argument further down raises with the shapes still on the canvas.
        request.cropPath = Ops::viewportCropFromObjects(shapes);
        if (deleteCrop)
            for (SceneObject *shape : shapes)
                request.objectsToDelete.append(shape);
    }
    if (box) {
        // The margin applies to a box or to bounds, not to crop shapes. For a box 1000 units wide,
        // a margin worth -600 units would give a width of 1000 - 1200 = -200; no rectangle is
        // added then, and the empty path raises just below.
        const double grow = margin * bridge::suPerMm();
        QRectF rect = box->adjusted(-grow, -grow, grow, grow);
        // A margin that shrinks past the middle leaves no area, not a flipped box.
        if (rect.width() > 0 && rect.height() > 0)
            request.cropPath.addRect(rect);
    }
    // Kept in a variable because the camera set-up below frames the same bounds. The test also
    // refuses a path made of one horizontal or vertical line, whose bounds have no area.
    const QRectF cropBounds = request.cropPath.boundingRect();
    if (request.cropPath.isEmpty() || !(cropBounds.width() > 0) || !(cropBounds.height() > 0))
        throw py::value_error("the crop has no area to crop by");
    if (!at.is_none())
        request.position = bridge::scenePoint(at);
    request.designLayerVisibility = visibilityJson(document, layers, "DesignLayer", "layer");
    request.objectTypeVisibility = visibilityJson(document, classes, "ObjectType", "class");
    request.departmentVisibility = visibilityJson(document, departments, "Department", "department");
    // Read before the viewport exists, so that a bad view changes nothing.
    const std::optional<ViewPose> pose = viewPose(view);
    // Tested on the parsed pose, so view='2d' together with a target raises just as leaving view
    // out does.
    if (!pose && !target.is_none())
        throw py::value_error("target= only applies to a 3D viewport (pass view=)");
    const std::optional<QPointF> aim = target.is_none() ? std::nullopt : std::optional(bridge::scenePoint(target));

    Viewport *viewport = Ops::createViewport(document, request);
    if (!viewport)
        throw py::value_error("could not create the viewport");
    if (pose) {
        const QPointF centre = aim ? *aim : cropBounds.center();
        // The larger side sets the camera distance, so wide and tall crops are framed by the same
        // rule. A crop of 8280 x 3000 units gives 8280 / 0.828 = 10000.
        const double size = std::max(cropBounds.width(), cropBounds.height());
        viewport->setSourceKind(QStringLiteral("3d"));
        // Only an empty projection becomes orthographic; a value that the new viewport already has
        // is kept.
        auto *projection = dynamic_cast<AttributeString *>(viewport->attributeByName(QStringLiteral("Projection")));
        if (projection && projection->value().isEmpty())
            projection->setValue(QStringLiteral("orthographic"));
        store<AttributeFloat>(viewport, "CameraYaw", pose->yaw);
        store<AttributeFloat>(viewport, "CameraPitch", pose->pitch);
        store<AttributeVector>(viewport, "CameraTarget", glm::dvec3(centre.x(), centre.y(), 0.0));
        store<AttributeFloat>(viewport, "CameraDistance", size > 0.000001 ? size / 0.828 : 100000.0);
        // Raised after the camera values are stored, so the new count goes with the finished pose.
        if (auto *revision = dynamic_cast<AttributeInt *>(viewport->attributeByName(QStringLiteral("CameraRevision"))))
            revision->setValue(revision->value() + 1);
    }
    return bridge::wrapObject(document, viewport);
}

// --- schedule tables

struct ScheduleTableRef
{
    // Holds no pointer to the table itself. QPointer turns null when the document is destroyed,
    // and the table is looked up by id on use, so a script may keep this value past a deletion or
    // an undo and gets an error instead of a dangling pointer.
    QPointer<Document> document;
    UniqueId id;
};

ScheduleTableObject *resolveScheduleTable(const ScheduleTableRef &ref)
{
    if (!ref.document)
        throw std::runtime_error("the document is closed");
    auto *table = qobject_cast<ScheduleTableObject *>(ref.document->objectById(ref.id));
    if (!table)
        throw std::runtime_error("the schedule table no longer exists (deleted or undone)");
    return table;
}

// The table's linked definition, evaluated as the table operations do.
ScheduleTableResult evaluated(const ScheduleTableRef &ref, ScheduleTableObject *table)
{
    // A table whose link leads to no schedule evaluates to an empty result, so its rows and totals
    // read as empty instead of raising.
    auto *schedule = qobject_cast<ScheduleObject *>(table->scheduleLink().linkedObject());
    return schedule ? ScheduleQuery::evaluateTable(schedule, ref.document) : ScheduleTableResult{};
}

// A live table's drawn values follow the document, or it marks itself stale.
void refresh(const ScheduleTableRef &ref, ScheduleTableObject *table)
{
    // This changes the table, so reading out_of_date or size can alter a live table's drawn
    // values. A table that is not live is left alone.
    if (table->isLive())
        table->applyLiveResult(evaluated(ref, table));
}

// Invalid and null values become None, so a missing number is not mistaken for 0. Booleans,
// integers and floating-point numbers keep their kind in Python, and other types are returned as
// text.
py::object pyFromScheduleValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return py::none();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return py::bool_(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return py::int_(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return py::float_(value.toDouble());
    default:
        return py::cast(value.toString());
    }
}

// The name under which a script finds a cell: the header, else the key, else a name made from the
// position. Positions count from 0, so a third column that has only a format is called 'col2'.
QString scheduleColumnName(const ScheduleTableColumnOut &column, int index)
{
    if (!column.header.isEmpty())
        return column.header;
    if (!column.key.isEmpty())
        return column.key;
    return QStringLiteral("col%1").arg(index);
}

// Pairs cells with columns by position and stops at the shorter of the two lists. Columns of the
// same name share one dict key, and the later cell is the one that stays. With aggregatesOnly,
// columns without a count or sum are left out, as the totals need it.
py::dict rowDict(const ScheduleTableResult &result, const ScheduleTableRow &row, bool aggregatesOnly)
{
    py::dict item;
    const int n = int(std::min(result.columns.size(), row.cells.size()));
    for (int i = 0; i < n; ++i)
        if (!aggregatesOnly || result.columns[i].agg != 0)
            item[py::cast(scheduleColumnName(result.columns[i], i))] = pyFromScheduleValue(row.cells[i].value);
    return item;
}

// The sign of a Python int of any size (bool included).
int intSign(py::handle value)
{
    // Compared as Python objects, since converting 10**30 to a C++ integer would overflow; here it
    // simply gives 1. The comparison returns -1 on an error, and the second one is then skipped so
    // that it does not run with an exception pending.
    const py::int_ zero(0);
    const int above = PyObject_RichCompareBool(value.ptr(), zero.ptr(), Py_GT);
    const int below = above == 0 ? PyObject_RichCompareBool(value.ptr(), zero.ptr(), Py_LT) : 0;
    if (above < 0 || below < 0)
        throw py::error_already_set();
    return above ? 1 : below ? -1 : 0;
}

// A number counts by its sign alone, so 5 sorts ascending like 1 and -3 descending like -1. An
// empty text means no sorting, the same as 'none' and 0.
int scheduleSortFrom(py::handle value)
{
    if (PyLong_Check(value.ptr()))
        return intSign(value);
    const QString word = bridge::textArg(value).toLower();
    if (word == QLatin1String("asc") || word == QLatin1String("ascending") || word == QLatin1String("up"))
        return 1;
    if (word == QLatin1String("desc") || word == QLatin1String("descending") || word == QLatin1String("down"))
        return -1;
    if (word == QLatin1String("none") || word.isEmpty())
        return 0;
    throw py::value_error("sort must be 'asc', 'desc', 'none' or 1 / -1 / 0");
}

// Iterable as Python counts it (also through __getitem__), and not a str.
bool iterableNotText(py::handle value)
{
    if (PyUnicode_Check(value.ptr()))
        return false;
    // Asking for an iterator takes no item, so a generator still delivers all its items to the
    // caller's loop. A TypeError means that the value is not iterable and is cleared; another
    // exception, raised by the object's own code, is passed on.
    PyObject *iterator = PyObject_GetIter(value.ptr());
    if (!iterator) {
        if (!PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        PyErr_Clear();
        return false;
    }
    // PyObject_GetIter() returns a new reference, which has to be given back by hand because no
    // py::object owns it.
    Py_DECREF(iterator);
    return true;
}

// Sets the direction on columns that are already in the list and adds none; columns not named keep
// theirs. An entry that fails leaves the ones before it marked, so callers pass a local list and
// store it in the schedule only after this returns.
void applyScheduleSort(QList<ScheduleTableColumn> &columns, py::handle sort)
{
    if (!iterableNotText(sort))
        throw py::type_error("sort must be a list of column identifiers");
    for (py::handle entry : py::iter(sort)) {
        QString name;
        // Applies to a bare identifier, a dict without 'dir' and a tuple with one item.
        // ('Wattage', 'desc') turns it into -1.
        int direction = 1;
        if (PyUnicode_Check(entry.ptr())) {
            name = bridge::textArg(entry);
        } else if (PyDict_Check(entry.ptr())) {
            const py::dict d = py::reinterpret_borrow<py::dict>(entry);
            // 'field' is preferred where a dict has both names.
            name = d.contains("field") ? bridge::textArg(d["field"]) : d.contains("header") ? bridge::textArg(d["header"]) : QString();
            if (d.contains("dir"))
                direction = scheduleSortFrom(d["dir"]);
        } else if (PyTuple_Check(entry.ptr())) {
            const py::tuple t = py::reinterpret_borrow<py::tuple>(entry);
            name = bridge::textArg(t[0]);
            if (t.size() >= 2)
                direction = scheduleSortFrom(t[1]);
        } else {
            throw py::type_error("each sort entry is a column identifier, a dict or a tuple");
        }
        // Key, header and format are compared in any letter case, and the first column that
        // matches one of them is taken. Where two columns show the same field, naming the field
        // reaches the first one only; a distinct header is needed to reach the other.
        const auto named = [&name](const ScheduleTableColumn &c) {
            return c.key.compare(name, Qt::CaseInsensitive) == 0 || c.header.compare(name, Qt::CaseInsensitive) == 0
                   || c.format.compare(name, Qt::CaseInsensitive) == 0;
        };
        const auto found = std::find_if(columns.begin(), columns.end(), named);
        if (found == columns.end())
            throw py::value_error(("sort names a column not in the table: " + name).toStdString());
        found->sort = direction;
    }
}

// Turns one item of the columns argument into a column. A text is just the attribute key; a dict
// is read entry by entry, and members it does not mention keep the defaults of
// ScheduleTableColumn.
ScheduleTableColumn scheduleColumn(py::handle item)
{
    ScheduleTableColumn column;
    if (PyUnicode_Check(item.ptr())) {
        column.key = bridge::textArg(item);
        if (column.key.isEmpty())
            throw py::value_error("a schedule column key cannot be empty");
        return column;
    }
    if (!PyDict_Check(item.ptr()))
        throw py::type_error("each schedule column is an attribute key or a dict {field, ...}");
    const py::dict d = py::reinterpret_borrow<py::dict>(item);
    if (d.contains("field"))
        column.key = bridge::textArg(d["field"]);
    else if (d.contains("key"))
        column.key = bridge::textArg(d["key"]);
    if (d.contains("format"))
        column.format = bridge::textArg(d["format"]);
    if (d.contains("header"))
        column.header = bridge::textArg(d["header"]);
    if (d.contains("align")) {
        const py::object align = d["align"];
        if (PyLong_Check(align.ptr())) {
            // Compared in Python, so an int too large for C++ is refused, not
            // a conversion failure.
            const py::int_ three(3);
            const int above = PyObject_RichCompareBool(align.ptr(), three.ptr(), Py_GT);
            if (above < 0)
                throw py::error_already_set();
            // 10**30 is caught by the first half and -1 by the second, both as a ValueError. What
            // gets past lies in 0..3, so the cast that follows cannot overflow.
            if (above || intSign(align) < 0)
                throw py::value_error("align must be 0 (auto), 1 (left), 2 (centre) or 3 (right)");
            column.align = py::cast<int>(align);
        } else {
            const QString word = bridge::textArg(align).toLower();
            if (word == QLatin1String("auto"))
                column.align = 0;
            else if (word == QLatin1String("left"))
                column.align = 1;
            else if (word == QLatin1String("center") || word == QLatin1String("centre"))
                column.align = 2;
            else if (word == QLatin1String("right"))
                column.align = 3;
            else
                throw py::value_error("align must be 'auto', 'left', 'center' or 'right'");
        }
    }
    if (d.contains("width"))
        column.width = py::cast<double>(d["width"]);
    if (d.contains("widthMode")) {
        const QString mode = bridge::textArg(d["widthMode"]).toLower();
        // 'fixed' and '1' give 1. Other words, 'auto' among them, give 0 without an error.
        column.widthMode = mode == QLatin1String("fixed") || mode == QLatin1String("1") ? 1 : 0;
    }
    if (d.contains("sort"))
        column.sort = scheduleSortFrom(d["sort"]);
    if (d.contains("count") && py::cast<bool>(d["count"]))
        column.agg = 1;
    // Tested after 'count', so a dict that sets both ends up as a sum. A false value leaves the
    // aggregate as it is.
    if (d.contains("sum") && py::cast<bool>(d["sum"]))
        column.agg = 2;
    // The 'value' entry is read only together with 'filter', since it is the operand of that
    // filter.
    if (d.contains("filter")) {
        column.filterOp = bridge::textArg(d["filter"]);
        if (d.contains("value"))
            column.filterValue = bridge::textArg(d["value"]);
    }
    // A count needs no field, so {'count': True} is a complete column. A dict with only a header
    // or a width has nothing to show and is refused.
    if (column.key.isEmpty() && column.format.isEmpty() && column.agg == 0)
        throw py::value_error("each schedule column dict needs a 'field', 'format', 'count' or 'sum'");
    return column;
}

// Stores where the rows come from. The kinds are 0 type, 1 layer, 2 class, 3 department and 4 ids.
// Kind 0 keeps its name in the object type, 1 to 3 keep theirs in the source value, and 4 uses the
// id list.
void applySource(Document *document, ScheduleObject *schedule, py::handle source)
{
    if (!PyDict_Check(source.ptr()))
        throw py::type_error("source must be a dict, e.g. {'class': 'Lighting-Moving Light'}");
    const py::dict d = py::reinterpret_borrow<py::dict>(source);
    // The schedule has a single source kind, so two entries could not both be stored. The test
    // also rules out an empty dict, for which reading the first entry below would not be valid.
    if (d.size() != 1)
        throw py::value_error("source must name exactly one of 'type', 'layer', 'class', 'department' or 'ids'");
    const auto [key, value] = *d.begin();
    // A key that is not a text leaves this empty and ends in the error at the bottom.
    const QString kind = PyUnicode_Check(key.ptr()) ? bridge::textArg(key) : QString();
    if (kind == QLatin1String("type")) {
        schedule->setSourceKind(0);
        schedule->setScheduleObjectType(bridge::textArg(value));
    } else if (kind == QLatin1String("layer") || kind == QLatin1String("class") || kind == QLatin1String("department")) {
        schedule->setSourceKind(kind == QLatin1String("layer") ? 1 : kind == QLatin1String("class") ? 2 : 3);
        schedule->setSourceValue(bridge::textArg(value));
    } else if (kind == QLatin1String("ids")) {
        schedule->setSourceKind(4);
        QStringList ids;
        // The objects are resolved now and stored as ids, so the list is fixed: an object added to
        // the document later does not join it.
        for (DocumentObject *object : bridge::objectsArg(document, value))
            ids << object->id().toString();
        schedule->setSourceIdList(ids);
    } else {
        throw py::value_error("source must name one of 'type', 'layer', 'class', 'department' or 'ids'");
    }
}

// The order in which arguments are applied decides which one wins. The preset comes first and the
// others are laid over it. The source follows the type, so its source kind replaces the one that
// type has set. Given columns replace the preset's columns as a whole.
py::object scheduleTable(py::object columns, py::object at, py::object source, py::object type, bool subtypes,
                         bool summarise, const std::string &nameText, py::object filter, py::object sort, py::object group,
                         py::object preset)
{
    Document *document = bridge::opDocument();
    // The definition is filled and checked off the document; it joins it only
    // once every argument has been read.
    auto definition = std::make_unique<ScheduleObject>();
    // This pointer stays good after the unique_ptr is moved into the document, because only the
    // ownership moves and not the object. Until that move, an exception destroys the definition
    // together with the local variable.
    ScheduleObject *schedule = definition.get();
    if (!preset.is_none()) {
        const QString word = bridge::textArg(preset).toLower();
        if (word == QLatin1String("instrument_schedule"))
            SchedulePresets::applyInstrumentSchedule(schedule);
        else if (word == QLatin1String("equipment_summary"))
            SchedulePresets::applyEquipmentSummary(schedule);
        else
            throw py::value_error("preset must be 'instrument_schedule' or 'equipment_summary'");
    }
    if (const QString name = fromUtf8(nameText); !name.isEmpty())
        schedule->setLabel(name);
    if (!type.is_none()) {
        schedule->setSourceKind(0);
        schedule->setScheduleObjectType(bridge::textArg(type));
    }
    if (!source.is_none())
        applySource(document, schedule, source);
    // Set on every call, so the default True also replaces what a preset may have chosen, unlike
    // the optional arguments around it.
    schedule->setIncludeSubtypes(subtypes);
    if (!filter.is_none())
        schedule->setFilterExpr(bridge::textArg(filter));
    if (!group.is_none())
        schedule->setGroupKey(bridge::textArg(group));
    if (!columns.is_none()) {
        // A text can be iterated too, and columns='Wattage' would otherwise be read as seven
        // columns of one letter each.
        if (!iterableNotText(columns))
            throw py::type_error("columns must be a list of attribute keys or column dicts");
        QList<ScheduleTableColumn> list;
        for (py::handle item : py::iter(columns))
            list.append(scheduleColumn(item));
        if (list.isEmpty())
            throw py::value_error("schedule_table needs at least one column");
        if (!sort.is_none())
            applyScheduleSort(list, sort);
        // Mode 0 groups matching objects and mode 1 lists one row per object. It is set only along
        // with given columns; a preset that supplies the columns also keeps its own row mode.
        schedule->setRowMode(summarise ? 0 : 1);
        schedule->setTableColumnList(list);
    } else {
        // With no columns argument, the ones the preset has put into the definition are used. They
        // are written back only when a sort has changed them.
        QList<ScheduleTableColumn> list = schedule->tableColumnList();
        if (list.isEmpty())
            throw py::value_error("schedule_table needs columns= (or a preset= that supplies them)");
        if (!sort.is_none()) {
            applyScheduleSort(list, sort);
            schedule->setTableColumnList(list);
        }
    }
    // The default is given directly in scene units, without scenePoint(). On a sheet it is only a
    // starting place, since the table is moved to a free spot afterwards.
    const QPointF point = at.is_none() ? QPointF(300.0, 300.0) : bridge::scenePoint(at);

    // The definition has no place on a canvas, so it is added with no active container. The old
    // container has to be back before the table is created, because the table is drawn on the
    // active canvas.
    DocumentObject *active = document->activeContainer();
    document->setActiveContainer(nullptr);
    document->addObject(std::move(definition));
    document->setActiveContainer(active);
    ScheduleTableObject *table = Ops::createScheduleTable(document, schedule, point, true);
    if (!table)
        throw py::value_error("could not build the schedule table");
    // Without `at`, on a sheet, it goes where the panel's Insert on sheet puts
    // it: clear of what the sheet shows.
    const auto *space = qobject_cast<const GeneralSceneDescription *>(active);
    if (at.is_none() && !Ops::moveScheduleTableClearOnSheet(document, space, table)) {
        // Read before the deletion, because the message needs a size that is gone with the table.
        // Scene units divided by 10 give mm, so 1850 x 900 is reported as 185 x 90 mm. The
        // definition is deleted along with the table, so a failed call leaves no schedule behind.
        const QRectF bounds = table->worldBounds().normalized();
        // Its cells with it.
        Ops::deleteObjects(document, {table->id(), schedule->id()});
        throw py::value_error(QStringLiteral("the schedule table (%1 x %2 mm) does not fit on this sheet without "
                                             "covering what it already shows; make room or pass at=(x, y)")
                                  .arg(bounds.width() / 10.0, 0, 'f', 0)
                                  .arg(bounds.height() / 10.0, 0, 'f', 0)
                                  .toStdString());
    }
    return py::cast(ScheduleTableRef{document, table->id()});
}

// ScheduleTableRef does not derive from ObjRef, so the general object attributes are reached
// through the object property. The data properties evaluate the whole definition on each access; a
// script that loops over the rows does better to keep them in a variable.
void bindScheduleTable(py::module_ &m)
{
    py::class_<ScheduleTableRef>(m, "ScheduleTable",
                                 "A placed, LIVE schedule table (vro.ops.paperwork.schedule_table). Its values\n"
                                 "track the document; read them with .rows / .totals, re-fit its structure with\n"
                                 ".update() when .out_of_date, and export with .to_csv(). Sizes are mm.")
        .def_property_readonly(
            "id", [](const ScheduleTableRef &ref) { return ref.id.toString(); },
            "The table object's id (also vro.doc().object(id)).")
        .def_property_readonly(
            "exists", [](const ScheduleTableRef &ref) { return ref.document && ref.document->objectById(ref.id); },
            "False once the table has been deleted or undone.")
        .def_property_readonly(
            "object",
            [](const ScheduleTableRef &ref) { return bridge::wrapObject(ref.document, resolveScheduleTable(ref)); },
            "The underlying vro.Object (for style attributes, layer/class, deletion).")
        .def_property_readonly(
            "error",
            [](const ScheduleTableRef &ref) -> py::object {
                const ScheduleTableResult result = evaluated(ref, resolveScheduleTable(ref));
                return result.filterError.isEmpty() ? py::object(py::none()) : py::cast(result.filterError);
            },
            "The filter-expression parse error as a string, or None when the query is\n"
            "valid. A bad filter matches nothing rather than raising.")
        .def_property_readonly(
            "rows",
            [](const ScheduleTableRef &ref) {
                const ScheduleTableResult result = evaluated(ref, resolveScheduleTable(ref));
                py::list rows;
                // Rows of other kinds, totals among them, stand in the same list, so the kind has
                // to be tested. False asks rowDict() for every column.
                for (const ScheduleTableRow &row : result.rows)
                    if (row.kind == ScheduleRowKind::Data)
                        rows.append(rowDict(result, row, false));
                return rows;
            },
            "The live detail rows, each a dict keyed by column header (or field). Values\n"
            "are the raw cell values. Re-evaluated on every access, so a fixture edit is\n"
            "reflected immediately (before any .update()).\n"
            "Example: [row['Channel'] for row in t.rows]")
        .def_property_readonly(
            "totals",
            [](const ScheduleTableRef &ref) {
                const ScheduleTableResult result = evaluated(ref, resolveScheduleTable(ref));
                py::dict totals;
                // Cells of Total rows are gathered into one dict, and only count and sum columns
                // are taken. A 'Wattage' column summed to 1200 gives {'Wattage': 1200}, while a
                // plain 'Channel' column does not appear.
                for (const ScheduleTableRow &row : result.rows)
                    if (row.kind == ScheduleRowKind::Total)
                        for (const auto &[key, value] : rowDict(result, row, true))
                            totals[key] = value;
                return totals;
            },
            "The grand-total aggregates (a dict of count / sum columns keyed by header).\n"
            "Empty when the table has no aggregate columns.")
        .def_property_readonly(
            "out_of_date",
            [](const ScheduleTableRef &ref) {
                ScheduleTableObject *table = resolveScheduleTable(ref);
                // Without this step the answer could describe the table as it was before the
                // latest edits to the document.
                refresh(ref, table);
                return table->isOutOfDate();
            },
            "True when the live rows no longer fit the built structure (rows added /\n"
            "removed or columns changed) — the table is drawn stale until .update().")
        .def(
            "update",
            [](const ScheduleTableRef &ref) {
                ScheduleTableObject *table = resolveScheduleTable(ref);
                Ops::updateScheduleTable(ref.document, table);
            },
            "Re-fit the table to its current rows in one undoable 'Update Table' step\n"
            "(rebuilds the cells and clears out_of_date). No-op for a snapshot table.")
        .def_property_readonly(
            "size",
            [](const ScheduleTableRef &ref) {
                ScheduleTableObject *table = resolveScheduleTable(ref);
                // Refreshed before it is measured, so that the size belongs to the current values.
                // The sizes come in scene units and are turned into mm below.
                refresh(ref, table);
                const Ops::ScheduleTableSize size = Ops::scheduleTableSize(table);
                py::dict result;
                result["width"] = size.width / bridge::suPerMm();
                result["height"] = size.height / bridge::suPerMm();
                result["flow_columns"] = size.flowColumns;
                return result;
            },
            "The laid-out size as {'width', 'height' (mm), 'flow_columns'} across all\n"
            "side-by-side overflow columns.")
        .def(
            "to_csv",
            [](const ScheduleTableRef &ref, const std::string &pathText, bool raw) {
                const QString path = fromUtf8(pathText);
                // Evaluated anew, so the file holds the document's present values even where the
                // drawn table is out of date. Group rows and totals are written too, so a program
                // that reads the file has to expect more than detail rows.
                const ScheduleTableResult result = evaluated(ref, resolveScheduleTable(ref));
                ScheduleCsv::Options options;
                options.includeHeader = true;
                options.rawValues = raw;
                options.includeGroupRows = true;
                options.includeTotals = true;
                if (!ScheduleCsv::saveFile(path, ScheduleCsv::write(result, options)))
                    throw std::runtime_error(("could not open CSV file for writing: " + path).toStdString());
            },
            py::arg("path"), py::arg("raw") = false,
            "Write the evaluated rows to a UTF-8 CSV file (RFC-4180). raw=True writes the\n"
            "unformatted values (no unit suffixes) for round-tripping into Lightwright /\n"
            "a console; the default writes the formatted display strings.\n"
            "Example: t.to_csv('schedule.csv')");
}

// --- title block parts and layouts

struct AnchorPreset
{
    const char *name;
    double fx, fy; // as stored: fy down from the top
};
// Used in both directions: slotsFrom() looks up a name and slotTo() looks up the fractions. The
// second search compares doubles with ==, which works because 0, 0.5 and 1 are exact in binary. A
// new preset needs values that survive storage unchanged, or it will be read back as a pair.
const AnchorPreset kAnchors[] = {
    {"top-left", 0, 0},    {"top", 0.5, 0},    {"top-right", 1, 0},    {"left", 0, 0.5},     {"center", 0.5, 0.5},
    {"right", 1, 0.5},     {"bottom-left", 0, 1}, {"bottom", 0.5, 1}, {"bottom-right", 1, 1},
};

TitleBlockLayout *layoutArg(Document *document, py::handle value)
{
    auto *layout = qobject_cast<TitleBlockLayout *>(bridge::libraryContentArg(document, value, QStringLiteral("title-block")));
    if (!layout)
        throw py::type_error("expected a title block layout");
    return layout;
}

// 'sheet' in any letter case gives a default Ref, the kind 0 that refTo() writes as 'sheet' again.
// Other text becomes kind 1 with that slot id. Whether such a slot exists is not looked at here,
// because the full list is needed for that.
tbl::Ref refFrom(py::handle value)
{
    const QString text = bridge::textArg(value);
    if (text.compare(QLatin1String("sheet"), Qt::CaseInsensitive) == 0)
        return {};
    return {1, text};
}

py::str refTo(const tbl::Ref &ref)
{
    return py::str((ref.kind == 0 ? QStringLiteral("sheet") : ref.slot).toStdString());
}

// The codes run from the low edge to the high one: 'left' or 'top' is 0, the centre 1, and 'right'
// or 'bottom' 2. slotTo() uses the same codes as indexes into its edge names, so both have to
// change together.
int edgeFrom(py::handle value, const char *low, const char *high, const char *message)
{
    const QString word = bridge::textArg(value).toLower();
    if (word == QLatin1String(low))
        return 0;
    if (word == QLatin1String("center") || word == QLatin1String("centre"))
        return 1;
    if (word == QLatin1String(high))
        return 2;
    throw py::value_error(message);
}

// Reads both ends of one stretch axis into the reference parameters. ('sheet', 'left', 'A',
// 'right') puts the start on the sheet with edge 0 and the end on slot A with edge 2.
void fillFrom(py::handle value, const char *axis, tbl::Ref &start, qint32 &startEdge, tbl::Ref &end, qint32 &endEdge)
{
    // The axis has to be passed as 'fill_h' or 'fill_v', because its sixth character decides which
    // edge words are accepted.
    const bool horizontal = axis[5] == 'h';
    const py::sequence four = py::reinterpret_borrow<py::sequence>(value);
    if (!PySequence_Check(value.ptr()) || py::len(four) != 4)
        throw py::value_error(std::string(axis) + " is (start_ref, start_edge, end_ref, end_edge)");
    const char *low = horizontal ? "left" : "top";
    const char *high = horizontal ? "right" : "bottom";
    const char *bad = horizontal ? "fill_h edges are 'left', 'center' or 'right'"
                                 : "fill_v edges are 'top', 'center' or 'bottom'";
    start = refFrom(four[0]);
    startEdge = edgeFrom(four[1], low, high, bad);
    end = refFrom(four[2]);
    endEdge = edgeFrom(four[3], low, high, bad);
}

// Reads and checks the whole list without changing the document. Callers store the result in one
// step, so one bad slot keeps all of them out.
QList<tbl::Slot> slotsFrom(Document *document, py::handle slotList)
{
    static const char *const kKeys[] = {"id", "part", "anchor", "relative_to", "offset", "fill_h", "fill_v"};
    QList<tbl::Slot> list;
    for (py::handle item : py::iter(slotList)) {
        if (!PyDict_Check(item.ptr()))
            throw py::type_error("each slot must be a dict");
        const py::dict d = py::reinterpret_borrow<py::dict>(item);
        // Unknown keys are refused before anything else is read, so a misspelt 'relativeto' raises
        // instead of leaving the slot anchored to the sheet unnoticed.
        for (const auto &[key, value] : d) {
            const QString name = PyUnicode_Check(key.ptr()) ? bridge::textArg(key) : QString::fromStdString(py::str(key));
            if (std::none_of(std::begin(kKeys), std::end(kKeys), [&name](const char *k) { return name == QLatin1String(k); }))
                throw py::value_error(("unknown slot key '" + name + "'").toStdString());
        }
        if (!d.contains("id"))
            throw py::value_error("every slot needs an 'id'");
        tbl::Slot slot;
        slot.id = bridge::textArg(d["id"]);
        const std::string label = "slot '" + slot.id.toStdString() + "': ";
        // 'part': None and a missing 'part' both give an empty slot. A part is stored as the text
        // of its id, which slotTo() and Layout.part() turn back into the object.
        if (d.contains("part") && !py::object(d["part"]).is_none()) {
            auto *part = qobject_cast<Asset *>(
                bridge::libraryContentArg(document, d["part"], QStringLiteral("title-block-part")));
            if (!isTitleBlockPartAsset(part))
                throw py::type_error(label + "part must be a title block part");
            slot.part = part->id().toString();
        }
        tbl::SlotRule &rule = slot.rule;
        if (d.contains("relative_to"))
            rule.anchorRef = refFrom(d["relative_to"]);
        // Mode 0 anchors to the sheet and 1 to another slot. It is derived from the reference so
        // that the two agree; a fill further down replaces either value with 2.
        rule.mode = rule.anchorRef.kind == 0 ? 0 : 1;
        const py::object anchor = d.contains("anchor") ? py::object(d["anchor"]) : py::object(py::str("bottom-right"));
        if (PyUnicode_Check(anchor.ptr())) {
            // The table knows only the spelling 'center', so 'Bottom-Right' is lowered and
            // 'centre' is respelt before the search.
            const QString name = bridge::textArg(anchor).toLower().replace(QStringLiteral("centre"), QStringLiteral("center"));
            const auto found = std::find_if(std::begin(kAnchors), std::end(kAnchors),
                                            [&name](const AnchorPreset &a) { return name == QLatin1String(a.name); });
            if (found == std::end(kAnchors))
                throw py::value_error(label + "unknown anchor '" + name.toStdString() + "'");
            rule.fx = found->fx;
            rule.fy = found->fy;
        } else {
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(anchor);
            rule.fx = py::cast<double>(pair[0]);
            // Scripts count the vertical fraction upwards, but it is stored downwards from the
            // top. (0.25, 0) becomes fx 0.25 and fy 1, a point on the bottom edge, which agrees
            // with the preset 'bottom-left' having fy 1.
            rule.fy = 1.0 - py::cast<double>(pair[1]);
        }
        if (d.contains("offset")) {
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(d["offset"]);
            // Kept in mm and not converted to scene units, unlike the stretch lines and minimum
            // sizes of a part. Only the direction of Y changes: (5, 3), right and up, is stored as
            // 5 and -3.
            rule.offX = py::cast<double>(pair[0]);
            rule.offY = -py::cast<double>(pair[1]);
        }
        // A slot may fill both ways, since each block sets only the flag and ends of its own axis.
        // The anchor and offset read above stay in the rule, and slotTo() goes on reporting them.
        if (d.contains("fill_h")) {
            rule.mode = 2;
            rule.fillH = true;
            fillFrom(d["fill_h"], "fill_h", rule.hStart, rule.hStartE, rule.hEnd, rule.hEndE);
        }
        if (d.contains("fill_v")) {
            rule.mode = 2;
            rule.fillV = true;
            fillFrom(d["fill_v"], "fill_v", rule.vStart, rule.vStartE, rule.vEnd, rule.vEndE);
        }
        list.append(slot);
    }
    // Run once the list is complete, because a reference is judged by the slots that come before
    // it. The messages are joined, so a script learns of several bad slots from one error.
    const QList<tbl::Warning> warnings = tbl::validateSlots(list);
    if (!warnings.isEmpty()) {
        QStringList messages;
        for (const tbl::Warning &warning : warnings)
            messages << warning.message;
        throw py::value_error(("invalid slots: " + messages.join(QStringLiteral("; "))).toStdString());
    }
    return list;
}

// The reverse of slotsFrom(), with the same keys. The id, part, reference and anchor are written
// for each slot; an offset of zero and fills that are not in use are left out.
py::dict slotTo(Document *document, const tbl::Slot &slot)
{
    static const char *const kEdgesX[] = {"left", "center", "right"};
    static const char *const kEdgesY[] = {"top", "center", "bottom"};
    // A stored edge outside 0..2 reads as 'center' instead of indexing past the three names.
    const auto edge = [](const char *const names[], qint32 e) { return names[e >= 0 && e <= 2 ? e : 1]; };
    const tbl::SlotRule &rule = slot.rule;
    py::dict item;
    item["id"] = slot.id;
    DocumentObject *part = slot.part.isEmpty() ? nullptr : document->objectById(UniqueId::fromString(slot.part));
    item["part"] = bridge::wrapObject(document, part);
    item["relative_to"] = refTo(rule.anchorRef);
    // Fractions that match no preset are returned as a pair with the vertical one counted upwards
    // again: fx 0.25 and fy 0.75 give (0.25, 0.25).
    const auto preset = std::find_if(std::begin(kAnchors), std::end(kAnchors),
                                     [&rule](const AnchorPreset &a) { return a.fx == rule.fx && a.fy == rule.fy; });
    if (preset != std::end(kAnchors))
        item["anchor"] = preset->name;
    else
        item["anchor"] = py::make_tuple(rule.fx, 1.0 - rule.fy);
    // Adding 0.0 removes a negative zero. With offX 5 and offY 0, the negation alone would give
    // -0.0, and Python would show the offset as (5.0, -0.0).
    if (rule.offX != 0.0 || rule.offY != 0.0)
        item["offset"] = py::make_tuple(rule.offX, -rule.offY + 0.0);
    // Both the mode and the flag are required, so fill data in a rule of another mode is not
    // reported.
    if (rule.mode == 2 && rule.fillH)
        item["fill_h"] = py::make_tuple(refTo(rule.hStart), edge(kEdgesX, rule.hStartE), refTo(rule.hEnd),
                                        edge(kEdgesX, rule.hEndE));
    if (rule.mode == 2 && rule.fillV)
        item["fill_v"] = py::make_tuple(refTo(rule.vStart), edge(kEdgesY, rule.vStartE), refTo(rule.vEnd),
                                        edge(kEdgesY, rule.vEndE));
    return item;
}

// The arguments that can be wrong are read before buildTitleBlockPartFromObjects() takes the
// drawings into the part, so a bad word or number leaves them where they were. The name, stretch
// settings and minimum sizes are then set on the finished part.
py::object titleBlockPart(py::object objects, const std::string &name, py::object origin, py::object stretch,
                          py::object stretchLine, py::object stretchLineV, py::object minWidth, py::object minHeight,
                          bool place)
{
    Document *document = bridge::opDocument();
    QList<SceneObject *> parts;
    QRectF united;
    for (DocumentObject *object : bridge::objectsArg(document, objects)) {
        auto *scene = qobject_cast<SceneObject *>(object);
        if (!scene)
            throw py::type_error("title_block_part takes drawing objects");
        parts.append(scene);
        united = united.isNull() ? scene->worldBounds() : united.united(scene->worldBounds());
    }
    if (parts.isEmpty())
        throw py::value_error("title_block_part needs at least one object");
    QPointF point;
    if (PyUnicode_Check(origin.ptr())) {
        // Scene Y runs down: the plan's bottom is the rectangle's larger y.
        const QString word = bridge::textArg(origin).toLower();
        if (word == QLatin1String("bottom-right"))
            point = united.bottomRight();
        else if (word == QLatin1String("bottom-left"))
            point = united.bottomLeft();
        else if (word == QLatin1String("top-left"))
            point = united.topLeft();
        else if (word == QLatin1String("top-right"))
            point = united.topRight();
        else if (word == QLatin1String("center") || word == QLatin1String("centre"))
            point = united.center();
        else
            throw py::value_error(
                "origin must be 'bottom-right', 'bottom-left', 'top-left', 'top-right', 'center' or an (x, y) point");
    } else {
        point = bridge::scenePoint(origin);
    }
    // The codes are 0 horizontal, 1 vertical and 2 both. An optional is needed because 0 is a real
    // axis and cannot also mean that the part does not stretch.
    std::optional<int> axis;
    if (!stretch.is_none()) {
        const QString word = bridge::textArg(stretch).toLower();
        if (word == QLatin1String("horizontal"))
            axis = 0;
        else if (word == QLatin1String("vertical"))
            axis = 1;
        else if (word == QLatin1String("both"))
            axis = 2;
        else
            throw py::value_error("stretch must be 'horizontal', 'vertical' or 'both'");
    }
    // Converts mm to scene units and keeps None as an empty value, so a minimum width that was not
    // given is not stored as a minimum of zero.
    const auto mmArg = [](py::handle value) {
        return value.is_none() ? std::nullopt : std::optional<double>(py::cast<double>(value) * bridge::suPerMm());
    };
    // Stretch lines mean nothing to a part that does not stretch, so they are
    // not read without `stretch`.
    const std::optional<double> line = axis ? mmArg(stretchLine) : std::nullopt;
    const std::optional<double> lineV = axis ? mmArg(stretchLineV) : std::nullopt;
    const std::optional<double> width = mmArg(minWidth), height = mmArg(minHeight);

    Asset *part = buildTitleBlockPartFromObjects(document, parts, nullptr, glm::dvec3(point.x(), point.y(), 0.0), place);
    if (!part)
        throw py::value_error("could not build the title block part");
    part->setName(fromUtf8(name));
    if (axis) {
        part->setStretchEnabled(true);
        part->setStretchAxis(*axis);
        // Distances are given with Y up while scene Y runs down, so a height changes its sign and
        // a horizontal distance does not. stretch_line=20 is stored as +20 mm for 'horizontal' and
        // 'both', but as -20 mm for 'vertical'. stretch_line_v is a height whatever the axis, so
        // it is negated in each case.
        if (line)
            part->setStretchLinePosition(*axis == 1 ? -*line : *line);
        if (lineV)
            part->setStretchLinePositionV(-*lineV);
    }
    // The minimum sizes do not depend on the stretch setting and are stored for a rigid part as
    // well.
    if (width)
        store<AttributeFloat>(part, "MinimumWidth", *width);
    if (height)
        store<AttributeFloat>(part, "MinimumHeight", *height);
    return bridge::wrapObject(document, part);
}

// The slots are checked before the layout is added, so a bad slot does not leave an empty layout
// in the document. The layout is library content and is therefore made with no active container,
// which is restored before the name and slots are set.
py::object titleBlockLayout(const std::string &name, py::object slotList)
{
    Document *document = bridge::opDocument();
    const QList<tbl::Slot> list = slotsFrom(document, slotList);
    DocumentObject *active = document->activeContainer();
    document->setActiveContainer(nullptr);
    auto *layout = document->addObject<TitleBlockLayout>();
    document->setActiveContainer(active);
    layout->setName(fromUtf8(name));
    layout->setSlots(list);
    return bridge::wrapObject(document, layout);
}

// Takes the document from readDocument(), where the functions that change something use
// opDocument(), because this one only reads.
py::list layoutSlots(py::object layoutValue)
{
    Document *document = bridge::readDocument();
    py::list result;
    for (const tbl::Slot &slot : layoutArg(document, layoutValue)->layoutSlots())
        result.append(slotTo(document, slot));
    return result;
}

// The new slots are built and checked before setSlots() is called, so the old ones stay when
// something is wrong. This function does not sync any sheet itself; TitleBlock.refresh() rebuilds
// an instance that is already placed.
void setLayoutSlots(py::object layoutValue, py::object slotList)
{
    Document *document = bridge::opDocument();
    TitleBlockLayout *layout = layoutArg(document, layoutValue);
    layout->setSlots(slotsFrom(document, slotList));
}

// A layout of None takes the title block off the given sheet. Together with default=True it is
// refused, because the document default has to point at a layout. Sheet and default may be given
// in one call, and the default link is then set first.
py::object assignTitleBlock(py::object layoutValue, py::object sheet, bool makeDefault)
{
    Document *document = bridge::opDocument();
    TitleBlockLayout *layout = layoutValue.is_none() ? nullptr : layoutArg(document, layoutValue);
    if (sheet.is_none() && !makeDefault)
        throw py::value_error("give a sheet, default=True, or both");
    if (makeDefault && !layout)
        throw py::value_error("the document default needs a layout");
    // The sheet is resolved before the default changes, so a bad sheet
    // changes nothing.
    PaperProperties *paper = nullptr;
    if (!sheet.is_none()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(bridge::canvasArg(document, sheet));
        paper = space ? qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()) : nullptr;
        if (!paper)
            throw py::type_error("expected a sheet, not the model space");
    }
    // findOrCreate() provides the project info object on demand, so a document that has none yet
    // can still be given a default layout.
    if (makeDefault)
        ProjectInfo::findOrCreate(document)->defaultTitleBlockLayout().setLink(layout);
    // Only the default was asked for. No sheet is synced, so sheets that already exist keep their
    // title blocks and there is no instance to return.
    if (!paper)
        return py::none();
    // The link has to be set or cleared before the sync, which works from it. The instance is
    // looked up only after the sync, since that step may have made a new one or removed the old
    // one.
    if (layout)
        paper->titleBlockLayout().setLink(layout);
    else
        paper->titleBlockLayout().clearLink();
    syncSheetTitleBlock(document, paper, QString());
    return bridge::wrapObject(document, sheetTitleBlock(document, paper));
}

// The item and the host are checked while the script is still running, so these mistakes raise at
// the calling line. The export itself is handed to deferAfterRun(), and its result can no longer
// reach the script.
void exportToLibrary(py::object item)
{
    Document *document = bridge::readDocument();
    DocumentObject *object = oneObject(document, item, "asset or layout");
    if (!qobject_cast<TitleBlockLayout *>(object) && !qobject_cast<Asset *>(object))
        throw py::type_error("export takes an asset (title block part, data tag style, symbol) or a title block layout");
    if (!host().exportToLibrary)
        throw std::runtime_error("library export is not available in this host");
    // The id, not the object: whatever the rest of the run does to it, the
    // export looks it up again.
    const UniqueId id = object->id();
    deferAfterRun([id] {
        // Tested again because this runs later than the first test, and calling an empty
        // std::function would throw. No script line is left to raise in by then, so a failure goes
        // to showError() where the host provides it.
        if (!host().exportToLibrary)
            return;
        const QString error = host().exportToLibrary(id);
        if (!error.isEmpty() && host().showError)
            host().showError(QStringLiteral("Library export failed: ") + error);
    });
}

} // namespace

// Looks vro.ops.paperwork and vro.library up instead of creating them, so both submodules have to
// be made first; a missing one raises an AttributeError while the module is being set up.
void bindPaperworkOps(py::module_ &m)
{
    py::module_ paperwork = m.attr("ops").attr("paperwork").cast<py::module_>();
    paperwork.doc() = py::str("Paperwork content — data tags, data tag styles, title block parts and\n"
                              "layouts. Makes the same objects the paperwork tools and the Library do,\n"
                              "so script-made content places and exports like hand-made content.\n"
                              "Points and sizes are mm, plan Y up.");
    // pybind11 matches these entries to the C++ parameters by position, not by name. Two entries
    // swapped here would hand their values to the wrong parameters, and the compiler would not
    // notice, as most of them are py::object. Entries after py::kw_only() can be passed by name
    // only, so new ones there do not disturb existing scripts.
    paperwork.def("data_tag", &dataTag, py::arg("target"), py::arg("at") = py::none(), py::kw_only(),
                  py::arg("style") = py::none(), py::arg("viewport") = py::none(), py::arg("offset") = false,
                  py::arg("model_scale") = 50.0, py::arg("leader") = py::none(), py::arg("size") = py::none(),
                  py::arg("attribute") = py::none(), py::arg("format") = py::none(), py::arg("canvas") = py::none(),
                  "Place a graphic data tag on `target` — the SAME DataTagInstance the Data Tags\n"
                  "tool commits (via Ops::placeDataTag). `style` is a data tag style (make one with\n"
                  "data_tag_style()); its drawn children carry the {object.<field>} tokens, resolved\n"
                  "to the fixture's values at draw/export time. `at` (x, y mm) is where the tag lands\n"
                  "in with-leader mode (omitted = hung off the target by the style's default offset).\n"
                  "`offset=True` (or `leader=False`) makes an offset label — the leader is dropped and\n"
                  "the tag tracks the object. `model_scale` (default 1:50) sizes a model-space tag's\n"
                  "printed geometry; on a sheet (inside doc.on_canvas(sheet)) pass `viewport` (omitted\n"
                  "= the first viewport on that sheet showing the target). Legacy `attribute`/`format`/\n"
                  "`size` build a one-field style when no `style` is given.\n"
                  "Example: vro.ops.paperwork.data_tag(fixture, (0, 500), style=channel_style)");
    // The offset is on by default here but off in data_tag(), so the same style gives offset
    // labels from one and tags with a leader from the other unless the script says otherwise.
    paperwork.def("tag_all", &tagAll, py::arg("style"), py::arg("targets"), py::kw_only(),
                  py::arg("viewport") = py::none(), py::arg("offset") = true, py::arg("model_scale") = 50.0,
                  py::arg("canvas") = py::none(),
                  "Tag every matching object in `targets` with `style` in ONE undo step (the same\n"
                  "Ops::tagAll the Data Tags tool's Tag All uses) — offset label legends by default.\n"
                  "Skips targets the style's Applies-To filter rejects and targets already tagged\n"
                  "with this style in this attachment context. On a sheet pass `viewport`; in model\n"
                  "space `model_scale` (default 1:50) sizes the printed geometry. Returns\n"
                  "{'created', 'skipped_existing', 'skipped_filter'}.\n"
                  "Example: vro.ops.paperwork.tag_all(channel_style, fixtures)");
    // The options default to None and not to real values, so the function can tell one that was
    // left out from one that was set. Only then can the seed tag supply the rest.
    paperwork.def("data_tag_style", &dataTagStyle, py::arg("name"), py::kw_only(), py::arg("objects") = py::none(),
                  py::arg("origin") = py::none(), py::arg("applies_to") = py::none(), py::arg("tag") = py::none(),
                  py::arg("attribute") = py::none(), py::arg("format") = py::none(), py::arg("font") = py::none(),
                  py::arg("size") = py::none(), py::arg("color") = py::none(), py::arg("bold") = py::none(),
                  py::arg("italic") = py::none(), py::arg("align") = py::none(), py::arg("box") = py::none(),
                  py::arg("leader") = py::none(),
                  "A graphic Data Tag Style (library content type 'data-tag-style') — the drawn\n"
                  "content the Data Tags tool copies onto each tag, with {object.<field>} tokens\n"
                  "resolved per fixture at render/export time. Two ways to build it:\n"
                  "  objects  — a list of drawn shapes / lines / text (with {object.channel} etc.)\n"
                  "             become the style's children; `origin` (x, y mm) is the leader point\n"
                  "             (default the bounds centre).\n"
                  "  attribute/format — the one-field shorthand: a single bound text ('{value}' in\n"
                  "             `format` is the field), with font / size / color / bold / italic /\n"
                  "             align / box ((w, h) mm) / leader (bool); `tag` seeds from a data tag.\n"
                  "Field names match case-insensitively (attribute='Channel' resolves 'channel'),\n"
                  "the same match obj['Channel'] uses. `applies_to` filters which equipment types\n"
                  "the style tags. Returns the style.\n"
                  "Example: vro.ops.paperwork.data_tag_style('Channel', attribute='Channel',\n"
                  "    format='CH {value}', size=10, bold=True)");
    // The default origin is turned into a Python str, so it takes the same path through
    // titleBlockPart() as a word from the script.
    paperwork.def("title_block_part", &titleBlockPart, py::arg("objects"), py::arg("name"), py::kw_only(),
                  py::arg("origin") = "bottom-right", py::arg("stretch") = py::none(),
                  py::arg("stretch_line") = py::none(), py::arg("stretch_line_v") = py::none(),
                  py::arg("min_width") = py::none(), py::arg("min_height") = py::none(), py::arg("place") = false,
                  "Turn drawing objects (boxes, lines, text with {field} tokens such as\n"
                  "{sheet.name}, {project.name}, {date}) into a Title Block Part — library content\n"
                  "type 'title-block-part'. The objects move into the part. `origin` is the point\n"
                  "a layout anchors: 'bottom-right' (default), 'bottom-left', 'top-left',\n"
                  "'top-right', 'center' or an (x, y) mm point. `stretch` 'horizontal' / 'vertical'\n"
                  "/ 'both' lets a Fill slot grow the part; `stretch_line` (mm from the origin along\n"
                  "that axis; for 'both' the vertical line, with `stretch_line_v` the horizontal\n"
                  "one) is where it grows; `min_width` / `min_height` mm. `place` True also leaves\n"
                  "an instance where the objects were. Returns the part.\n"
                  "Example: part = vro.ops.paperwork.title_block_part([box, title], 'Sheet Title')");
    paperwork.def("title_block_layout", &titleBlockLayout, py::arg("name"), py::arg("slots"),
                  "A Title Block Layout (library content type 'title-block'): an ordered list of\n"
                  "slots, each placing one part on the sheet's printable area. A slot is a dict:\n"
                  "  id           str, required; later slots refer to it\n"
                  "  part         a title block part (or None for an empty slot)\n"
                  "  relative_to  'sheet' (default) or an EARLIER slot's id\n"
                  "  anchor       where the part's origin lands on that reference: 'bottom-right'\n"
                  "               (default), 'bottom', 'bottom-left', 'left', 'center', 'right',\n"
                  "               'top-left', 'top', 'top-right', or (fx, fy) fractions across\n"
                  "               and UP (0, 0 = bottom-left)\n"
                  "  offset       (dx, dy) mm, Y up\n"
                  "  fill_h       (start_ref, 'left'|'center'|'right', end_ref, edge): stretch the\n"
                  "               part across between two references ('sheet' or a slot id)\n"
                  "  fill_v       the same vertically, edges 'top'|'center'|'bottom'\n"
                  "Raises ValueError for a reference to a later or unknown slot.\n"
                  "Example: vro.ops.paperwork.title_block_layout('Standard', [\n"
                  "    {'id': 'A', 'part': title},\n"
                  "    {'id': 'B', 'part': revisions, 'relative_to': 'A', 'anchor': 'top-right'}])");
    paperwork.def("layout_slots", &layoutSlots, py::arg("layout"),
                  "A layout's slots as dicts, in the form title_block_layout() takes.");
    paperwork.def("set_layout_slots", &setLayoutSlots, py::arg("layout"), py::arg("slots"),
                  "Replace a layout's slots (same dict form as title_block_layout()).");
    // The Python argument is called default, which is a C++ keyword, hence makeDefault in the
    // function. The layout has no default value, so taking a title block off a sheet needs an
    // explicit None.
    paperwork.def("assign_title_block", &assignTitleBlock, py::arg("layout"), py::kw_only(),
                  py::arg("sheet") = py::none(), py::arg("default") = false,
                  "Put a title block layout on a sheet (`sheet`: a sheet or its name; layout None\n"
                  "removes it) and/or make it the document default new sheets adopt (`default`).\n"
                  "Returns the sheet's title block instance (a vro.TitleBlock, or None when only the\n"
                  "document default was set) — call .refresh() on it after editing its parts.\n"
                  "Example: tb = vro.ops.paperwork.assign_title_block(layout, sheet='Sheet 1')");
    // Crop and sheet may be given by position, as in create_viewport(box, 'Sheet 1'). Crop is
    // optional only so that bounds can take its place; with neither, the function raises.
    paperwork.def("create_viewport", &createViewport, py::arg("crop") = py::none(), py::arg("sheet") = py::none(),
                  py::kw_only(), py::arg("scale") = 50.0, py::arg("at") = py::none(), py::arg("delete_crop") = true,
                  py::arg("layers") = py::none(), py::arg("classes") = py::none(),
                  py::arg("departments") = py::none(), py::arg("bounds") = py::none(), py::arg("margin") = 0.0,
                  py::arg("view") = py::none(), py::arg("target") = py::none(),
                  "Make a viewport — what right-click > Create Viewport does. Three ways to say\n"
                  "what area it shows:\n"
                  "  crop shapes  one drawing object or several on the design canvas: a closed\n"
                  "               shape (rectangle, circle, ellipse, closed polyline) crops to its\n"
                  "               own outline, anything else to its bounds, and several union.\n"
                  "               `delete_crop` (default True, like the dialog) removes them in the\n"
                  "               same undo step.\n"
                  "  crop box     `crop=((x0, y0), (x1, y1))` mm model-space corners (or a\n"
                  "               `{'min': (x, y), 'max': (x, y)}` dict) — a rectangular crop with\n"
                  "               NO temporary shape (delete_crop is ignored).\n"
                  "  bounds=      an object or ObjectSet — crop to the combined bounds of those\n"
                  "               objects. `margin` mm grows a box / bounds crop on every side.\n"
                  "The viewport lands on `sheet` (a sheet or its name; default the active sheet,\n"
                  "else the first) at 1:`scale`, centred on the paper, or with its centre at `at`\n"
                  "(x, y mm in sheet coordinates: (0, 0) top-left, Y down is negative). `layers` /\n"
                  "`classes` / `departments` are dicts {layer or name: 'visible' | 'grey' | 'hidden'}\n"
                  "for this viewport only. Returns the viewport (a vro.Viewport); its SourceScale /\n"
                  "SourceCenter attributes pan and rescale, vp.frame_size resizes the paper frame,\n"
                  "and vp.set_layer_visibility / set_class_visibility change the per-viewport\n"
                  "overrides later.\n"
                  "  view=  makes a 3D viewport instead of a plan: 'iso', 'front', 'back', 'left',\n"
                  "         'right', 'top', 'bottom', or a (yaw, pitch) pair in degrees. It sets the\n"
                  "         camera to frame the crop's model extent; target= (x, y mm, model space)\n"
                  "         re-aims it, and vp['CameraDistance'] / vp['CameraYaw'] fine-tune it. A 3D\n"
                  "         viewport only renders while its sheet is on screen — force a render with\n"
                  "         vp.render() or a sheet screenshot (see docs).\n"
                  "Example:\n"
                  "    vp = vro.ops.paperwork.create_viewport(((0, 0), (12000, 8000)), 'Sheet 1',\n"
                  "                                           scale=100, margin=500)\n"
                  "    iso = vro.ops.paperwork.create_viewport(bounds=doc.objects(type='SceneObject3D'),\n"
                  "                                            margin=1000, view='iso', scale=25)");
    // The class has to be registered before schedule_table() returns its first value, because
    // pybind11 cannot convert a type it does not know. It goes into the top module, so it is
    // vro.ScheduleTable, while the function that makes it sits in vro.ops.paperwork.
    bindScheduleTable(m);
    // The name defaults to an empty text, which scheduleTable() treats as not given, so the label
    // that the definition already has stays.
    paperwork.def("schedule_table", &scheduleTable, py::arg("columns") = py::none(), py::arg("at") = py::none(),
                  py::kw_only(), py::arg("source") = py::none(), py::arg("type") = py::none(),
                  py::arg("subtypes") = true, py::arg("summarise") = true, py::arg("name") = std::string(),
                  py::arg("filter") = py::none(), py::arg("sort") = py::none(), py::arg("group") = py::none(),
                  py::arg("preset") = py::none(),
                  "Place a LIVE ScheduleTable — the SAME table the Schedule panel's Insert-to-sheet\n"
                  "button makes (Ops::createScheduleTable, live). It defines a saved query and drops\n"
                  "a formatted table on the active canvas at `at` (x, y mm, plan Y up; default near\n"
                  "the origin, and on a sheet the nearest spot clear of what the sheet shows, or a\n"
                  "ValueError where none holds it). Wrap the call in doc.on_canvas(sheet) to put it on\n"
                  "a sheet. The table\n"
                  "tracks the document: its values update in place, and when rows are added / removed\n"
                  "it marks itself out of date — call .update() on the returned object to re-fit it.\n"
                  "  columns   the report's columns, in order. Each item is an attribute-key string\n"
                  "            (e.g. 'Wattage', or a pseudo-key '@type' / '@layer' / '@name' /\n"
                  "            '@host'), or a dict with at least one of 'field' (an attribute key) or\n"
                  "            'format' (a field-token string, '{universe}.{address|pad=3}'), plus\n"
                  "            optional 'header', 'align' ('left'|'center'|'right'), 'width',\n"
                  "            'widthMode' ('auto'|'fixed'), 'sort' ('asc'|'desc'), and 'count' or\n"
                  "            'sum' (True for a per-group count / summed total column). Optional\n"
                  "            when a preset supplies columns.\n"
                  "  source    where rows come from: a dict {'type'|'layer'|'class'|'department':\n"
                  "            name} or {'ids': objects}. `type=` is the legacy shorthand for\n"
                  "            {'type': ...}; `subtypes` (default True) also matches descendant\n"
                  "            classes.\n"
                  "  filter    an expression filter, ANDed with the columns, e.g.\n"
                  "            \"purpose == 'FRT' and layer == 'OPT A'\". A parse error matches\n"
                  "            nothing and shows in the returned table's .error.\n"
                  "  sort      a list of column identifiers (field / header) to sort by, ascending,\n"
                  "            or dicts/tuples ({'field','dir'} / (field, 'desc')).\n"
                  "  group     a single group-by key for the live table (empty = no grouping).\n"
                  "  summarise True groups matching objects and adds a Count; False lists one row\n"
                  "            per object.\n"
                  "  preset    'instrument_schedule' or 'equipment_summary' — fills the definition\n"
                  "            before the other kwargs override it.\n"
                  "Returns a vro.ScheduleTable: read .rows / .totals, check .out_of_date, .update(),\n"
                  "read .size (mm) and .to_csv(path).\n"
                  "Example: t = vro.ops.paperwork.schedule_table(preset='instrument_schedule')\n"
                  "         t = vro.ops.paperwork.schedule_table(\n"
                  "                 columns=[{'field': '@type'}, {'field': 'Wattage', 'sum': True}],\n"
                  "                 source={'class': 'Lighting Device'}, summarise=True)");
    // The function has another name in C++ because export is a keyword there.
    m.attr("library").cast<py::module_>().def(
        "export", &exportToLibrary, py::arg("item"),
        "Export an asset (title block part, data tag style, symbol) or a title block\n"
        "layout — bundled with every part it uses — to the User Library, as the\n"
        "Library's 'Export to User Library' does; from there it publishes to the VRO\n"
        "Library like any user item. Runs after the script finishes (a failed run\n"
        "exports nothing); a failure shows as an app error.\n"
        "Example: vro.library.export(layout)");
}

} // namespace VRO::Scripting
