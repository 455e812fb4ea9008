// Sheets with their page setup, sheet viewports, title blocks, their layouts
// and parts. Paper sizes and margins are plain mm as stored.
#include "scripting/Bridge.h"
#include "scripting/ScriptHost.h"

#include "ops/SheetOps.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {

// Gives Python read and write access to sheets, viewports, title blocks, layouts and parts through
// small references that hold a document and an id and are resolved to the live object when used.
// Paper changes go through changePaper(), which checks that the document may be edited, runs a
// setter and lays the title block out again; the sheet's name and unit skip that last step.
// Visibility dicts become compact JSON in visibilityMapJson(), which takes the key lookup as a
// callback so that other bindings can share it. The names below are indexed by the stored paper
// code, so their order must follow it.
const char *const kSizeNames[] = {"A4", "A3", "A2", "A1", "A0", "Letter", "Legal", "Tabloid", "Custom"};
const char *const kNoRender = "render() needs the running app (not a headless run)";
const char *const kNoPdf = "PDF export is not available in this host (needs the running app, not a headless run)";

// Finds an attribute by name and returns it as the wanted type. dynamic_cast of a null pointer
// gives null, so a name the object does not have and an attribute of another type both end in the
// same runtime_error, and callers can use the reference without a check of their own.
template <typename T>
T &attr(DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<T *>(object->attributeByName(QString::fromLatin1(name)));
    if (!attribute)
        throw std::runtime_error(std::string("missing attribute ") + name);
    return *attribute;
}

// Takes a size name or a (width, height) pair. Both forms are checked in full before the first
// setter runs, so a value that raises leaves the paper as it was; changePaper() relies on this
// when it skips the layout step after a failure.
void applyPaperSize(PaperProperties *paper, py::handle value)
{
    if (PyUnicode_Check(value.ptr())) {
        const QString name = py::cast<QString>(value).trimmed();
        // The loop index is both the position in kSizeNames and the code that is stored: ' a3 ' is
        // trimmed, matches index 1 in any letter case and sets code 1. 'Custom' is accepted by
        // name too, without a new width or height.
        for (int code = 0; code <= PaperProperties::Custom; ++code)
            if (name.compare(QLatin1String(kSizeNames[code]), Qt::CaseInsensitive) == 0) {
                paper->setPaperSize(code);
                return;
            }
        throw py::value_error(("unknown paper size '" + name
                               + "' (A4, A3, A2, A1, A0, Letter, Legal, Tabloid, Custom, or a (width, height) mm pair)")
                                  .toStdString());
    }
    const std::optional<py::sequence> items = sequenceOfLength(value, 2);
    if (!items)
        throw py::value_error("a custom paper size is (width, height) in mm");
    const py::sequence &pair = *items;
    const double width = finite(py::cast<double>(pair[0]));
    const double height = finite(py::cast<double>(pair[1]));
    if (width <= 0.0 || height <= 0.0)
        throw py::value_error("paper width and height must be positive");
    // The orientation is derived from the numbers so that the two agree: (600, 400) is stored as
    // landscape, (400, 600) as portrait, and a square such as (500, 500) counts as portrait
    // because the test is a strict greater-than.
    paper->setPaperSize(PaperProperties::Custom);
    paper->setCustomSize(width, height);
    paper->setOrientation(width > height ? PaperProperties::Landscape : PaperProperties::Portrait);
}

// Stores the orientation and, for a custom paper, also swaps width and height where they
// contradict the word. Named sizes return before the swap, which only concerns the custom pair.
void applyOrientation(PaperProperties *paper, const QString &text)
{
    const QString word = text.trimmed().toLower();
    if (word != QLatin1String("landscape") && word != QLatin1String("portrait"))
        throw py::value_error("orientation must be 'portrait' or 'landscape'");
    const bool landscape = word == QLatin1String("landscape");
    paper->setOrientation(landscape ? PaperProperties::Landscape : PaperProperties::Portrait);
    if (paper->paperSize() != PaperProperties::Custom)
        return;
    // A custom 600 x 400 sheet told to be portrait has width > height, so it becomes 400 x 600. A
    // sheet that already fits the word, or a square one, meets neither condition, so asking for
    // the same orientation twice does not turn it back.
    const double width = paper->widthMm(), height = paper->heightMm();
    if ((landscape && width < height) || (!landscape && width > height))
        paper->setCustomSize(height, width);
}

