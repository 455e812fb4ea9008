/*
 * Draws a schedule as a table of rectangle, line and text children that are found again by index
 * alone. An unlinked table is laid out from its stored JSON grid, a linked one from a result
 * handed in through setLiveResult or applyLiveResult. Live rows run down one or more flow columns,
 * and the built counts fix how many children that takes. A live table needs setLiveResult before
 * buildChildren; applyLiveResult then refreshes the cells in place. Laying out adds and removes no
 * children, so content that no longer matches the built counts raises the out-of-date flag and
 * turns the outlines red.
 */
#include "scene/data/paperwork/ScheduleTableObject.h"

#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace VRO {

ScheduleTableObject::ScheduleTableObject()
{
    // The built counts at the end of this list are attributes like the settings, while the live
    // columns and rows are plain members. The counts therefore describe the existing children even
    // when no live result is held.
    addAttribute(&m_scheduleTableGrid, QStringLiteral("ScheduleTableGrid"));
    addAttribute(&m_scheduleLink, QStringLiteral("ScheduleLink"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_lineWidth, QStringLiteral("LineWidth"));
    addAttribute(&m_backgroundColor, QStringLiteral("BackgroundColor"));
    addAttribute(&m_headerBackground, QStringLiteral("HeaderBackground"));
    addAttribute(&m_maxHeight, QStringLiteral("MaxHeight"));
    addAttribute(&m_showHeader, QStringLiteral("ShowHeader"));
    addAttribute(&m_rowLines, QStringLiteral("RowLines"));
    addAttribute(&m_zebra, QStringLiteral("Zebra"));
    addAttribute(&m_zebraColor, QStringLiteral("ZebraColor"));
    addAttribute(&m_builtRowsPerCol, QStringLiteral("BuiltRowsPerCol"));
    addAttribute(&m_builtFlowCols, QStringLiteral("BuiltFlowCols"));
    addAttribute(&m_builtColCount, QStringLiteral("BuiltColCount"));
    m_label.setValue(QStringLiteral("Schedule Table"));
    m_textHeight.setValue(30.0);
    // Colours are 32-bit patterns kept in a signed int. 0xFF000000 is above the largest int, hence
    // the cast; the -1 used for the background has the same bits as 0xFFFFFFFF.
    m_textColor.setValue(int(0xFF000000u));
    m_lineColor.setValue(int(0xFF000000u));
    m_lineWidth.setValue(2.0);
    m_backgroundColor.setValue(-1);
    m_headerBackground.setValue(int(0xFFE6E6E6u));
    m_showHeader.setValue(true);
    m_rowLines.setValue(true);
    m_zebraColor.setValue(int(0xFFF2F2F2u));
}

QString ScheduleTableObject::typeName() const
{
    return QStringLiteral("ScheduleTable");
}

namespace {

// Shared by applyStaleMarker and regenerateLive, so a table looks equally stale whichever of the
// two drew its outlines.
constexpr int kStaleColor = int(0xFFDC2D2Du);

// Text that is not a JSON object gives an empty object. The grid accessors then return empty
// lists, and a table with no headers is neither built nor laid out. The text is parsed anew on
// each call.
QJsonObject gridObject(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString cellHtml(const QString &text, double points)
{
    // Escaping makes a cell holding "<b>" show those characters instead of acting as markup. Both
    // arguments go into one arg call because chained calls would also replace a "%1" found inside
    // the cell text.
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;\">%2</span></p>")
        .arg(QString::number(points, 'f', 3), text.toHtmlEscaped());
}

// Takes the centre and the half extents, with the corners as offsets from the centre: cx 150 and
// hw 150 cover x from 0 to 300.
void placeRect(RectangleObject *rect, double cx, double cy, double hw, double hh)
{
    rect->setLocation({cx, cy, 0.0});
    rect->setCorner1({-hw, -hh, 0.0});
    rect->setCorner2({hw, hh, 0.0});
    rect->appearance().isClosed.setValue(true);
}

void styleRect(RectangleObject *rect, int stroke, int style, double width, int fill)
{
    Appearance2D &look = rect->appearance();
    look.strokeColor.setValue(stroke);
    look.strokeStyle.setValue(style);
    look.strokeWidth.setValue(width);
    look.fillColor.setValue(fill);
    // Restores the opacity that hideRect sets to zero; without it a rectangle hidden in one layout
    // would stay unfilled in the next.
    look.fillOpacity.setValue(1.0);
}

// Surplus rectangles are made invisible, not removed, because removing one would shift the index
// of the children after it.
void hideRect(RectangleObject *rect)
{
    rect->appearance().strokeWidth.setValue(0.0);
    rect->appearance().fillOpacity.setValue(0.0);
}

// Takes the midpoint and half of the line's vector, so a rule across a table of width 600 has x
// 300 and dx 300.
void placeLine(LineObject *line, double x, double y, double dx, double dy, int colour, double width)
{
    line->setLocation({x, y, 0.0});
    line->setStartPoint({-dx, -dy, 0.0});
    line->setEndPoint({dx, dy, 0.0});
    line->appearance().strokeColor.setValue(colour);
    line->appearance().strokeWidth.setValue(width);
}

// Live refreshes and the stale marker are no user step: outside an open
// transaction their writes are kept out of the undo record, unsignalled and
// leave the modified flag alone. The previous state comes back on every exit.
class TrackingPause
{
public:
    // With no document, or inside an open transaction, the member stays null and both constructor
    // and destructor do nothing, so the writes then belong to that transaction.
    explicit TrackingPause(Document *document)
        : m_document(document && !document->hasActiveTransaction() ? document : nullptr)
    {
        if (m_document) {
            // Remembering the earlier state lets pauses nest: an inner one puts back "suppressed"
            // and does not end the outer one early.
            m_was = m_document->isUndoSuppressed();
            m_document->setUndoSuppressed(true);
        }
    }
    ~TrackingPause()
    {
        if (m_document)
            m_document->setUndoSuppressed(m_was);
    }
    // A copy would run the destructor's restore a second time, possibly after the state had
    // changed again.
    TrackingPause(const TrackingPause &) = delete;
    TrackingPause &operator=(const TrackingPause &) = delete;

private:
    Document *m_document = nullptr;
    bool m_was = false;
};

// Beyond any sheet; keeps the slot arithmetic in int range.
constexpr double kMaxRowsPerCol = 100000.0;

// Gives null for an index out of range and for a child of another type, so callers test the
// pointer before drawing. A wrong index offset therefore tends to show as missing parts, not as a
// crash.
template <typename T>
T *childAt(const SceneGroup *group, int index)
{
    const auto &children = group->childrenLink().linkedObjects();
    return index >= 0 && index < int(children.size()) ? qobject_cast<T *>(children[std::size_t(index)]) : nullptr;
}

} // namespace

bool ScheduleTableObject::isLive() const
{
    // An id that resolves to nothing still counts as live. Such a table keeps its children as last
    // drawn and does not fall back to the stored grid.
    return m_scheduleLink.linkedObject() || !m_scheduleLink.linkedId().isNull();
}

void ScheduleTableObject::recompute()
{
    // The base class recomputes first. The m_regenerating test below keeps a recompute that
    // arrives during a layout from starting a second one inside it.
    CompositeObject::recompute();
    // A live table's cells follow its provider's refreshes. Undo recomputes
    // the objects it replays, and a live result held in memory belongs to
    // the structure before the replay: regenerating from it here would write
    // over the children the undo brought back.
    if (!m_regenerating && !isLive())
        regenerateSnapshot();
}

QList<EditableAttribute> ScheduleTableObject::editableAttributes() const
{
    // The rows carry non-const Attribute pointers, which a const method can only supply through
    // the cast. They point into this table and must not be used after it is gone. The grid, the
    // link and the built counts are not offered for editing.
    auto *self = const_cast<ScheduleTableObject *>(this);
    auto row = [](const char *label, Attribute *attribute, int hint) {
        EditableAttribute out;
        out.label = QString::fromLatin1(label);
        out.attribute = attribute;
        out.hint = hint;
        return out;
    };
    return {row("Text Height", &self->m_textHeight, EditorHint::Length),
            row("Font", &self->m_fontFamily, EditorHint::FontFamily),
            row("Text Colour", &self->m_textColor, EditorHint::Colour),
            row("Line Colour", &self->m_lineColor, EditorHint::Colour),
            row("Line Thickness", &self->m_lineWidth, EditorHint::Auto),
            row("Fill Colour", &self->m_backgroundColor, EditorHint::Colour),
            row("Header Shading", &self->m_headerBackground, EditorHint::Colour),
            row("Show Header", &self->m_showHeader, EditorHint::Auto),
            row("Row Lines", &self->m_rowLines, EditorHint::Auto),
            row("Zebra Striping", &self->m_zebra, EditorHint::Auto),
            row("Zebra Colour", &self->m_zebraColor, EditorHint::Colour),
            row("Max Height", &self->m_maxHeight, EditorHint::Length)};
}

double ScheduleTableObject::effTextHeight() const
{
    // Zero, negative and NaN heights all fail the comparison and give 30, so the layout always has
    // a positive row height to work with.
    return m_textHeight.value() > 0.0 ? m_textHeight.value() : 30.0;
}

int ScheduleTableObject::rowsPerColFor(int rows) const
{
    const double limit = m_maxHeight.value();
    // A limit that is not a finite positive height sets no limit.
    if (!std::isfinite(limit) || limit <= 0.0)
        return std::max(rows, 1);
    // A row is two text heights tall, and 60 matches the fallback of 30 in effTextHeight. With
    // height 30, a limit of 400 and a header: 400 / 60 truncates to 6, less one for the header
    // leaves 5 rows.
    const double divisor = m_textHeight.value() > 0.0 ? 2.0 * m_textHeight.value() : 60.0;
    double slotRows = std::trunc(limit / divisor);
    // The clamp comes before the conversion to int, since converting a double beyond the int range
    // is undefined. A tiny text height can make the quotient that large.
    slotRows = std::isnan(slotRows) ? 0.0 : std::clamp(slotRows, 0.0, kMaxRowsPerCol);
    slotRows -= m_showHeader.value() ? 1.0 : 0.0;
    // At least one row is kept even when the limit is lower than a single row, so a flow column
    // can then be taller than MaxHeight.
    return std::max(int(slotRows), 1);
}

int ScheduleTableObject::buildRowsPerCol(int rows, bool grouped) const
{
    const int slotRows = rowsPerColFor(rows);
    // With one slot per flow column a header followed by another row can never be packed, so a
    // grouped table gets two slots even where the limit allows one.
    return grouped ? std::max(slotRows, 2) : slotRows;
}

bool ScheduleTableObject::rowsGrouped(const QList<ScheduleTableRow> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [](const ScheduleTableRow &row) { return row.kind == ScheduleRowKind::GroupHeader; });
}

