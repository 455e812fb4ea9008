/*
 * Turns the contents of a design into paper sheets with scaled viewports. analyse() measures the
 * scene and tallies its trades, views() turns that summary and the options into a list of plans,
 * 3D views and details, and pages() splits the list into sheets. build() then creates or reuses a
 * sheet per page, gives it a title block where asked, and lays its views out in a grid. The
 * counting functions run the same views() and pages() steps, so they follow any change made there.
 * Order carries meaning between the steps: pages() relies on the overall plan and the isometric
 * view coming first.
 */
#include "paperwork/autosheets/AutoSheetLayout.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/FramedExtent.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/StageObject.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace VRO::AutoSheetLayout {

namespace {

// Sheet lengths are in tenths of a millimetre, since layOutPage multiplies millimetres by 10; the
// block is thus 98 by 33.6 mm. The smallest printable area that gets room for a block is one and a
// half times its size each way.
constexpr double kTitleBlockW = 980.0;
constexpr double kTitleBlockH = 336.0;
constexpr double kMinPrintableW = 1470.0;
constexpr double kMinPrintableH = 504.0;
constexpr double kGap = 60.0;
constexpr double kCaption = 70.0;
constexpr double kMinAspect = 0.1;
constexpr double kFraming = 1.1;
constexpr double kCameraConstant = 0.828;
constexpr double kImageBudget = 1040130.0;
constexpr double kMaxDpi = 254.0;
constexpr double kPi = 3.14159265358979323846;

// True only when both sides are zero: a straight line of 100 by 0 still has an extent and counts.
bool hasNoArea(const QRectF &r)
{
    return r.width() == 0.0 && r.height() == 0.0;
}

// An empty `into` stands for nothing gathered yet, so the first rectangle is taken as it is and
// not joined with a point at the origin.
QRectF grow(const QRectF &into, const QRectF &r)
{
    return hasNoArea(into) ? r : into.united(r);
}

// What the summary asks of each member, in ClassKinds' bit order.
enum MemberKind : unsigned {
    // The bits follow the order of the class list in analyse(), so both must change together: bits
    // 2 to 6 are the five equipment classes.
    kSceneKind = 1u << 0,
    kShapeKind = 1u << 1,
    kEquipmentKinds = 31u << 2, // equipment, lighting device, rig member, hoist, stage object
};

// Tallies in first-seen order, so equal counts come out the same each time.
struct Tally
{
    QList<UniqueId> order;
    QHash<UniqueId, int> counts;
    void add(const UniqueId &id)
    {
        auto it = counts.find(id);
        if (it == counts.end()) {
            order << id;
            counts.insert(id, 1);
        } else {
            ++*it;
        }
    }
};

// Adds 5% of the longer side plus 1 on all four sides: 100 by 40 gets 6 each way and becomes 112
// by 52. The fixed 1 gives a flat extent some height as well.
QRectF padded(const QRectF &r)
{
    const double p = std::max(r.width(), r.height()) * 0.05 + 1.0;
    return r.adjusted(-p, -p, p, p);
}

// Maps the id of each trade except the shown one to 0: with A, B and C and B shown, the text is
// {"A":0,"C":0}. With nothing to hide it is empty.
QString hideOthersJson(const QList<Trade> &trades, const UniqueId &shown)
{
    QStringList keys;
    for (const Trade &trade : trades)
        if (trade.id != shown)
            keys << trade.id.toString();
    if (keys.isEmpty())
        return {};
    // Trades come sorted by count, which shifts as the design grows; sorting by id keeps the text,
    // and the page key that holds it, the same.
    keys.sort();
    QString json = QStringLiteral("{");
    for (int i = 0; i < keys.size(); ++i) {
        if (i)
            json += QLatin1Char(',');
        json += QLatin1Char('"') + keys.at(i) + QStringLiteral("\":0");
    }
    return json + QLatin1Char('}');
}

// 17 significant digits are enough to tell any two different doubles apart, so a small change
// still shows in the key.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

// Joins what defines a page into one text, by which the caller's reuse callback can recognise a
// sheet. A new view field that affects the drawing must be added here too, or two pages that
// differ only in it would share a key.
QString pageKey(const QString &pageName, const Options &options, const QList<ViewSpec> &page)
{
    QString key = pageName + QLatin1Char('|') + QString::number(options.paperSize) + QLatin1Char('|')
                  + QString::number(options.orientation) + QLatin1Char('|')
                  + QString::number(options.titleBlockSpace) + QLatin1Char('|') + number(options.planScale);
    for (const ViewSpec &view : page) {
        key += QLatin1Char('|') + view.name + QLatin1Char(';') + QString::number(view.kind) + QLatin1Char(';')
               + number(view.region.x()) + QLatin1Char(',') + number(view.region.y()) + QLatin1Char(',')
               + number(view.region.width()) + QLatin1Char(',') + number(view.region.height()) + QLatin1Char(';')
               + QLatin1Char(view.usesPlanScale ? '1' : '0') + QLatin1Char(';') + number(view.yaw)
               + QLatin1Char(';') + number(view.pitch) + QLatin1Char(';') + view.departmentVisibility
               + QLatin1Char(';') + view.objectTypeVisibility;
    }
    return key;
}

// Does nothing when the object has no attribute of that name or it is of another kind, so a wrong
// name passes without any sign.
template<typename Kind, typename Value>
void setTyped(DocumentObject *object, const char *name, const Value &value)
{
    if (auto *attribute = dynamic_cast<Kind *>(object->attributeByName(QLatin1String(name))))
        attribute->setValue(value);
}

// Copies only when both objects have the attribute in the expected kind; otherwise the target
// keeps its value.
template<typename Kind>
void copyTyped(const DocumentObject *from, DocumentObject *to, const char *name)
{
    auto *source = dynamic_cast<Kind *>(from->attributeByName(QLatin1String(name)));
    auto *target = dynamic_cast<Kind *>(to->attributeByName(QLatin1String(name)));
    if (source && target)
        target->setValue(source->value());
}

struct Area
{
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

// The height of the largest picture of this aspect that fits above the caption strip. A cell of
// 1000 by 570 with aspect 2 gives min(500, 500) = 500; a cell without room scores 0.
double cellScore(const QRectF &cell, double aspect)
{
    if (cell.width() <= 0.0 || cell.height() - kCaption <= 0.0)
        return 0.0;
    return std::min(cell.height() - kCaption, cell.width() / aspect);
}

// The part of `cell` that keeps clear of the title block corner.
QRectF avoidKeepOut(const QRectF &cell, const QRectF &keepOut)
{
    if (!cell.intersects(keepOut))
        return cell;
    // Only the parts left of and above the block are tried, as the block lies towards the right
    // and bottom. For a cell of 1000 by 600 at the origin and a block starting at (700, 400), the
    // left part has 420000 and the upper 400000, so the left one is kept. If neither has room the
    // result may have a negative size, which cellScore rates 0 and addViewport skips.
    const QRectF beforeX(cell.x(), cell.y(), std::min(keepOut.x(), cell.right()) - cell.x(), cell.height());
    const QRectF beforeY(cell.x(), cell.y(), cell.width(), std::min(keepOut.y(), cell.bottom()) - cell.y());
    const auto area = [](const QRectF &r) { return r.width() <= 0.0 || r.height() <= 0.0 ? 0.0 : r.width() * r.height(); };
    return area(beforeX) >= area(beforeY) ? beforeX : beforeY;
}

// Tries every column count from 1 to n and keeps the grid whose worst cell scores highest, so no
// view is starved to enlarge the others. On a tie the grid with fewer columns stays. The list is
// empty when n is 0 or the gaps leave no room in any grid.
QList<QRectF> chooseCells(int n, const Area &area, const QList<QRectF> &keepOuts, double aspect)
{
    double best = -1.0;
    QList<QRectF> chosen;
    for (int c = 1; c <= n; ++c) {
        const double cw = (area.w - (c - 1) * kGap) / c;
        if (cw <= 0.0)
            continue;
        const int r = (n + c - 1) / c;
        const double ch = (area.h - (r - 1) * kGap) / r;
        if (ch <= 0.0)
            continue;
        QList<QRectF> cells;
        double score = std::numeric_limits<double>::max();
        for (int i = 0; i < n; ++i) {
            const int row = i / c;
            const int column = i % c;
            // Centres a last row that is not full by moving it half a cell step per missing cell:
            // 5 views in 3 columns leave 1 gap in row 2, so its two cells move by half a step.
            const int shift = row == r - 1 ? c * r - n : 0;
            QRectF cell(area.x + shift * (cw + kGap) / 2.0 + column * (cw + kGap), area.y + row * (ch + kGap), cw, ch);
            for (const QRectF &keepOut : keepOuts)
                cell = avoidKeepOut(cell, keepOut);
            cells << cell;
            score = std::min(score, cellScore(cell, aspect));
        }
        if (score > best) {
            best = score;
            chosen = cells;
        }
    }
    return chosen;
}

// Works out how much of the design the view shows (ew by eh), picks a scale, and places a viewport
// centred in the cell above its caption strip.
void addViewport(Document *document, GeneralSceneDescription *container, const SceneSummary &summary,
                 const Options &options, const ViewSpec &view, const QRectF &cell)
{
    double ew = 0.0;
    double eh = 0.0;
    if (view.kind == 0) {
        ew = view.region.width();
        eh = view.region.height();
    } else {
        const double yaw = view.yaw * kPi / 180.0;
        const double pitch = view.pitch * kPi / 180.0;
        const double w = summary.bounds.width();
        const double h = summary.bounds.height();
        // The size of the design's bounding box as seen from the camera direction, plus 10%. For
        // bounds of 100 by 40 and a height of 20, yaw 0 and pitch 0 give 110 by 22; yaw -90 gives
        // a width of 44.
        ew = kFraming * (std::abs(std::cos(yaw)) * w + std::abs(std::sin(yaw)) * h);
        eh = kFraming * (std::abs(std::sin(pitch)) * (std::abs(std::sin(yaw)) * w + std::abs(std::cos(yaw)) * h)
                         + std::abs(std::cos(pitch)) * (summary.maxZ - summary.minZ));
    }
    const double cw = cell.width();
    const double ch = cell.height() - kCaption;
    // Such a view gets no viewport and its cell stays empty. The negated tests also catch NaN and
    // keep zero sizes away from the divisions below.
    if (cw <= 1.0 || ch <= 1.0 || !(ew > 0.0) || !(eh > 0.0))
        return;
    const double scale = view.usesPlanScale && options.planScale > 0.0 ? options.planScale
                                                                         : fittedScale(ew, eh, cw, ch);

    Viewport *viewport = Viewport::addNew(document, container);
    viewport->setLabel(view.name);
    viewport->setLocation({cell.x() + cw / 2.0, cell.y() + ch / 2.0, 0.0});
    // A plan scale set by the user may be too large a picture for the cell, so the viewport is cut
    // to the cell: an extent of 10000 at scale 5 needs 2000, but gets 1500 in a cell that wide.
    // The view stays centred, so its edges are lost.
    const double width = std::min(cw, ew / scale);
    const double height = std::min(ch, eh / scale);
    viewport->setWidth(width);
    viewport->setHeight(height);
    viewport->setSourceScale(scale);
    // Keeps the longer side of the image at no more than 4095 pixels, an inch being 254 sheet
    // units: a side of 8190 gets 127 DPI. Sides up to 4095 units get the full 254.
    setTyped<AttributeFloat>(viewport, "DPI", std::min(kMaxDpi, std::floor(kImageBudget / std::max(width, height))));
    if (view.kind == 0) {
        viewport->setSourceKind(QStringLiteral("2d"));
        viewport->setSourceCenter({view.region.center().x(), view.region.center().y(), 0.0});
    } else {
        viewport->setSourceKind(QStringLiteral("3d"));
        setTyped<AttributeString>(viewport, "Projection", QStringLiteral("orthographic"));
        setTyped<AttributeFloat>(viewport, "CameraYaw", view.yaw);
        setTyped<AttributeFloat>(viewport, "CameraPitch", view.pitch);
        const QPointF centre = summary.bounds.center();
        setTyped<AttributeVector>(viewport, "CameraTarget",
                                  glm::dvec3(centre.x(), centre.y(), (summary.minZ + summary.maxZ) / 2.0));
        // The distance grows with the height of design shown: scale 100 and a viewport height of
        // 828 give 100000.
        setTyped<AttributeFloat>(viewport, "CameraDistance", scale * height / kCameraConstant);
        setTyped<AttributeInt>(viewport, "CameraRevision", 1);
    }
    viewport->setDepartmentVisibility(view.departmentVisibility);
    viewport->setObjectTypeVisibility(view.objectTypeVisibility);
}

// `worn` is the room the sheet's title block takes, where it wears one.
void layOutPage(Document *document, PaperProperties *sheet, GeneralSceneDescription *container,
                const SceneSummary &summary, const Options &options, const QList<ViewSpec> &page, double aspect,
                const std::optional<QRectF> &worn)
{
    const double width = sheet->widthMm() * 10.0;
    const double height = sheet->heightMm() * 10.0;
    Area area;
    area.x = sheet->marginLeft() * 10.0;
    area.y = sheet->marginTop() * 10.0;
    area.w = width - sheet->marginRight() * 10.0 - area.x;
    area.h = height - sheet->marginBottom() * 10.0 - area.y;
    QList<QRectF> keepOuts;
    // Room for the block is kept as a corner (0), a strip on the right (1) or a strip at the
    // bottom (2); 3 keeps none. On a smaller printable area nothing is kept, not even for a block
    // the sheet wears, so the views still have space.
    if (options.titleBlockSpace != 3 && area.w >= kMinPrintableW && area.h >= kMinPrintableH) {
        const double blockW = kTitleBlockW + kGap;
        const double blockH = kTitleBlockH + kGap;
        if (options.titleBlockSpace == 0)
            keepOuts << QRectF(area.x + area.w - blockW, area.y + area.h - blockH, blockW, blockH);
        else if (options.titleBlockSpace == 1)
            area.w -= blockW;
        else if (options.titleBlockSpace == 2)
            area.h -= blockH;
        // The block the sheet wears may be larger than the one assumed (the
        // standard one runs along the whole bottom edge): views keep clear
        // of it too, with the same gap.
        if (worn && !worn->isEmpty())
            keepOuts << worn->adjusted(-kGap, -kGap, 0.0, 0.0);
    }
    // When no grid fits, cells is empty and the sheet is left without views.
    const QList<QRectF> cells = chooseCells(int(page.size()), area, keepOuts, aspect);
    for (int j = 0; j < page.size() && j < cells.size(); ++j)
        addViewport(document, container, summary, options, page.at(j), cells.at(j));
}

} // namespace

// Measures the top-level objects of the container in plan and height and ranks the trades among
// them. A null argument or a scene without extent gives a default summary, which the later steps
// recognise by its empty flag.
SceneSummary analyse(Document *document, GeneralSceneDescription *container)
{
    SceneSummary summary;
    if (!document || !container)
        return summary;
    double lowest = std::numeric_limits<double>::max();
    double highest = -std::numeric_limits<double>::max();
    Tally departments;
    Tally objectTypes;
    summary.objectRects.reserve(container->objectsLink().size());
    // The position of a class in this list is its bit number in MemberKind.
    ClassKinds<7> classes({&SceneObject::staticMetaObject, &SceneObject2D::staticMetaObject,
                           &EquipmentObject::staticMetaObject, &LightingDevice::staticMetaObject,
                           &RigMemberObject::staticMetaObject, &HoistObject::staticMetaObject,
                           &StageObject::staticMetaObject});
    for (DocumentObject *member : container->objectsLink().linkedObjects()) {
        const unsigned kinds = classes.of(member);
        if (!(kinds & kSceneKind))
            continue;
        auto *object = ClassKinds<7>::as<SceneObject>(member);
        // Objects inside a group or an asset are passed over; only those standing on their own are
        // measured and counted.
        if (!object->parentGroupLink().linkedId().isNull() || !object->parentAssetLink().linkedId().isNull())
            continue;
        // What framing takes: a construction line has no end to lay out, an
        // actor reaches as far as its symbol.
        const std::optional<QRectF> framed = framedExtent(object);
        if (!framed || hasNoArea(*framed))
            continue;
        const QRectF r = *framed;
        summary.bounds = grow(summary.bounds, r);
        summary.objectRects << r;
        const double z = object->worldTransform().location.z;
        double extent = 0.0;
        const bool equipment = kinds & kEquipmentKinds;
        // Height above z is the extrusion where there is one. Equipment without it is taken to be
        // as tall as its shorter plan side, at least 1: 1200 by 400 counts as 400 tall. Other
        // objects are flat.
        auto *shape = kinds & kShapeKind ? ClassKinds<7>::as<SceneObject2D>(object) : nullptr;
        if (shape && shape->extrudeHeight() > 0.0)
            extent = shape->extrudeHeight();
        else if (equipment)
            extent = std::max(1.0, std::min(r.width(), r.height()));
        lowest = std::min(lowest, z);
        highest = std::max(highest, z + extent);
        if (!object->departmentLink().linkedId().isNull())
            departments.add(object->departmentLink().linkedId());
        if (equipment && !object->objectTypeLink().linkedId().isNull())
            objectTypes.add(object->objectTypeLink().linkedId());
    }
    if (summary.objectRects.isEmpty() || (summary.bounds.width() <= 0.0 && summary.bounds.height() <= 0.0))
        return SceneSummary();
    summary.minZ = lowest;
    // At least 1 unit of height, so a flat design still has an extent in the elevations and
    // addViewport does not skip them.
    summary.maxZ = std::max(lowest + 1.0, highest);
    summary.empty = false;
    // One object with a department is enough to make departments the trades; object types are used
    // only when no object has one.
    summary.tradesAreDepartments = !departments.order.isEmpty();
    const Tally &tally = summary.tradesAreDepartments ? departments : objectTypes;
    for (const UniqueId &id : tally.order) {
        QString name;
        DocumentObject *object = document->objectById(id);
        if (auto *department = qobject_cast<Department *>(object))
            name = department->name();
        else if (auto *type = qobject_cast<ObjectType *>(object))
            name = type->name();
        // Ids that no longer lead to a department or type, or to one without a name, make no
        // trade.
        if (name.isEmpty())
            continue;
        summary.trades << Trade{id, name, tally.counts.value(id)};
    }
    // Most used first; the stable sort leaves equal counts in first-seen order.
    std::stable_sort(summary.trades.begin(), summary.trades.end(),
                     [](const Trade &a, const Trade &b) { return a.count > b.count; });
    // With a single trade, its plan would only repeat the overall plan.
    if (summary.trades.size() == 1)
        summary.trades.clear();
    if (summary.trades.size() > 8)
        summary.trades.resize(8);
    return summary;
}

// Finds crowded spots by laying a grid over the design, putting each object into the cell of its
// centre, and joining occupied cells that touch. `size` is the number of cells along the longer
// side, held to 2 to 64.
QList<DetailArea> detailAreas(const SceneSummary &summary, int size)
{
    QList<DetailArea> result;
    if (summary.empty)
        return result;
    const int n = std::clamp(size, 2, 64);
    const QRectF &b = summary.bounds;
    // The tiny addition keeps the cell size above zero and stops rounding from adding a cell: 100
    // by 40 with n = 10 gives 10 columns and 4 rows.
    const double cell = std::max(b.width(), b.height()) / n + 1e-9;
    const int columns = std::max(1, int(std::ceil(b.width() / cell)));
    const int rows = std::max(1, int(std::ceil(b.height() / cell)));
    // The objects of each cell in one array, cell after cell, each cell's in
    // design order: one list per cell cost an allocation per few objects.
    const int cellCount = columns * rows;
    const qsizetype objects = summary.objectRects.size();
    std::vector<int> cellOf(static_cast<size_t>(objects));
    // Counts go in one place further on, so that the running sum below turns them into start
    // positions: cells with 2, 0 and 3 objects give 0, 2, 2, 5. Cell i then owns members from
    // first[i] up to, but not including, first[i + 1].
    std::vector<int> first(size_t(cellCount) + 1, 0);
    for (qsizetype i = 0; i < objects; ++i) {
        const QPointF c = summary.objectRects.at(i).center();
        const int column = std::clamp(int((c.x() - b.x()) / cell), 0, columns - 1);
        const int row = std::clamp(int((c.y() - b.y()) / cell), 0, rows - 1);
        cellOf[size_t(i)] = column + row * columns;
        ++first[size_t(cellOf[size_t(i)]) + 1];
    }
    for (int i = 0; i < cellCount; ++i)
        first[size_t(i) + 1] += first[size_t(i)];
    std::vector<int> members(static_cast<size_t>(objects));
    // A moving copy of the start positions, as `first` itself must stay intact for the lookups
    // that follow.
    std::vector<int> next(first.begin(), first.end() - 1);
    for (qsizetype i = 0; i < objects; ++i)
        members[size_t(next[size_t(cellOf[size_t(i)])]++)] = int(i);
    const auto isEmptyCell = [&](int index) { return first[size_t(index)] == first[size_t(index) + 1]; };
    std::vector<bool> visited(size_t(cellCount), false);
    QList<DetailArea> clusters;
    for (int start = 0; start < cellCount; ++start) {
        if (isEmptyCell(start) || visited[size_t(start)])
            continue;
        DetailArea area;
        QList<int> stack{start};
        visited[size_t(start)] = true;
        // Flood fill over the eight neighbours, diagonals included. The area grows by the objects'
        // full rectangles, not by the cells, so it may reach beyond them.
        while (!stack.isEmpty()) {
            const int index = stack.takeLast();
            for (int k = first[size_t(index)]; k < first[size_t(index) + 1]; ++k) {
                area.rect = grow(area.rect, summary.objectRects.at(members[size_t(k)]));
                ++area.count;
            }
            const int column = index % columns;
            const int row = index / columns;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = column + dx;
                    const int y = row + dy;
                    if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= columns || y >= rows)
                        continue;
                    const int neighbour = x + y * columns;
                    if (isEmptyCell(neighbour) || visited[size_t(neighbour)])
                        continue;
                    // Marked when pushed, not when taken, so a cell with several occupied
                    // neighbours enters the stack once and its objects are counted once.
                    visited[size_t(neighbour)] = true;
                    stack << neighbour;
                }
        }
        clusters << area;
    }
    // A detail needs 3 objects, or 2% of them in larger designs: 1000 objects ask for 20.
    const int minimum = std::max(3, int(0.02 * summary.objectRects.size()));
    // A cluster covering 40% of the plan or more would show little that the overall plan does not.
    const double maxArea = 0.4 * std::max(1.0, b.width() * b.height());
    for (const DetailArea &area : std::as_const(clusters))
        if (area.count >= minimum && area.rect.width() * area.rect.height() < maxArea)
            result << area;
    // The position in this order is the number that views() shows and that excludedDetails refers
    // to.
    std::stable_sort(result.begin(), result.end(),
                     [](const DetailArea &a, const DetailArea &b) { return a.count > b.count; });
    if (result.size() > 6)
        result.resize(6);
    return result;
}