// One number fills all four margins; otherwise four numbers are taken as left, top, right, bottom,
// the order in which the getter returns them. They are gathered in a local array and tested
// together, so a bad fourth value does not leave the first three applied.
void applyMargins(PaperProperties *paper, py::handle value)
{
    double m[4];
    if (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr())) {
        m[0] = m[1] = m[2] = m[3] = finite(py::cast<double>(value));
    } else {
        const std::optional<py::sequence> items = sequenceOfLength(value, 4);
        if (!items)
            throw py::value_error("margins is one number or (left, top, right, bottom) in mm");
        const py::sequence &four = *items;
        for (int i = 0; i < 4; ++i)
            m[i] = finite(py::cast<double>(four[i]));
    }
    // Zero is allowed. A single negative value refuses the whole set: (10, 10, -1, 10) raises
    // before setMargins() runs.
    if (std::any_of(m, m + 4, [](double v) { return v < 0.0; }))
        throw py::value_error("margins cannot be negative");
    paper->setMargins(m[0], m[1], m[2], m[3]);
}

// Maps the word to the stored code, 0 for mm, 1 for cm and 2 for inches, which the unit getter
// turns back into words. -1 marks a word that matched nothing. Only this display unit changes;
// sizes and margins are not converted.
void applyPaperUnit(PaperProperties *paper, const QString &text)
{
    const QString word = text.trimmed().toLower();
    int unit = -1;
    if (word == QLatin1String("mm"))
        unit = 0;
    else if (word == QLatin1String("cm"))
        unit = 1;
    else if (word == QLatin1String("in") || word == QLatin1String("inch") || word == QLatin1String("inches"))
        unit = 2;
    if (unit < 0)
        throw py::value_error("unit must be 'mm', 'cm' or 'in'");
    attr<AttributeInt>(paper, "Unit").setValue(unit);
}

// Resolves the paper behind a sheet reference and refuses it if its document may not be edited, so
// a setter that starts here has the check behind it before its first change.
PaperProperties *editablePaper(const ObjRef &ref)
{
    PaperProperties *paper = sheetPaper(ref);
    requireEditable(paper->document());
    return paper;
}

// A title block is laid out against its paper when it is built; a new size,
// turn or margin leaves it where the old paper ended until it is built again.
// A failing value leaves the document as it was, title block included; only
// setup keeps, and lays out, what it applied before a failing value.
enum class OnFailure { Leave, LayOut };

// Runs a change on the sheet's paper, then lays its title block out again. With Leave, the change
// must not have stored anything by the time it throws, because no layout follows; the size,
// orientation and margin setters meet this by checking first and storing last.
template <typename Apply>
void changePaper(const ObjRef &ref, Apply apply, OnFailure onFailure = OnFailure::Leave)
{
    PaperProperties *paper = editablePaper(ref);
    // The sync runs only where the sheet already has a title block instance, so changing the paper
    // of a bare sheet does not give it one.
    const auto relay = [paper] {
        if (sheetTitleBlock(paper->document(), paper))
            syncSheetTitleBlock(paper->document(), paper, QString());
    };
    try {
        apply(paper);
    } catch (...) {
        // setup(size='A1', margins=-5) has stored A1 by the time the margin is refused. The title
        // block is then laid out for A1, and the bare throw hands the same exception on to Python.
        if (onFailure == OnFailure::LayOut)
            relay();
        throw;
    }
    relay();
}

// Walks the sheet's object list in its stored order and keeps the ids of viewports. qobject_cast
// gives null both for an id that finds no object and for another kind of object, so either drops
// out.
ObjSet viewportsOf(const ObjRef &ref)
{
    auto *space = resolveAs<GeneralSceneDescription>(ref);
    ObjSet set{ref.document, {}};
    for (const UniqueId &id : space->objectsLink().ids())
        if (qobject_cast<Viewport *>(ref.document->objectById(id)))
            set.ids.push_back(id);
    return set;
}