bool ScheduleTableObject::packRows(const QList<ScheduleTableRow> &rows, int rowsPerCol, int flowCols,
                                   QList<int> *slotRows)
{
    const bool positive = rowsPerCol > 0 && flowCols > 0;
    // The list is sized before any check of the rows. With positive counts the caller gets
    // rowsPerCol * flowCols entries even when the packing fails; a failed packing may leave the
    // list partly filled.
    if (slotRows)
        *slotRows = QList<int>(positive ? qsizetype(rowsPerCol) * flowCols : 0, -1);
    if (!positive)
        return rows.isEmpty();
    const qsizetype n = rows.size();
    // A single slot is both the first and the last of its flow column, so moving a header on to
    // the next column would not help. Each row takes a column of its own, and a header with rows
    // after it fails.
    if (rowsPerCol == 1) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i >= flowCols || (rows[i].kind == ScheduleRowKind::GroupHeader && i + 1 < n))
                return false;
            if (slotRows)
                (*slotRows)[i] = int(i);
        }
        return true;
    }
    // Example with 3 slots and rows data, data, header, data: the header would land in slot 2, the
    // last, so it moves to the next flow column. The slots become 0, 1, -1, 2, 3, -1, which needs
    // two flow columns.
    qsizetype flow = 0, slot = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The skipped slot keeps its -1. This wrap and the one in flowColumnsFor must stay
        // identical, or the number of columns built would not hold the rows packed here.
        if (rows[i].kind == ScheduleRowKind::GroupHeader && slot == rowsPerCol - 1 && i + 1 < n) {
            ++flow;
            slot = 0;
        }
        // Tested after the header wrap, because that wrap alone can push a row past the last flow
        // column.
        if (flow >= flowCols)
            return false;
        if (slotRows)
            (*slotRows)[flow * rowsPerCol + slot] = int(i);
        if (++slot == rowsPerCol) {
            slot = 0;
            ++flow;
        }
    }
    return true;
}