// Lists the wanted views in a fixed order. The overall plan and the isometric view must stay at
// the front, because pages() takes them from there for the overview sheet.
QList<ViewSpec> views(const SceneSummary &summary, const Options &options)
{
    QList<ViewSpec> result;
    if (summary.empty)
        return result;
    const QRectF plan = padded(summary.bounds);
    const auto planView = [](const QString &name, const QRectF &region, bool usesPlanScale) {
        ViewSpec view;
        view.name = name;
        view.region = region;
        view.usesPlanScale = usesPlanScale;
        return view;
    };
    // No region is set: addViewport works out a 3D view's extent from the summary's bounds.
    const auto view3D = [](const QString &name, double yaw, double pitch) {
        ViewSpec view;
        view.name = name;
        view.kind = 1;
        view.yaw = yaw;
        view.pitch = pitch;
        return view;
    };
    if (options.overallPlan)
        result << planView(QStringLiteral("Overall Plan"), plan, true);
    if (options.isometric)
        result << view3D(QStringLiteral("Isometric"), 45.0, -35.264);
    if (options.frontElevation)
        result << view3D(QStringLiteral("Front Elevation"), 0.0, 0.0);
    if (options.leftElevation)
        result << view3D(QStringLiteral("Left Elevation"), -90.0, 0.0);
    if (options.planPerTrade)
        for (const Trade &trade : summary.trades) {
            if (options.excludedTrades.contains(trade.id))
                continue;
            // Shows the whole plan with the other trades hidden, in whichever visibility field
            // fits the kind of trade. Trades the user excluded are hidden here as well.
            ViewSpec view = planView(trade.name + QStringLiteral(" Plan"), plan, true);
            (summary.tradesAreDepartments ? view.departmentVisibility : view.objectTypeVisibility) =
                hideOthersJson(summary.trades, trade.id);
            result << view;
        }
    if (options.detailAreas) {
        const QList<DetailArea> areas = detailAreas(summary, options.detailSize);
        // Numbers come from the full list, so leaving out index 1 yields Detail 1 and Detail 3.
        // Details do not use the plan scale but are fitted to their cells.
        for (int i = 0; i < areas.size(); ++i)
            if (!options.excludedDetails.contains(i))
                result << planView(QStringLiteral("Detail %1").arg(i + 1), padded(areas.at(i).rect), false);
    }
    return result;
}