// Makes a new sheet, copies the page setup and the layout link, and then duplicates the drawn
// objects one by one. The title block instance is not duplicated: syncSheetTitleBlock() provides
// it from the layout link, so that link has to be set before the sync.
py::object duplicateSheet(const ObjRef &ref, py::object name)
{
    Document *document = requireDoc(ref.document);
    requireEditable(document);
    auto *space = resolveAs<GeneralSceneDescription>(ref);
    auto *source = qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject());
    if (!source)
        throw std::runtime_error("the sheet has no page setup to duplicate");
    // Without a name, 'Plan ' becomes 'Plan copy', because the label is trimmed before the suffix
    // is added. A given name is only trimmed.
    const QString copyName =
        name.is_none() ? source->label().trimmed() + QStringLiteral(" copy") : py::cast<QString>(name).trimmed();
    PaperProperties *paper = Ops::addSheet(document, copyName);
    paper->setPaperSize(source->paperSize());
    paper->setOrientation(source->orientation());
    attr<AttributeInt>(paper, "Unit").setValue(attr<AttributeInt>(source, "Unit").value());
    // Taken from the attributes, since widthMm() and heightMm() have the orientation applied. The
    // custom pair is carried over even when the source uses a named size, so the copy holds the
    // same numbers if it is set to Custom later.
    paper->setCustomSize(attr<AttributeFloat>(source, "CustomWidth").value(),
                         attr<AttributeFloat>(source, "CustomHeight").value());
    paper->setMargins(source->marginLeft(), source->marginTop(), source->marginRight(), source->marginBottom());
    // The link is cleared explicitly where the source has no layout, so that a default layout
    // adopted by the new sheet does not stay on the copy.
    if (DocumentObject *layout = source->titleBlockLayout().linkedObject())
        paper->titleBlockLayout().setLink(layout);
    else
        paper->titleBlockLayout().clearLink();
    DocumentObject *target = Ops::sheetContainer(document, paper, true);
    syncSheetTitleBlock(document, paper, QString());
    // Copied before any copy lands, so copies are not copied again.
    const std::vector<UniqueId> members = space->objectsLink().ids();
    // Copies land in the active container, so the new sheet is made active for the loop and the
    // earlier container is put back after it. QPointer turns null if that container is destroyed
    // meanwhile.
    QPointer<DocumentObject> previous = document->activeContainer();
    document->setActiveContainer(target);
    for (const UniqueId &id : members) {
        auto *scene = qobject_cast<SceneObject *>(document->objectById(id));
        // Skips objects that belong to a group or an asset, because they come along with their
        // owner and would otherwise land twice. The title block and generated objects are rebuilt,
        // not copied.
        if (!scene || scene->parentGroupLink().linkedObject() || scene->parentAssetLink().linkedObject()
            || qobject_cast<TitleBlockInstance *>(scene) || isGenerated(scene))
            continue;
        scene->duplicate(document);
    }
    document->setActiveContainer(previous.data());
    return bridge::wrapObject(document, target);
}

// Hands the host's exporter one pair of paper id and path. The callback can be unset, hence the
// test before the call. A non-empty text coming back is the failure message and is raised as a
// RuntimeError.
void exportOne(const ObjRef &ref, const QString &path, int dpi)
{
    PaperProperties *paper = sheetPaper(ref);
    if (!host().exportSheetsPdf)
        throw std::runtime_error(kNoPdf);
    const QString error = host().exportSheetsPdf({{paper->id(), path}}, dpi);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

void waitForRenders()
{
    if (!host().waitIdle)
        throw std::runtime_error(kNoRender);
    host().waitIdle();
}

// One override value: 'visible' | 'grey' | 'hidden' (and their synonyms) or
// a number 0..1.
double visibilityValue(py::handle value)
{
    static const char *const kBad = "visibility is 'visible', 'grey', 'hidden' or 0..1";
    if (PyUnicode_Check(value.ptr())) {
        const QString word = py::cast<QString>(value).trimmed().toLower();
        if (word == QLatin1String("visible") || word == QLatin1String("show"))
            return 1.0;
        if (word == QLatin1String("grey") || word == QLatin1String("gray"))
            return 0.5;
        if (word == QLatin1String("hidden") || word == QLatin1String("hide"))
            return 0.0;
        throw py::value_error(kBad);
    }
    // Written as a negated range test so that NaN is refused too: comparisons with NaN are false,
    // and the negation turns that into the error. 0 and 1 themselves are accepted.
    const double number = py::cast<double>(value);
    if (!(number >= 0.0 && number <= 1.0))
        throw py::value_error(kBad);
    return number;
}

} // namespace