int ScheduleTableObject::flowColumnsFor(const QList<ScheduleTableRow> &rows, int rowsPerCol)
{
    const qsizetype n = rows.size();
    // An empty table still gets one flow column, so there are children to show its outline and
    // header.
    if (n == 0)
        return 1;
    // Stands for "cannot be packed". Each flow column in a packing holds at least one row, so a
    // real answer is at most n and n + 2 cannot be mistaken for one.
    const int none = int(std::min<qsizetype>(n + 2, std::numeric_limits<int>::max()));
    if (rowsPerCol <= 0)
        return none;
    // Packing into more flow columns only goes further, so the fewest that
    // hold the rows are the ones an unbounded packing fills.
    if (rowsPerCol == 1) {
        for (qsizetype i = 0; i + 1 < n; ++i) {
            if (rows[i].kind == ScheduleRowKind::GroupHeader)
                return none;
        }
        return int(n);
    }
    qsizetype flow = 0, slot = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (rows[i].kind == ScheduleRowKind::GroupHeader && slot == rowsPerCol - 1 && i + 1 < n) {
            ++flow;
            slot = 0;
        }
        if (++slot == rowsPerCol) {
            slot = 0;
            ++flow;
        }
    }
    // A partly filled last column counts as one more; an exactly full one was already counted by
    // the wrap. With 3 slots, 3 rows give flow 1 and slot 0, so 1 column; 4 rows give flow 1 and
    // slot 1, so 2.
    return int(std::min<qsizetype>(std::max<qsizetype>(slot > 0 ? flow + 1 : flow, 1), none));
}

namespace {

// What a cell text sets to in the table's font, in scene units at text
// height th: the count of characters alone leaves bold headers and wide
// letters narrower than their words, and the cell then breaks inside one.
class CellMeasure
{
public:
    CellMeasure(const QString &family, double th)
        : m_scale(th / kPixels)
    {
        // Fonts need a GUI application; without one (command-line jobs)
        // the character count alone decides.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        // Index 0 holds the normal weight and index 1 the bold one, the same mapping that width
        // uses for its metrics and its cache.
        for (const bool bold : {false, true}) {
            QFont font;
            if (!family.isEmpty())
                font.setFamily(family);
            // Text is measured at 1000 pixels without hinting and scaled down by m_scale, so
            // widths grow in proportion to the text height and do not depend on rounding at small
            // sizes.
            font.setPixelSize(kPixels);
            font.setWeight(bold ? QFont::Bold : QFont::Normal);
            font.setHintingPreference(QFont::PreferNoHinting);
            m_metrics[bold ? 1 : 0].emplace(font);
        }
    }