// Splits the views by page mode: 0 puts one on each sheet, 1 fills sheets in turn, 2 starts with
// an overview sheet and gives the rest one each. Any other mode yields no pages.
QList<QList<ViewSpec>> pages(const QList<ViewSpec> &viewList, const Options &options)
{
    QList<QList<ViewSpec>> result;
    switch (options.pageMode) {
    case 0:
        for (const ViewSpec &view : viewList)
            result << QList<ViewSpec>{view};
        break;
    case 1: {
        // At least 1, or the loop would never advance. The last sheet takes what is left: 7 views
        // at 3 per sheet make 3, 3 and 1.
        const int k = std::max(1, options.viewsPerSheet);
        for (int i = 0; i < viewList.size(); i += k)
            result << viewList.mid(i, k);
        break;
    }
    case 2: {
        // The number of overview views at the front of the list, derived from the same two options
        // that views() reads.
        const int h = int(options.overallPlan) + int(options.isometric);
        int next = 0;
        if (h > 0) {
            result << viewList.mid(0, h);
            next = std::min(h, int(viewList.size()));
        }
        for (int i = next; i < viewList.size(); ++i)
            result << QList<ViewSpec>{viewList.at(i)};
        break;
    }
    default:
        break;
    }
    return result;
}

int viewCount(const SceneSummary &summary, const Options &options)
{
    return int(views(summary, options).size());
}

