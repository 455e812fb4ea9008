/*
 * Checks title blocks at two levels. The layout test gives the slot resolver made-up slots and
 * part sizes and compares the rectangles, in millimetres, with values that follow from the paper
 * size. The sheet test builds a document with two sheets sharing one layout, lets the sync create
 * an instance on each, and reads the copied children back for position, text and warnings. There
 * the part, the layout and their links must be in place before the sync, since the instances are
 * generated from them. Small helpers build the input and find results, and each test returns its
 * own report's outcome.
 */
#include "devtools/TitleBlockSelfTests.h"

#include "devtools/CheckReport.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockLayoutResolve.h"
#include "scene/data/paperwork/TitleBlockParts.h"

#include <QUuid>

#include <cmath>

namespace VRO::devtools {

namespace {

// An absolute tolerance, enough for rounding in the fractions. A NaN on either side gives false.
bool same(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

bool sameRect(const QRectF &r, double x, double y, double w, double h)
{
    return same(r.x(), x) && same(r.y(), y) && same(r.width(), w) && same(r.height(), h);
}

// The paper less a 10 mm margin on each side: A3 landscape, 420 by 297, leaves 400 by 277 starting
// at (10, 10).
QRectF printable(int size, int orientation)
{
    PaperProperties paper;
    paper.setPaperSize(size);
    paper.setOrientation(orientation);
    paper.setMargins(10.0, 10.0, 10.0, 10.0);
    return {10.0, 10.0, paper.widthMm() - 20.0, paper.heightMm() - 20.0};
}

// The 1 marks a reference to another slot; a default Ref, as in fillToLeftOf(), stands for the
// sheet.
tbl::Ref slotRef(const QString &id)
{
    return {1, id};
}

// fx and fy are fractions of the rectangle the slot is anchored to, with Y running down: (0, 0) is
// its top left and (1, 1) its bottom right. Rule fields not set here keep their defaults.
tbl::Slot slot(const QString &id, const QString &part, qint32 mode, double fx, double fy)
{
    tbl::Slot s;
    s.id = id;
    s.part = part;
    s.rule.mode = mode;
    s.rule.fx = fx;
    s.rule.fy = fy;
    return s;
}

// A slot stretched from the sheet's left edge to the left edge of `until`.
tbl::Slot fillToLeftOf(const QString &id, const QString &part, const QString &until, double fy)
{
    tbl::Slot s = slot(id, part, 2, 0.0, fy);
    s.rule.fillH = true;
    s.rule.hStart = {};
    s.rule.hStartE = 0;
    s.rule.hEnd = slotRef(until);
    s.rule.hEndE = 0;
    return s;
}

// The origin (ox, oy) is the point of the part that lands on the anchor point. A part of 80 by 40
// with origin (80, 40) therefore hangs up and to the left of its anchor.
tbl::PartMetrics metrics(double w, double h, double ox, double oy, double minW = 0.0, double minH = 0.0,
                         bool stretchH = false)
{
    tbl::PartMetrics m;
    m.naturalWidth = w;
    m.naturalHeight = h;
    m.originX = ox;
    m.originY = oy;
    m.minWidth = minW;
    m.minHeight = minH;
    m.stretchH = stretchH;
    return m;
}

// The order matters: B and C refer to A, and a slot can only refer to one earlier in the list.
QList<tbl::Slot> exampleSlots()
{
    tbl::Slot b = slot(QStringLiteral("B"), QStringLiteral("pb"), 1, 1.0, 0.0);
    b.rule.anchorRef = slotRef(QStringLiteral("A"));
    tbl::Slot d = slot(QStringLiteral("D"), QStringLiteral("pd"), 0, 0.5, 0.0);
    d.rule.offY = 10.0;
    return {slot(QStringLiteral("A"), QStringLiteral("pa"), 0, 1.0, 1.0), b,
            fillToLeftOf(QStringLiteral("C"), QStringLiteral("pc"), QStringLiteral("A"), 1.0), d,
            slot(QStringLiteral("E"), QStringLiteral("pe"), 0, 0.25, 0.0)};
}

// Carries no ids, so the entries must stay in the order of exampleSlots(). C is the one that
// stretches, from a natural width of 100 and a minimum of 40.
QList<tbl::PartMetrics> exampleMetrics()
{
    return {metrics(80, 40, 80, 40), metrics(30, 20, 30, 20), metrics(100, 15, 0, 15, 40, 15, true),
            metrics(60, 30, 30, 0), metrics(40, 40, 0, 0)};
}

QRectF placementOf(const tbl::Result &result, const char *id)
{
    for (const tbl::PlacedSlot &placed : result.placements)
        if (placed.id == QLatin1String(id))
            return placed.rect;
    // A slot that is not found gives NaN, which equals no number, so sameRect() fails instead of
    // matching a zero rectangle.
    return {qQNaN(), qQNaN(), qQNaN(), qQNaN()};
}

bool hasWarning(const QList<tbl::Warning> &warnings, const char *slotId, tbl::Warning::Kind kind)
{
    for (const tbl::Warning &warning : warnings)
        if (warning.slotId == QLatin1String(slotId) && warning.kind == kind)
            return true;
    return false;
}

} // namespace

int runTitleBlockLayoutTest()
{
    CheckReport report;
    // Labels are read as UTF-8 because one of them holds an arrow written as raw bytes.
    auto check = [&report](bool passed, const char *label) { report.check(passed, QString::fromUtf8(label)); };

    const QRectF a3 = printable(PaperProperties::A3, PaperProperties::Landscape);
    check(sameRect(a3, 10, 10, 400, 277), "A3 landscape printable = (10,10,400,277)");
    const tbl::Result onA3 = tbl::resolveLayout(a3, exampleSlots(), exampleMetrics());
    check(onA3.placements.size() == 5, "A3: five slots placed");
    // The printable area ends at (410, 287); taking off A's origin (80, 40) gives (330, 247).
    check(sameRect(placementOf(onA3, "A"), 330, 247, 80, 40), "A3: A flush bottom-right");
    // B anchors to A's top right corner, (410, 247), and its origin (30, 20) puts it at (380,
    // 227).
    check(sameRect(placementOf(onA3, "B"), 380, 227, 30, 20), "A3: B above A, right-aligned");
    // The span runs from 10 to A's left edge at 330, so C grows from 100 to 320 wide; its top is
    // 287 - 15 = 272.
    check(sameRect(placementOf(onA3, "C"), 10, 272, 320, 15), "A3: C fills sheet-left \xe2\x86\x92 A-left at bottom");
    // Half of 400 puts the anchor at X 210, less the origin's 30 gives 180; the 10 mm offset moves
    // Y from 10 to 20.
    check(sameRect(placementOf(onA3, "D"), 180, 20, 60, 30), "A3: D top-centre, 10 mm down");
    check(sameRect(placementOf(onA3, "E"), 110, 10, 40, 40), "A3: E at 25% width");
    check(onA3.warnings.isEmpty(), "A3: no warnings for the valid example");

    const QRectF a1 = printable(PaperProperties::A1, PaperProperties::Portrait);
    check(sameRect(a1, 10, 10, 574, 821), "A1 portrait printable = (10,10,574,821)");
    const tbl::Result onA1 = tbl::resolveLayout(a1, exampleSlots(), exampleMetrics());
    // The same slots on 594 by 841 paper: the area ends at (584, 831), so A moves to (504, 791)
    // and C's span becomes 504 - 10 = 494.
    check(sameRect(placementOf(onA1, "A"), 504, 791, 80, 40), "A1: A flush bottom-right (adapts to sheet)");
    check(sameRect(placementOf(onA1, "C"), 10, 816, 494, 15), "A1: C fills wider span (494)");
    check(sameRect(placementOf(onA1, "D"), 267, 20, 60, 30), "A1: D top-centre of the wider sheet");

    const QRectF square(0, 0, 100, 100);
    tbl::Slot narrowA = slot(QStringLiteral("A"), QStringLiteral("pa"), 0, 1.0, 0.0);
    // Moves A's anchor from 100 to 60; with its origin at 20, A starts at X 40. That leaves C a
    // span of 40 against its minimum of 60.
    narrowA.rule.offX = -40.0;
    const tbl::Result tooSmall =
        tbl::resolveLayout(square, {narrowA, fillToLeftOf(QStringLiteral("C"), QStringLiteral("pc"), QStringLiteral("A"), 1.0)},
                           {metrics(20, 10, 20, 0), metrics(50, 10, 0, 10, 60, 10, true)});
    // Tested before each indexed access, so a wrong count fails the checks instead of reading past
    // the list.
    const bool twoPlaced = tooSmall.placements.size() == 2;
    check(twoPlaced && same(tooSmall.placements[1].rect.width(), 60),
          "too-small: C placed at minimum width 60 though span is 40 (overlaps)");
    check(hasWarning(tooSmall.warnings, "C", tbl::Warning::BelowMinimum), "too-small: BelowMinimum warning emitted");
    check(twoPlaced && tooSmall.placements[1].placed, "too-small: the part is still placed");

    tbl::Slot x = slot(QStringLiteral("X"), QStringLiteral("px"), 1, 0.0, 0.0);
    x.rule.anchorRef = slotRef(QStringLiteral("Y"));
    // X stands before the Y it refers to. The result still lists both in slot order, X with its
    // placed flag off, so one bad slot does not stop the others.
    const QList<tbl::Slot> forward{x, slot(QStringLiteral("Y"), QStringLiteral("py"), 0, 0.0, 0.0)};
    const tbl::Result forwardResult = tbl::resolveLayout(square, forward, {metrics(10, 10, 0, 0), metrics(10, 10, 0, 0)});
    const bool bothListed = forwardResult.placements.size() == 2;
    check(bothListed && !forwardResult.placements[0].placed, "forward-ref: X (references later Y) is NOT placed");
    check(bothListed && forwardResult.placements[1].placed, "forward-ref: Y itself still places");
    check(hasWarning(forwardResult.warnings, "X", tbl::Warning::ForwardReference),
          "forward-ref: ForwardReference warning emitted");
    // The same mistake is found from the slots alone, without a sheet or part sizes.
    check(!tbl::validateSlots(forward).isEmpty(), "forward-ref: validateSlots reports it");

    TitleBlockLayout layout;
    layout.setSlots(exampleSlots());
    const QList<tbl::Slot> stored = layout.layoutSlots();
    check(stored.size() == 5, "layout: 5 slots survive JSON round-trip");
    // Index 2 is C, the filling slot, and index 1 is B, which refers to A; between them they cover
    // the mode, the flag and the reference.
    check(stored.size() == 5 && stored[2].rule.mode == 2 && stored[2].rule.fillH
              && stored[1].rule.anchorRef.slot == QLatin1String("A"),
          "layout: rule fields (Fill flag, slot ref) round-trip");
    check(layout.validate().isEmpty(), "layout: the valid example passes validate()");
    return report.finish();
}

namespace {

// A sheet here is two objects: the paper and a scene description linked to it. Only the paper is
// returned.
PaperProperties *addSheet(Document &document, const QString &name, int size, int orientation)
{
    auto *paper = document.addObject<PaperProperties>();
    paper->setPaperSize(size);
    paper->setOrientation(orientation);
    paper->setMargins(10.0, 10.0, 10.0, 10.0);
    paper->setLabel(name);
    auto *space = document.addObject<GeneralSceneDescription>();
    space->paperSetupLink().setLink(paper);
    return paper;
}

// Gives an empty list for a null instance, so the helpers built on it accept null as well.
std::vector<DocumentObject *> childrenOf(const TitleBlockInstance *instance)
{
    return instance ? instance->childrenLink().linkedObjects() : std::vector<DocumentObject *>();
}

const RectangleObject *rectangleOf(const TitleBlockInstance *instance)
{
    for (DocumentObject *child : childrenOf(instance))
        if (auto *rectangle = qobject_cast<RectangleObject *>(child))
            return rectangle;
    return nullptr;
}

QString textOf(const TitleBlockInstance *instance)
{
    for (DocumentObject *child : childrenOf(instance))
        if (auto *text = qobject_cast<TextObject *>(child))
            return text->richText();
    return QString();
}

// The part's rectangle has location (0, 0), so the location of its copy is the point where the
// part's origin landed.
bool placedAt(const TitleBlockInstance *instance, double x, double y)
{
    const RectangleObject *rectangle = rectangleOf(instance);
    return rectangle && same(rectangle->location().x, x) && same(rectangle->location().y, y);
}

} // namespace

int runTitleBlockSheetTest()
{
    CheckReport report;
    auto check = [&report](bool passed, const char *label) { report.check(passed, QString::fromUtf8(label)); };

    Document document;
    // One transaction spans the whole test and is discarded at the end, so nothing is committed.
    document.openTransaction(QStringLiteral("Title block self-test"));
    ProjectInfo *info = ProjectInfo::findOrCreate(&document);
    if (auto *name = dynamic_cast<AttributeString *>(info->attributeByName(QStringLiteral("ProjectName"))))
        name->setValue(QStringLiteral("Acme Show"));
    PaperProperties *first = addSheet(document, QStringLiteral("Sheet 1"), PaperProperties::A4, PaperProperties::Portrait);
    PaperProperties *second = addSheet(document, QStringLiteral("Sheet 2"), PaperProperties::A3, PaperProperties::Landscape);

    auto *part = document.addObject<Asset>();
    part->setName(QStringLiteral("Info Block"));
    markAsTitleBlockPart(part);
    auto *box = document.addObject<RectangleObject>();
    box->setLocation({0.0, 0.0, 0.0});
    // The box lies up and to the left of the part's origin, which makes the origin its bottom
    // right corner. Anchored at (1, 1), it sits flush in the sheet's corner.
    box->setCorner1({-400.0, -200.0, 0.0});
    box->setCorner2({0.0, 0.0, 0.0});
    auto *field = document.addObject<TextObject>();
    field->setLocation({-390.0, -190.0, 0.0});
    field->setWidth(200.0);
    field->setHeight(80.0);
    field->setRichText(QStringLiteral("{project.name}"));
    for (SceneObject *child : {static_cast<SceneObject *>(box), static_cast<SceneObject *>(field)}) {
        // Part and child are linked in both directions; the copies on a sheet must not keep the
        // child's link to the part, which is checked below.
        child->parentAssetLink().setLink(part);
        part->childObjects().addLink(child);
    }

    auto *layout = document.addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Test Layout"));
    layout->setSlots({slot(QStringLiteral("A"), part->id().toString(), 0, 1.0, 1.0)});
    // Both sheets share the layout, so any difference in placement comes from the paper alone.
    first->titleBlockLayout().setLink(layout);
    second->titleBlockLayout().setLink(layout);
    syncSheetTitleBlock(&document, first, QString());
    syncSheetTitleBlock(&document, second, QString());
    TitleBlockInstance *one = sheetTitleBlock(&document, first);
    TitleBlockInstance *two = sheetTitleBlock(&document, second);

    check(one && two, "an instance exists on each sheet");
    if (one && two) {
        // Drawing units are ten to the millimetre: A4 portrait gives (210 - 10) * 10 = 2000 and
        // (297 - 10) * 10 = 2870. A3 landscape is also 297 high, so only X changes, to 4100.
        check(placedAt(one, 2000, 2870), "Sheet 1: part placed flush bottom-right (2000, 2870 su)");
        check(placedAt(two, 4100, 2870), "Sheet 2: placement ADAPTS to the wider sheet (4100, 2870 su)");
        check(childrenOf(one).size() == 2 && childrenOf(two).size() == 2, "each instance copied both part children");
        bool noBackLink = true;
        for (const TitleBlockInstance *instance : {one, two})
            for (DocumentObject *child : childrenOf(instance))
                if (auto *scene = qobject_cast<SceneObject *>(child))
                    noBackLink = noBackLink && scene->parentAssetLink().linkedId().isNull();
        check(noBackLink, "copied children carry no asset back-link");
        check(textOf(one).contains(QLatin1String("Acme Show")), "Sheet 1: {project.name} resolved to the project name");
        check(textOf(two).contains(QLatin1String("Acme Show")), "Sheet 2: {project.name} resolved to the project name");
        // The key is the field name without braces. Both instances are regenerated afterwards, so
        // Sheet 2's text is newly resolved as well and would show an override that leaked.
        one->setFieldOverrides({{QStringLiteral("project.name"), QStringLiteral("Special Name")}});
        one->regenerate(&document, QString());
        two->regenerate(&document, QString());
        check(textOf(one).contains(QLatin1String("Special Name")),
              "Sheet 1: the per-sheet override wins over the resolved value");
        // A missing text reads as an empty string and would pass the first half, so the project
        // name must be present too.
        check(!textOf(two).contains(QLatin1String("Special Name")) && textOf(two).contains(QLatin1String("Acme Show")),
              "Sheet 2: unaffected by Sheet 1's override");
    }

    // A fresh id matches no asset, so the slot names a part that does not exist. Only the first
    // sheet is synced again.
    layout->setSlots({slot(QStringLiteral("A"), QUuid::createUuid().toString(), 0, 1.0, 1.0)});
    syncSheetTitleBlock(&document, first, QString());
    // Looked up again after the sync instead of reusing `one`. The instance must still exist, but
    // without the children it had before.
    const TitleBlockInstance *missing = sheetTitleBlock(&document, first);
    check(missing && childrenOf(missing).empty(), "missing part: the slot is left empty (no children)");
    bool warned = false;
    if (missing)
        for (const QString &message : missing->warningMessages())
            warned = warned || message.contains(QLatin1String("missing"), Qt::CaseInsensitive);
    check(warned, "missing part: a warning is reported");
    document.discardTransaction();
    return report.finish();
}

} // namespace VRO::devtools