    double width(const QString &text, bool bold)
    {
        const std::optional<QFontMetricsF> &metrics = m_metrics[bold ? 1 : 0];
        if (text.isEmpty() || !metrics)
            return 0.0;
        // Columns repeat their values; each is measured once.
        QHash<QString, double> &known = m_known[bold ? 1 : 0];
        if (const auto found = known.constFind(text); found != known.cend())
            return *found;
        // A little room for the layout's rounding of the font size.
        const double set = metrics->horizontalAdvance(text) * m_scale * 1.03 + 1.0;
        known.insert(text, set);
        return set;
    }

private:
    static constexpr int kPixels = 1000;
    double m_scale = 1.0;
    std::optional<QFontMetricsF> m_metrics[2];
    QHash<QString, double> m_known[2];
};

} // namespace

QList<double> ScheduleTableObject::liveColumnWidths() const
{
    const double th = effTextHeight(), inset = 0.35 * th;
    CellMeasure measure(m_fontFamily.value(), th);
    QList<double> out;
    for (qsizetype c = 0; c < m_liveColumns.size(); ++c) {
        const ScheduleTableColumnOut &column = m_liveColumns[c];
        double width = 0.0;
        if (column.fixedWidth && column.width > 0.0) {
            // Fixed widths use the same factor of 4 as the pixel widths of the static grid. The
            // minimum below applies to them too: at text height 30, a width of 30 gives 120 and is
            // raised to 150.
            width = 4.0 * column.width;
        } else {
            qsizetype longest = column.header.size();
            double set = measure.width(column.header, true);
            for (const ScheduleTableRow &row : m_liveRows) {
                // Group headers are left out because regenerateLive lets their label span the
                // whole table; counting one would widen the first column for nothing. The second
                // test allows for rows with fewer cells than columns.
                if (row.kind != ScheduleRowKind::GroupHeader && c < row.cells.size()) {
                    longest = std::max(longest, row.cells[c].text.size());
                    // Must agree with the weights used in regenerateLive, where every row that is
                    // neither data nor a group header is set in bold.
                    const bool bold = row.kind == ScheduleRowKind::Subtotal || row.kind == ScheduleRowKind::Total;
                    set = std::max(set, measure.width(row.cells[c].text, bold));
                }
            }
            // The larger of the character estimate and the measured width wins. Ten characters at
            // text height 30 give 10 * 30 * 0.62 = 186, plus insets of 21, so 207 unless the
            // measured text is wider.
            width = std::max(double(longest) * th * 0.62, set) + 2.0 * inset;
        }
        out.append(std::max(width, 5.0 * th));
    }
    return out;
}

int ScheduleTableObject::expectedChildCount(int rows, int cols)
{
    // Two rectangles, rows + cols - 1 lines and (rows + 1) * cols texts. Three rows and two
    // columns make 2 + 4 + 8 = 14. Keep it in step with the loops in buildChildren, or
    // regenerateSnapshot will refuse to draw.
    return cols > 0 ? rows * cols + rows + 2 * cols + 1 : 0;
}

int ScheduleTableObject::expectedLiveChildCount(int flowCols, int rowsPerCol, int cols)
{
    return liveLayout(flowCols, rowsPerCol, cols).childTotal;
}

ScheduleTableObject::LiveLayout ScheduleTableObject::liveLayout(int flowCols, int rowsPerCol, int cols)
{
    LiveLayout out;
    out.flowCols = flowCols;
    out.rowsPerCol = rowsPerCol;
    out.colCount = cols;
    // The groups lie in creation order: outlines, header bands, zebra bands, row rules, column
    // rules, header cells, body cells. For f 2, r 3, k 4 they start at 0, 2, 4, 10, 18, 24 and 32,
    // and the total is 56. A change here needs the same change in buildLiveChildren.
    const int f = flowCols, r = rowsPerCol, k = cols;
    out.headerBandStart = f;
    out.zebraStart = 2 * f;
    out.rowRuleStart = 2 * f + f * r;
    out.columnRuleStart = 3 * f + 2 * f * r;
    out.headerCellStart = 3 * f + 2 * f * r + f * (k - 1);
    out.bodyCellStart = 2 * f + 2 * f * r + 2 * f * k;
    out.childTotal = f > 0 && r > 0 && k > 0 ? f * (r * k + 2 * r + 2 * k + 2) : 0;
    return out;
}

QStringList ScheduleTableObject::headers() const
{
    QStringList out;
    for (const QJsonValue &value : gridObject(m_scheduleTableGrid.value()).value(QLatin1String("headers")).toArray())
        out.append(value.toString());
    return out;
}