// The organiser callback turns a dict key into its layer, class or department. It must return an
// object or throw, because the result is used without a null check. None and a dict with only
// fully visible entries both give an empty text, which means no overrides.
QString visibilityMapJson(py::handle visibility, const QString &noun,
                          const std::function<DocumentObject *(py::handle key)> &organiser)
{
    if (visibility.is_none())
        return QString();
    if (!PyDict_Check(visibility.ptr()))
        throw py::type_error(("the " + noun + " visibility is a dict {" + noun + ": 'visible' | 'grey' | 'hidden'}")
                                 .toStdString());
    QJsonObject map;
    for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(visibility)) {
        const DocumentObject *target = organiser(key);
        const double number = visibilityValue(value);
        // Full visibility is the default and is not written. {A: 'visible', B: 'grey', C: 0}
        // leaves two entries, B at 0.5 and C at 0. They are keyed by object id, so renaming a
        // layer later does not detach its override.
        if (std::fabs(number - 1.0) > 0.001)
            map.insert(target->id().toString(), number);
    }
    return map.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// Looks keys up among objects of one type. typeName is compared with the object's own typeName(),
// while kind is only the word used in messages.
QString viewportVisJson(Document *document, py::handle visibility, const char *typeName, const char *kind)
{
    const QString noun = QString::fromLatin1(kind);
    const QString type = QString::fromLatin1(typeName);
    return visibilityMapJson(visibility, noun, [&](py::handle key) {
        DocumentObject *target = nullptr;
        if (PyUnicode_Check(key.ptr())) {
            const QString text = py::cast<QString>(key).trimmed();
            // The text is tried as an id first. An id that belongs to an object of another type
            // counts as no match, and the same text is then looked up as a name.
            target = document->objectById(UniqueId::fromString(text));
            if (!target || target->typeName() != type)
                target = organizerByName(document, type, text);
        } else {
            target = objectFrom(document, key);
        }
        // Both routes meet here, so an object of the wrong type used as a key is refused in the
        // same way as an unknown name.
        if (!target || target->typeName() != type)
            throw py::value_error(("no " + noun + " matches a visibility key").toStdString());
        return target;
    });
}