// Goes through all the steps, detail search included, on each call.
int sheetCount(const SceneSummary &summary, const Options &options)
{
    return int(pages(views(summary, options), options).size());
}

// Returns the first round scale at which ew by eh fits into cw by ch; the cell sizes must not be
// zero. 10000 by 4000 into 2000 by 1000 needs max(5, 4) = 5 and gets 5.
double fittedScale(double ew, double eh, double cw, double ch)
{
    double f = std::max(ew / cw, eh / ch);
    // The small allowance keeps a factor that rounding has put just above 5 from jumping to the
    // next step.
    double target = f - 1e-9;
    // Small designs are not enlarged: the scale is never below 1.
    if (f < 1.0) {
        f = 1.0;
        target = 0.999999999;
    }
    static constexpr double kSteps[] = {1.0, 1.25, 1.5, 2.0, 2.5, 5.0, 7.5};
    for (double m = 1.0; m <= 1e8; m *= 10.0)
        for (double step : kSteps) {
            const double candidate = step * m;
            // Only whole numbers pass, so 1.25 and 12.5 are skipped while 125 is taken: a factor
            // of 11 leads to 15.
            if (candidate >= target && std::abs(candidate - std::round(candidate)) < 1e-9)
                return candidate;
        }
    // Reached only by factors beyond the largest step, 7.5e8.
    return std::ceil(f);
}