QList<QStringList> ScheduleTableObject::bodyRows() const
{
    QList<QStringList> out;
    for (const QJsonValue &row : gridObject(m_scheduleTableGrid.value()).value(QLatin1String("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        out.append(cells);
    }
    return out;
}

QList<double> ScheduleTableObject::columnPxWidths() const
{
    QList<double> out;
    for (const QJsonValue &value : gridObject(m_scheduleTableGrid.value()).value(QLatin1String("widths")).toArray())
        out.append(value.toDouble());
    return out;
}

int ScheduleTableObject::columnCount() const
{
    return int(headers().size());
}

ScheduleObject *ScheduleTableObject::linkedSchedule() const
{
    return qobject_cast<ScheduleObject *>(m_scheduleLink.linkedObject());
}

ScheduleTableResult ScheduleTableObject::evaluate(const QList<DocumentObject *> *candidates) const
{
    const ScheduleObject *schedule = linkedSchedule();
    Document *owner = document();
    return schedule && owner ? ScheduleQuery::evaluateTable(schedule, owner, candidates) : ScheduleTableResult{};
}

void ScheduleTableObject::regenerateChildren()
{
    if (m_regenerating)
        return;
    // A live table without a held result is left exactly as its children stand, since there is
    // nothing to lay them out from.
    if (!isLive())
        regenerateSnapshot();
    else if (m_hasLiveResult)
        regenerateLive();
}

void ScheduleTableObject::setOutOfDate(bool outOfDate)
{
    // The signal goes out only on a real change, so repeated misfitting results announce the state
    // once.
    if (m_outOfDate == outOfDate)
        return;
    m_outOfDate = outOfDate;
    emit outOfDateChanged();
}

void ScheduleTableObject::applyLiveResult(const ScheduleTableResult &result)
{
    const int cols = m_builtColCount.value();
    // The size test comes first and guards the indexing of result.columns below. Keys are compared
    // only as far as columns are held: with none held yet, the count alone decides. The same keys
    // in another order do not fit.
    bool fits = result.columns.size() == cols;
    for (qsizetype i = 0; fits && i < std::min<qsizetype>(cols, m_liveColumns.size()); ++i)
        fits = m_liveColumns[i].key == result.columns[i].key;
    fits = fits && packRows(result.rows, m_builtRowsPerCol.value(), m_builtFlowCols.value());
    if (!fits) {
        // The marker is drawn before the flag is announced, so whoever
        // redraws on the signal already sees it.
        applyStaleMarker();
        setOutOfDate(true);
        return;
    }
    // Reached only by a fitting result. A misfit returns earlier, so the previous columns and rows
    // stay held and the cells keep showing them.
    m_liveColumns = result.columns;
    m_liveRows = result.rows;
    m_hasLiveResult = true;
    // During a running layout the new result is only stored; the caller must lay the table out
    // afterwards to show it.
    if (m_regenerating)
        return;
    if (isLive())
        regenerateLive();
    else
        regenerateSnapshot();
}

void ScheduleTableObject::applyStaleMarker()
{
    const int f = m_builtFlowCols.value();
    // If the children do not match the built counts, the first ones cannot be taken for outlines,
    // so nothing is marked.
    if (m_children.size() != expectedLiveChildCount(f, m_builtRowsPerCol.value(), m_builtColCount.value()))
        return;
    const TrackingPause pause(document());
    for (int col = 0; col < f; ++col) {
        if (auto *outline = childAt<RectangleObject>(this, col)) {
            // Only colour and style change. The width stays as it is, so the outline of an unused
            // flow column remains at width zero. The next regenerateLive sets all three again for
            // the columns it shows.
            outline->appearance().strokeColor.setValue(kStaleColor);
            outline->appearance().strokeStyle.setValue(1);
        }
    }
}

void ScheduleTableObject::setLiveResult(const ScheduleTableResult &result)
{
    // Settles the counts from the current height, text and header settings but neither creates nor
    // lays out children. If children already exist and a count changes, regenerateLive does
    // nothing until they have been rebuilt.
    const int rowsPerCol = buildRowsPerCol(int(result.rows.size()), rowsGrouped(result.rows));
    m_builtRowsPerCol.setValue(rowsPerCol);
    m_builtFlowCols.setValue(flowColumnsFor(result.rows, rowsPerCol));
    m_builtColCount.setValue(int(result.columns.size()));
    m_liveColumns = result.columns;
    m_liveRows = result.rows;
    m_hasLiveResult = true;
    setOutOfDate(false);
}

template <typename T>
T *ScheduleTableObject::createChild(Document *document)
{
    // Children share the table's design layer and object type. Their index follows from the order
    // of these calls, so reordering calls in the builders changes which child plays which part.
    T *child = document->addObject<T>(m_designLayer.linkedObject(), m_objectType.linkedObject());
    if constexpr (std::is_same_v<T, TextObject>) {
        // Text children show their letters only, without a frame or a fill that would cover the
        // bands behind them.
        child->appearance().strokeWidth.setValue(0.0);
        child->appearance().fillOpacity.setValue(0.0);
    }
    addChild(child);
    return child;
}

void ScheduleTableObject::buildChildren(Document *document)
{
    // Works only on a table without children, so a rebuild has to remove the old ones first.
    if (!document || m_children.size() > 0)
        return;
    if (isLive()) {
        buildLiveChildren(document);
        return;
    }
    const int cols = columnCount();
    const int rows = int(bodyRows().size());
    if (cols == 0)
        return;
    // Outline first, then header band, then the row rules and column rules, then the texts with
    // the header row in front: the order regenerateSnapshot indexes by.
    createChild<RectangleObject>(document);
    createChild<RectangleObject>(document);
    for (int i = 0; i < rows + cols - 1; ++i)
        createChild<LineObject>(document);
    for (int i = 0; i < (rows + 1) * cols; ++i)
        createChild<TextObject>(document);
    // A caller that already holds the regenerating state has to run the layout itself once it is
    // done.
    if (!m_regenerating)
        regenerateSnapshot();
}

void ScheduleTableObject::buildLiveChildren(Document *document)
{
    const int f = m_builtFlowCols.value(), r = m_builtRowsPerCol.value(), k = m_builtColCount.value();
    if (!document || f < 1 || r < 1 || k < 1)
        return;
    // The container holding the table is made active while the children are added, and the
    // previous one is put back before the layout runs. A table without a container leaves the
    // active one alone.
    DocumentObject *previous = document->activeContainer();
    DocumentObject *own = document->containerOf(this);
    if (own)
        document->setActiveContainer(own);
    // Outlines, header bands and one zebra band per slot; then r + 1 row rules and k - 1 column
    // rules per flow column; then header and body texts. Zebra bands are created even with
    // striping off, so it can be switched on without a rebuild.
    for (int i = 0; i < 2 * f + f * r; ++i)
        createChild<RectangleObject>(document);
    for (int i = 0; i < f * (r + 1) + f * (k - 1); ++i)
        createChild<LineObject>(document);
    for (int i = 0; i < f * k + f * r * k; ++i)
        createChild<TextObject>(document);
    if (own)
        document->setActiveContainer(previous);
    if (!m_regenerating)
        regenerateLive();
}

void ScheduleTableObject::regenerateSnapshot()
{
    const QStringList heads = headers();
    const QList<QStringList> rows = bodyRows();
    const QList<double> px = columnPxWidths();
    const int k = int(heads.size()), n = int(rows.size());
    // A grid whose row or column count has changed keeps its old drawing until the children are
    // created anew, because the indices below would point at the wrong ones.
    if (k == 0 || m_children.size() != expectedChildCount(n, k))
        return;
    m_regenerating = true;
    const double th = effTextHeight(), p = 2.0 * th, m = 0.35 * th;
    const double points = th / TextScale::suPerPt(this);
    const double rule = m_lineWidth.value() > 0.0 ? m_lineWidth.value() : 0.0;
    QList<double> widths, lefts;
    double total = 0.0;
    for (int c = 0; c < k; ++c) {
        // Without a usable pixel width a column gets ten text heights, 300 at height 30. A given
        // width of 20 makes 80 and is raised to the minimum of 150.
        const double w = c < px.size() && px[c] > 0.0 ? 4.0 * px[c] : 10.0 * th;
        lefts.append(total);
        widths.append(std::max(w, 5.0 * th));
        total += widths.back();
    }
    const double height = (n + 1) * p;
    auto *outline = childAt<RectangleObject>(this, 0);
    auto *band = childAt<RectangleObject>(this, 1);
    if (outline) {
        placeRect(outline, total / 2.0, height / 2.0, total / 2.0, height / 2.0);
        styleRect(outline, m_lineColor.value(), 0, rule + 1.0, m_backgroundColor.value());
    }
    if (band) {
        placeRect(band, total / 2.0, p / 2.0, total / 2.0, p / 2.0);
        // Passes the band its own stroke colour and style back, so only width and fill change;
        // with width 0 just the shading shows.
        styleRect(band, band->appearance().strokeColor.value(), band->appearance().strokeStyle.value(), 0.0,
                  m_headerBackground.value());
    }
    for (int j = 0; j < n; ++j) {
        if (auto *line = childAt<LineObject>(this, 2 + j))
            placeLine(line, total / 2.0, (j + 1) * p, total / 2.0, 0.0, m_lineColor.value(), rule);
    }
    for (int c = 1; c < k; ++c) {
        // Column rules follow the two rectangles and n row rules. As c starts at 1, the first one
        // is at n + 2 and the texts begin at n + k + 1.
        if (auto *line = childAt<LineObject>(this, n + 1 + c))
            placeLine(line, lefts[c], height / 2.0, 0.0, height / 2.0, m_lineColor.value(), rule);
    }
    int index = n + k + 1;
    for (int i = 0; i <= n; ++i) {
        for (int c = 0; c < k; ++c, ++index) {
            auto *text = childAt<TextObject>(this, index);
            if (!text)
                continue;
            // Row 0 is the header, so body row i is found at i - 1. A row with too few cells gives
            // empty text here instead of reading past its end.
            const QString cell = i == 0 ? heads[c] : rows[i - 1].value(c);
            text->setLocation({lefts[c] + m, i * p + m, 0.0});
            text->setWidth(widths[c] - 2.0 * m);
            text->setHeight(p - 2.0 * m);
            text->setRichText(cellHtml(cell, points));
            text->setFontSize(points);
            text->setFontFamily(m_fontFamily.value());
            text->setFontBold(i == 0);
            text->setTextColor(m_textColor.value());
            text->setAlignment(0);
            text->setVerticalAnchor(1);
            text->setDynamic(false);
        }
    }
    m_builtWidth = total;
    m_builtHeight = height;
    m_shownFlowColumns = 1;
    m_regenerating = false;
}

void ScheduleTableObject::regenerateLive()
{
    const int f = m_builtFlowCols.value(), r = m_builtRowsPerCol.value(), k = m_builtColCount.value();
    if (!m_hasLiveResult || f < 1 || r < 1 || k < 1 || m_children.size() != expectedLiveChildCount(f, r, k))
        return;
    // The flag is set directly below, not through setOutOfDate, because the outlines need it while
    // drawing but the signal must wait until the layout is complete.
    const bool wasOutOfDate = m_outOfDate;
    {
        // Compares the built counts with what the current settings call for. With a limit of 400
        // and a header, going from text height 30 to 40 changes the need from 5 rows to 4, so the
        // table is marked but still drawn with 5. Spare flow columns do not count. Without a limit
        // the need follows the row count: 7 rows in a table built for 8 are drawn and marked.
        const int needed = buildRowsPerCol(int(m_liveRows.size()), rowsGrouped(m_liveRows));
        m_outOfDate = needed != r || f < flowColumnsFor(m_liveRows, needed);
    }
    {
        m_regenerating = true;
        const TrackingPause pause(document());
        const double th = effTextHeight(), p = 2.0 * th, m = 0.35 * th;
        const double points = th / TextScale::suPerPt(this);
        const double rule = m_lineWidth.value() > 0.0 ? m_lineWidth.value() : 0.0;
        const bool header = m_showHeader.value();
        const double q = header ? p : 0.0;
        QList<double> widths = liveColumnWidths();
        // Pads or cuts the list to the built column count, so widths[c] is valid for each built
        // column even if the held result has a different number.
        widths.resize(k, 5.0 * th);
        QList<double> lefts;
        double total = 0.0;
        for (int c = 0; c < k; ++c) {
            lefts.append(total);
            total += widths[c];
        }
        const LiveLayout map = liveLayout(f, r, k);
        QList<int> slotRows;
        // The result is not needed for indexing: f and r are positive here, so slotRows has f * r
        // entries in any case.
        packRows(m_liveRows, r, f, &slotRows);
        auto writeText = [&](TextObject *text, const QString &cell, double x, double y, double w, bool bold,
                             int align) {
            if (!text)
                return;
            // An empty cell only loses its text. Its old position and size do not matter, as they
            // are written again once it gets content.
            if (cell.isEmpty()) {
                text->setRichText(QString());
                return;
            }
            text->setLocation({x, y, 0.0});
            text->setWidth(std::max(w, 0.0));
            text->setHeight(std::max(p - 2.0 * m, 0.0));
            text->setRichText(cellHtml(cell, points));
            text->setFontSize(points);
            text->setFontFamily(m_fontFamily.value());
            text->setFontBold(bold);
            text->setTextColor(m_textColor.value());
            text->setAlignment(align);
            text->setVerticalAnchor(1);
            text->setDynamic(false);
        };
        auto alignmentOf = [&](int c) {
            const int flags = c < m_liveColumns.size() ? m_liveColumns[c].alignment : 0;
            // Bit 4 is tested before bit 2, so flags 6 give 1, flags 2 give 2 and flags with
            // neither bit give 0.
            return (flags & 4) ? 1 : (flags & 2) ? 2 : 0;
        };
        m_builtWidth = 0.0;
        m_builtHeight = 0.0;
        m_shownFlowColumns = 0;
        for (int col = 0; col < f; ++col) {
            // Free slots within a flow column come only after its rows, so the last filled slot
            // plus one is also the number of rows in it.
            int used = 0;
            for (int slot = 0; slot < r; ++slot) {
                if (slotRows[qsizetype(col) * r + slot] >= 0)
                    used = slot + 1;
            }
            // The first flow column is shown even without rows, so an empty table keeps an outline
            // one row high.
            const bool shown = used > 0 || col == 0;
            // Flow columns stand three text heights apart: at height 30 and a table width of 600,
            // the second starts at 690.
            const double x0 = col * (total + 3.0 * th);
            // Five rows of 60 plus a header of 60 make 360. Each flow column gets its own height,
            // so the last one may be shorter.
            const double h = std::max(p, used * p + q);
            auto *outline = childAt<RectangleObject>(this, map.outlineStart + col);
            auto *band = childAt<RectangleObject>(this, map.headerBandStart + col);
            if (outline && shown) {
                placeRect(outline, x0 + total / 2.0, h / 2.0, total / 2.0, h / 2.0);
                styleRect(outline, m_outOfDate ? kStaleColor : m_lineColor.value(), m_outOfDate ? 1 : 0, rule + 1.0,
                          m_backgroundColor.value());
            } else if (outline) {
                hideRect(outline);
            }
            if (band && shown && header) {
                placeRect(band, x0 + total / 2.0, p / 2.0, total / 2.0, p / 2.0);
                styleRect(band, band->appearance().strokeColor.value(), band->appearance().strokeStyle.value(), 0.0,
                          m_headerBackground.value());
            } else if (band) {
                hideRect(band);
            }
            int dataSeen = 0;
            for (int slot = 0; slot < r; ++slot) {
                auto *zebra = childAt<RectangleObject>(this, map.zebraStart + col * r + slot);
                const int index = slotRows[qsizetype(col) * r + slot];
                const bool data = index >= 0 && m_liveRows[index].kind == ScheduleRowKind::Data;
                // Counts data rows only and starts again in each flow column, shading the second,
                // fourth and so on. For data, header, data, data the third row is shaded. The
                // count advances even when striping is off.
                const bool banded = data && (dataSeen++ % 2 == 1);
                if (zebra && shown && m_zebra.value() && banded) {
                    placeRect(zebra, x0 + total / 2.0, q + slot * p + p / 2.0, total / 2.0, p / 2.0);
                    styleRect(zebra, zebra->appearance().strokeColor.value(), zebra->appearance().strokeStyle.value(),
                              0.0, m_zebraColor.value());
                } else if (zebra) {
                    hideRect(zebra);
                }
            }
            for (int j = 0; j <= r; ++j) {
                auto *line = childAt<LineObject>(this, map.rowRuleStart + col * (r + 1) + j);
                if (!line)
                    continue;
                // Rule 0 separates header and body and does not depend on the RowLines setting.
                // Rule j runs under slot j - 1, so rules past the last used row get width zero.
                const bool drawn = shown && (j == 0 ? header && used > 0 : m_rowLines.value() && j <= used);
                if (drawn)
                    placeLine(line, x0 + total / 2.0, q + j * p, total / 2.0, 0.0, m_lineColor.value(), rule);
                else
                    line->appearance().strokeWidth.setValue(0.0);
            }
            for (int c = 0; c + 1 < k; ++c) {
                auto *line = childAt<LineObject>(this, map.columnRuleStart + col * (k - 1) + c);
                if (!line)
                    continue;
                if (shown && used >= 1)
                    placeLine(line, x0 + lefts[c + 1], h / 2.0, 0.0, h / 2.0, m_lineColor.value(), rule);
                else
                    line->appearance().strokeWidth.setValue(0.0);
            }
            for (int c = 0; c < k; ++c) {
                const QString head = header && shown && c < m_liveColumns.size() ? m_liveColumns[c].header : QString();
                // A hidden header or flow column passes empty text, which clears what an earlier
                // layout wrote there.
                writeText(childAt<TextObject>(this, map.headerCellStart + col * k + c), head, x0 + lefts[c] + m, m,
                          widths[c] - 2.0 * m, true, alignmentOf(c));
            }
            // Goes through all slots, not just the used ones, so cells of rows that have since
            // disappeared are cleared.
            for (int slot = 0; slot < r; ++slot) {
                const int index = shown ? slotRows[qsizetype(col) * r + slot] : -1;
                const ScheduleTableRow *row = index >= 0 ? &m_liveRows[index] : nullptr;
                for (int c = 0; c < k; ++c) {
                    auto *text = childAt<TextObject>(this, map.bodyCellStart + col * r * k + slot * k + c);
                    const double y = q + slot * p + m;
                    if (!row) {
                        writeText(text, QString(), 0, 0, 0, false, 0);
                    } else if (row->kind == ScheduleRowKind::GroupHeader) {
                        // The label takes the first cell's text, widened to the whole table; the
                        // other cells of the row are cleared so nothing lies over it.
                        writeText(text, c == 0 ? row->label : QString(), x0 + m, y, total - 2.0 * m, true, 0);
                    } else {
                        const bool bold = row->kind != ScheduleRowKind::Data;
                        writeText(text, c < row->cells.size() ? row->cells[c].text : QString(), x0 + lefts[c] + m, y,
                                  widths[c] - 2.0 * m, bold, alignmentOf(c));
                    }
                }
            }
            if (shown) {
                // Shown columns run from left to right, so the last one sets the right edge, while
                // the height is the tallest of them.
                m_builtWidth = x0 + total;
                m_builtHeight = std::max(m_builtHeight, h);
                ++m_shownFlowColumns;
            }
        }
        m_regenerating = false;
    }
    // Emitted after the regenerating flag and the tracking pause have ended, so a slot sees the
    // finished table and may call back into it.
    if (m_outOfDate != wasOutOfDate)
        emit outOfDateChanged();
}

} // namespace VRO