namespace {

// The Viewport setter is a template argument, so the three visibility methods share one body. A
// bad key throws while the JSON is being built, before the setter is called, and the earlier
// overrides stay. The stored text is replaced, not merged.
template <void (Viewport::*Set)(const QString &)>
void setVisibility(const ViewportRef &ref, py::object visibility, const char *typeName, const char *kind)
{
    auto *viewport = resolveAs<Viewport>(ref);
    requireWritable(viewport);
    (viewport->*Set)(viewportVisJson(ref.document, visibility, typeName, kind));
}

// Returns a pointer into the list it was given, so the caller has to keep that list in a local
// variable for as long as it uses the slot. The first id that matches in any letter case wins;
// null means none did.
const tbl::Slot *slotNamed(const QList<tbl::Slot> &cells, const QString &name)
{
    const QString wanted = name.trimmed();
    for (const tbl::Slot &slot : cells)
        if (slot.id.compare(wanted, Qt::CaseInsensitive) == 0)
            return &slot;
    return nullptr;
}

void bindSheet(py::module_ &m)
{
    py::class_<SheetRef, ObjRef> sheet(
        m, "Sheet",
        "A paperwork sheet (its canvas). Page setup reads and writes here; sizes are mm.\n"
        "Draw on it with doc.on_canvas(sheet); add viewports with\n"
        "vro.ops.paperwork.create_viewport. Sheet coordinates: (0, 0) is the paper's\n"
        "top-left and the paper runs down into negative Y.");
    sheet.def_property(
        "name", [](const SheetRef &ref) { return sheetPaper(ref)->label(); },
        [](const SheetRef &ref, const QString &name) {
            // The name is trimmed before the empty test, so a name made of blanks raises as well
            // and the old label stays.
            PaperProperties *paper = editablePaper(ref);
            const QString trimmed = name.trimmed();
            if (trimmed.isEmpty())
                throw py::value_error("a sheet name cannot be empty");
            paper->setLabel(trimmed);
        },
        "Sheet name, as the sheet list shows it.");
    sheet.def_property(
        "size",
        [](const SheetRef &ref) {
            const int code = sheetPaper(ref)->paperSize();
            // A stored code outside the table reads as 'Custom', index 8, instead of indexing past
            // the array.
            return QString::fromLatin1(kSizeNames[code >= 0 && code <= PaperProperties::Custom ? code : 8]);
        },
        [](const SheetRef &ref, py::object value) {
            changePaper(ref, [&value](PaperProperties *paper) { applyPaperSize(paper, value); });
        },
        "Paper size: 'A4', 'A3', 'A2', 'A1', 'A0', 'Letter', 'Legal', 'Tabloid' or\n"
        "'Custom'. Set a (width, height) mm pair for a custom size.\n"
        "Example: sheet.size = 'A1'; sheet.size = (600, 400)");
    sheet.def_property(
        "orientation",
        [](const SheetRef &ref) {
            return QString::fromLatin1(sheetPaper(ref)->orientation() == PaperProperties::Landscape ? "landscape"
                                                                                                    : "portrait");
        },
        [](const SheetRef &ref, const QString &text) {
            changePaper(ref, [&text](PaperProperties *paper) { applyOrientation(paper, text); });
        },
        "'portrait' or 'landscape'. Turning a custom size swaps its width and height.");
    sheet.def_property_readonly(
        "width", [](const SheetRef &ref) { return sheetPaper(ref)->widthMm(); }, "Paper width in mm, orientation applied.");
    sheet.def_property_readonly(
        "height", [](const SheetRef &ref) { return sheetPaper(ref)->heightMm(); },
        "Paper height in mm, orientation applied.");
    sheet.def_property(
        "margins",
        [](const SheetRef &ref) {
            const PaperProperties *p = sheetPaper(ref);
            return py::make_tuple(p->marginLeft(), p->marginTop(), p->marginRight(), p->marginBottom());
        },
        [](const SheetRef &ref, py::object value) {
            changePaper(ref, [&value](PaperProperties *paper) { applyMargins(paper, value); });
        },
        "(left, top, right, bottom) in mm; set one number for all four.");
    sheet.def_property(
        "unit",
        [](const SheetRef &ref) {
            const int unit = attr<AttributeInt>(sheetPaper(ref), "Unit").value();
            return QString::fromLatin1(unit == 1 ? "cm" : unit == 2 ? "in" : "mm");
        },
        [](const SheetRef &ref, const QString &text) { applyPaperUnit(editablePaper(ref), text); },
        "Display unit of the page setup: 'mm', 'cm' or 'in' (sizes stay mm here).");
    sheet.def_property_readonly("viewports", &viewportsOf, "The viewports on this sheet (ObjectSet).");
    sheet.def(
        "setup",
        [](const SheetRef &ref, py::object size, py::object orientation, py::object margins, py::object unit) {
            changePaper(
                ref, [&](PaperProperties *paper) { applyPageSetup(paper, size, orientation, margins, unit); },
                OnFailure::LayOut);
        },
        py::kw_only(), py::arg("size") = py::none(), py::arg("orientation") = py::none(),
        py::arg("margins") = py::none(), py::arg("unit") = py::none(),
        "Change several page-setup values at once (omitted = keep). Same values as the\n"
        "properties.\n"
        "Example: sheet.setup(size='A1', orientation='portrait', margins=15)");
    sheet.def("duplicate", &duplicateSheet, py::arg("name") = py::none(),
              "Duplicate this sheet — its page setup, title block and every viewport / text /\n"
              "shape on it — as a new sheet, and return it. `name` defaults to '<name> copy'.\n"
              "One undo step.\n"
              "Example: plot2 = doc.sheet('Sheet 1').duplicate('Sheet 2')");
    sheet.def("export_pdf", &exportOne, py::arg("path"), py::arg("dpi") = 300,
              "Export this sheet to a PDF file at `path`, no dialog — the same output as\n"
              "File > Export > PDF (title blocks in print mode). `dpi` is the resolution\n"
              "(72..2400, default 300). GUI-host only; raises in a headless run.\n"
              "Example: doc.sheet('Sheet 1').export_pdf('C:/out/sheet1.pdf', dpi=300)");
    sheet.def(
        "render",
        [](const SheetRef &ref, bool wait) {
            // Resolved only for its error, so that a deleted sheet raises even with wait=False.
            resolveAs<GeneralSceneDescription>(ref);
            if (!host().waitIdle)
                throw std::runtime_error(kNoRender);
            if (wait)
                host().waitIdle();
        },
        py::arg("wait") = true,
        "Render the active sheet's viewports and, with wait=True (default), block until\n"
        "done — so a following screenshot is not caught mid-render. A sheet screenshot\n"
        "already forces a synchronous render, so this is mostly for pre-warming.");
}

void bindViewport(py::module_ &m)
{
    py::class_<ViewportRef, ObjRef> viewport(
        m, "Viewport",
        "A paperwork viewport — a masked window into the design on a sheet, made by\n"
        "vro.ops.paperwork.create_viewport. frame_size resizes the paper frame;\n"
        "set_layer_visibility / set_class_visibility / set_department_visibility change\n"
        "the per-viewport overrides; SourceScale / SourceCenter (obj[...]) pan and\n"
        "rescale. A 3D viewport also carries CameraYaw / CameraPitch / CameraDistance.");
    viewport.def_property(
        "frame_size",
        [](const ViewportRef &ref) {
            const auto *v = resolveAs<Viewport>(ref);
            // Sizes are stored in tenths of a millimetre, hence the division: 1800 reads as 180
            // mm. With a crop polygon the frame is the box around that polygon; without one it is
            // the viewport's own width and height.
            const QPolygonF crop = v->cropPolygonLocal();
            if (crop.isEmpty())
                return py::make_tuple(v->width() / 10.0, v->height() / 10.0);
            const QRectF box = crop.boundingRect();
            return py::make_tuple(box.width() / 10.0, box.height() / 10.0);
        },
        [](const ViewportRef &ref, py::object value) {
            auto *v = resolveAs<Viewport>(ref);
            requireWritable(v);
            const std::optional<py::sequence> items = sequenceOfLength(value, 2);
            if (!items)
                throw py::value_error("frame_size = (width, height) in mm");
            const py::sequence &pair = *items;
            const double width = 10.0 * py::cast<double>(pair[0]);
            const double height = 10.0 * py::cast<double>(pair[1]);
            // Negated so that NaN fails as well; infinity passes this test and is left to
            // finite(). The checks come before setWidth(), so a refused pair leaves the frame
            // unchanged.
            if (!(width > 0.0) || !(height > 0.0))
                throw py::value_error("frame_size width and height must be > 0");
            finite(width);
            finite(height);
            v->setWidth(width);
            v->setHeight(height);
            // With the old crop shape still in place, the getter would go on reporting the bounds
            // of that shape instead of the size just set.
            v->setCropShape(QString());
            AttributeInt &revision = attr<AttributeInt>(v, "CropRevision");
            revision.setValue(revision.value() + 1);
        },
        "The paper frame size (width, height) in mm. Setting it makes a RECTANGULAR\n"
        "frame of that size (clearing any custom crop shape). Example:\n"
        "    vp.frame_size = (180, 120)");
    viewport.def(
        "set_layer_visibility",
        [](const ViewportRef &ref, py::object visibility) {
            setVisibility<&Viewport::setDesignLayerVisibility>(ref, visibility, "DesignLayer", "layer");
        },
        py::arg("visibility"),
        "Set the per-viewport DESIGN-LAYER visibility, a dict {layer: 'visible' |\n"
        "'grey' | 'hidden'} (or 0..1) — the same form create_viewport(layers=...) takes.\n"
        "Keys are a vro.Layer, its id or its name. Replaces the whole map.\n"
        "Example: vp.set_layer_visibility({'Dimensions': 'hidden'})");
    viewport.def(
        "set_class_visibility",
        [](const ViewportRef &ref, py::object visibility) {
            setVisibility<&Viewport::setObjectTypeVisibility>(ref, visibility, "ObjectType", "class");
        },
        py::arg("visibility"),
        "Set the per-viewport CLASS visibility, a dict {class: 'visible' | 'grey' |\n"
        "'hidden'} (keys a vro.Class, id, name or dashed path). Replaces the whole map.");
    viewport.def(
        "set_department_visibility",
        [](const ViewportRef &ref, py::object visibility) {
            setVisibility<&Viewport::setDepartmentVisibility>(ref, visibility, "Department", "department");
        },
        py::arg("visibility"),
        "Set the per-viewport DEPARTMENT visibility, a dict {department: 'visible' |\n"
        "'grey' | 'hidden'}. Replaces the whole map.");
    viewport.def(
        "render",
        [](const ViewportRef &ref) {
            resolveAs<Viewport>(ref);
            waitForRenders();
        },
        "Render this viewport now and wait for it. A 3D viewport only renders while its\n"
        "sheet is active, so use this (or vro.app.wait_idle()) before a screenshot. A\n"
        "sheet screenshot already forces a synchronous render, so it is rarely needed.");
}

void bindTitleBlocks(py::module_ &m)
{
    py::class_<TitleBlockRef, GroupRef>(
        m, "TitleBlock",
        "A sheet's title block instance (returned by assign_title_block). It is a\n"
        "generated composite — refresh() rebuilds it after you edit its layout's parts\n"
        "or the project fields, so you don't have to unassign and reassign the layout.")
        .def(
            "refresh",
            [](const TitleBlockRef &ref) {
                auto *instance = resolveAs<TitleBlockInstance>(ref);
                requireEditable(ref.document);
                instance->regenerate(ref.document, QString());
            },
            "Rebuild this title block from its layout and the current field values —\n"
            "the same rebuild assigning the layout performs. Call it after editing a\n"
            "part's texts (layout.part(name).texts) or ProjectInfo fields.\n"
            "Example: tb = vro.ops.paperwork.assign_title_block(layout, sheet='Sheet 1'); tb.refresh()");

    py::class_<LayoutRef, ObjRef>(
        m, "Layout",
        "A title block layout — the arrangement of title-block parts. part(name) returns\n"
        "the part in a named slot so you can read/edit its texts.")
        .def(
            "part",
            [](const LayoutRef &ref, const QString &name) -> py::object {
                const QList<tbl::Slot> cells = resolveAs<TitleBlockLayout>(ref)->layoutSlots();
                const tbl::Slot *slot = slotNamed(cells, name);
                // Two cases are kept apart: an unknown slot id raises, while a known slot with no
                // part, or with a part id that finds no object, gives None.
                if (!slot)
                    throw py::value_error(("no slot '" + name + "' in this layout").toStdString());
                DocumentObject *part =
                    slot->part.isEmpty() ? nullptr : ref.document->objectById(UniqueId::fromString(slot->part));
                if (!part)
                    return py::none();
                return py::cast(PartRef{{ref.document, part->id()}});
            },
            py::arg("name"),
            "The part (a vro.TitleBlockPart) placed in the slot with this id, or None if\n"
            "the slot is empty. Slot ids are the 'id' values from title_block_layout().")
        .def_property_readonly(
            "slots",
            [](const LayoutRef &ref) {
                py::list ids;
                for (const tbl::Slot &slot : resolveAs<TitleBlockLayout>(ref)->layoutSlots())
                    ids.append(py::cast(slot.id));
                return ids;
            },
            "The slot ids in this layout (for part()).");

    py::class_<PartRef, ObjRef>(
        m, "TitleBlockPart",
        "A title block part (an Asset placed in a layout slot). texts lists its editable\n"
        "Text objects, so a script can change a part's labels without hunting for the\n"
        "source text by content. Edit a text's .html / .text, then TitleBlock.refresh().")
        .def_property_readonly(
            "texts",
            [](const PartRef &ref) {
                auto *asset = resolveAs<Asset>(ref);
                py::list texts;
                // Looks only at the ids in the asset's own child list and keeps their order.
                // Children of other kinds are passed over, so a part without texts gives an empty
                // list.
                for (const UniqueId &id : asset->childObjects().ids())
                    if (auto *text = qobject_cast<TextObject *>(ref.document->objectById(id)))
                        texts.append(bridge::wrapObject(ref.document, text));
                return texts;
            },
            "The part's Text objects (vro.Text), in order — editable via .html / .text.")
        .def_property_readonly(
            "name", [](const PartRef &ref) { return resolveAs<Asset>(ref)->label(); }, "The part's name.");
}

} // namespace

// The order matters. A custom size sets the orientation itself, so it has to come before the
// orientation asked for: size=(600, 400) with orientation='portrait' first stores a landscape 600
// x 400 and then turns it to 400 x 600. Values applied before one that throws stay applied, which
// is why setup() asks changePaper() for LayOut.
void applyPageSetup(PaperProperties *paper, py::handle size, py::handle orientation, py::handle margins,
                    py::handle unit)
{
    if (!size.is_none())
        applyPaperSize(paper, size);
    if (!orientation.is_none())
        applyOrientation(paper, py::cast<QString>(orientation));
    if (!margins.is_none())
        applyMargins(paper, margins);
    if (!unit.is_none())
        applyPaperUnit(paper, py::cast<QString>(unit));
}

// The classes bound here derive from ObjRef or GroupRef. pybind11 raises when a class names a base
// it does not know, so those two have to be registered before this is called.
void bindPaperworkClasses(py::module_ &m)
{
    bindSheet(m);
    bindViewport(m);
    bindTitleBlocks(m);
}

} // namespace VRO::Scripting