namespace {

// The room kept for a title block is for one the sheet wears: the template
// sheet's layout, else the project's default, else the standard one.
// Returns the room the worn block takes on the sheet; nullopt when it wears none.
std::optional<QRectF> wearTitleBlock(Document *document, PaperProperties *sheet, const PaperProperties *templateSheet)
{
    TitleBlockLayout *layout =
        templateSheet ? qobject_cast<TitleBlockLayout *>(templateSheet->titleBlockLayout().linkedObject()) : nullptr;
    if (!layout)
        if (const ProjectInfo *info = ProjectInfo::find(document))
            layout = qobject_cast<TitleBlockLayout *>(info->defaultTitleBlockLayout().linkedObject());
    if (!layout)
        layout = TitleBlockStarter::build(document);
    if (!layout)
        return std::nullopt;
    // The sync is handed the sheet and not the layout, so the link has to be set first.
    sheet->titleBlockLayout().setLink(layout);
    const TitleBlockInstance *block = syncSheetTitleBlock(document, sheet, QString());
    return block ? std::optional<QRectF>(block->worldBounds()) : std::nullopt;
}

} // namespace

// Makes the sheets page by page and returns them in page order. The caller supplies the scene for
// each new sheet and may offer an existing sheet to keep instead.
QList<BuiltPage> build(Document *document, const SceneSummary &summary, const Options &options,
                       const PaperProperties *templateSheet, const SceneForSheet &sceneForSheet,
                       const ReuseSheet &reuseSheet)
{
    QList<BuiltPage> result;
    if (!document || !sceneForSheet)
        return result;
    const QList<QList<ViewSpec>> pageList = pages(views(summary, options), options);
    // One aspect, that of the whole design, guides the grid on all pages: 100 by 40 gives 2.5. The
    // lower limit keeps a design without width from causing a division by zero in cellScore.
    double aspect = summary.bounds.height() > 0.0 ? summary.bounds.width() / summary.bounds.height() : 1.0;
    aspect = std::max(aspect, kMinAspect);
    for (int p = 0; p < pageList.size(); ++p) {
        const QList<ViewSpec> &page = pageList.at(p);
        QString name;
        if (page.size() == 1)
            name = page.first().name;
        else if (options.pageMode == 2 && p == 0)
            name = QStringLiteral("Overview");
        else
            name = QStringLiteral("Views %1").arg(p + 1);
        const QString key = pageKey(name, options, page);
        // A sheet the caller returns is kept as it stands, without new views or title block. The
        // index passed counts the pages in the result so far.
        if (reuseSheet)
            if (PaperProperties *kept = reuseSheet(int(result.size()), key)) {
                result << BuiltPage{kept, key, true};
                continue;
            }
        auto owned = std::make_unique<PaperProperties>();
        // The plain pointer is taken before ownership moves into the document.
        PaperProperties *sheet = owned.get();
        document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
        sheet->setLabel(name);
        // Template values go in first and the options override them; a negative option keeps what
        // is there. Size and margins must be settled before layOutPage reads them.
        if (templateSheet) {
            for (const char *attribute : {"PaperSize", "Orientation", "Unit"})
                copyTyped<AttributeInt>(templateSheet, sheet, attribute);
            for (const char *attribute :
                 {"CustomWidth", "CustomHeight", "MarginLeft", "MarginTop", "MarginRight", "MarginBottom"})
                copyTyped<AttributeFloat>(templateSheet, sheet, attribute);
        }
        if (options.paperSize >= 0)
            sheet->setPaperSize(options.paperSize);
        if (options.orientation >= 0)
            sheet->setOrientation(options.orientation);
        GeneralSceneDescription *container = sceneForSheet(sheet);
        if (!container)
            continue;
        result << BuiltPage{sheet, key, false};
        // The block is placed before the layout so that the views can keep clear of its real size.
        std::optional<QRectF> worn;
        if (options.titleBlockSpace != 3)
            worn = wearTitleBlock(document, sheet, templateSheet);
        layOutPage(document, sheet, container, summary, options, page, aspect, worn);
    }
    return result;
}

} // namespace VRO::AutoSheetLayout
