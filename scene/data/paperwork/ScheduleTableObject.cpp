#include "scene/data/paperwork/ScheduleTableObject.h"

#include "scene/data/paperwork/ScheduleObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace VRO {

ScheduleTableObject::ScheduleTableObject()
{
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

constexpr int kStaleColor = int(0xFFDC2D2Du);

QJsonObject gridObject(const QString &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

QString cellHtml(const QString &text, double points)
{
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;\">%2</span></p>")
        .arg(QString::number(points, 'f', 3), text.toHtmlEscaped());
}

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
    look.fillOpacity.setValue(1.0);
}

void hideRect(RectangleObject *rect)
{
    rect->appearance().strokeWidth.setValue(0.0);
    rect->appearance().fillOpacity.setValue(0.0);
}

void placeLine(LineObject *line, double x, double y, double dx, double dy, int colour, double width)
{
    line->setLocation({x, y, 0.0});
    line->setStartPoint({-dx, -dy, 0.0});
    line->setEndPoint({dx, dy, 0.0});
    line->appearance().strokeColor.setValue(colour);
    line->appearance().strokeWidth.setValue(width);
}

template <typename T>
T *childAt(const SceneGroup *group, int index)
{
    const auto &children = group->childrenLink().linkedObjects();
    return index >= 0 && index < int(children.size()) ? qobject_cast<T *>(children[std::size_t(index)]) : nullptr;
}

} // namespace

bool ScheduleTableObject::isLive() const
{
    return m_scheduleLink.linkedObject() || !m_scheduleLink.linkedId().isNull();
}

double ScheduleTableObject::effTextHeight() const
{
    return m_textHeight.value() > 0.0 ? m_textHeight.value() : 30.0;
}

int ScheduleTableObject::rowsPerColFor(int rows) const
{
    if (m_maxHeight.value() <= 0.0)
        return std::max(rows, 1);
    const double divisor = m_textHeight.value() > 0.0 ? 2.0 * m_textHeight.value() : 60.0;
    const double slotCount = std::trunc(m_maxHeight.value() / divisor) - (m_showHeader.value() ? 1.0 : 0.0);
    return int(std::max(slotCount, 1.0));
}

int ScheduleTableObject::expectedChildCount(int rows, int cols)
{
    return cols > 0 ? rows * cols + rows + 2 * cols + 1 : 0;
}

int ScheduleTableObject::expectedLiveChildCount(int flowCols, int rowsPerCol, int cols)
{
    if (flowCols <= 0 || rowsPerCol <= 0 || cols <= 0)
        return 0;
    return flowCols * (rowsPerCol * cols + 2 * rowsPerCol + 2 * cols + 2);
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

ScheduleObject *ScheduleTableObject::linkedSchedule() const
{
    return qobject_cast<ScheduleObject *>(m_scheduleLink.linkedObject());
}

void ScheduleTableObject::regenerateChildren()
{
    if (m_regenerating)
        return;
    if (isLive())
        regenerateLive();
    else
        regenerateSnapshot();
}

void ScheduleTableObject::applyLiveResult(const ScheduleTableResult &result)
{
    if (m_regenerating)
        return;
    const int rows = int(result.rows.size());
    const int perCol = rowsPerColFor(rows);
    const int flow = std::max(1, (rows + perCol - 1) / perCol);
    const int cols = int(result.columns.size());
    const bool sameShape = m_hasLiveResult && flow == m_builtFlowCols.value() && perCol == m_builtRowsPerCol.value() &&
                           cols == m_builtColCount.value() &&
                           m_children.size() == expectedLiveChildCount(flow, perCol, cols);
    m_regenerating = true;
    if (sameShape) {
        setLiveResult(result);
    } else if (!m_outOfDate) {
        m_outOfDate = true;
        emit outOfDateChanged();
    }
    m_regenerating = false;
    // Redraws the cells, or the outline in the stale colour.
    regenerateLive();
}

void ScheduleTableObject::setLiveResult(const ScheduleTableResult &result)
{
    m_liveColumns = result.columns;
    m_liveRows = result.rows;
    const int rows = int(result.rows.size());
    const int perCol = rowsPerColFor(rows);
    m_builtRowsPerCol.setValue(perCol);
    m_builtFlowCols.setValue(std::max(1, (rows + perCol - 1) / perCol));
    m_builtColCount.setValue(int(result.columns.size()));
    m_hasLiveResult = true;
    if (m_outOfDate) {
        m_outOfDate = false;
        emit outOfDateChanged();
    }
}

template <typename T>
T *ScheduleTableObject::createChild(Document *document)
{
    T *child = document->addObject<T>(m_designLayer.linkedObject(), m_objectType.linkedObject());
    if constexpr (std::is_same_v<T, TextObject>) {
        child->appearance().strokeWidth.setValue(0.0);
        child->appearance().fillOpacity.setValue(0.0);
    }
    addChild(child);
    return child;
}

void ScheduleTableObject::buildChildren(Document *document)
{
    if (!document || m_children.size() > 0)
        return;
    if (!isLive()) {
        const int cols = int(headers().size());
        const int rows = int(bodyRows().size());
        if (cols == 0)
            return;
        createChild<RectangleObject>(document);
        createChild<RectangleObject>(document);
        for (int i = 0; i < rows + cols - 1; ++i)
            createChild<LineObject>(document);
        for (int i = 0; i < (rows + 1) * cols; ++i)
            createChild<TextObject>(document);
        regenerateSnapshot();
        return;
    }
    const int f = m_builtFlowCols.value(), r = m_builtRowsPerCol.value(), k = m_builtColCount.value();
    if (f < 1 || r < 1 || k < 1)
        return;
    DocumentObject *previous = document->activeContainer();
    DocumentObject *own = document->containerOf(this);
    if (own)
        document->setActiveContainer(own);
    for (int i = 0; i < 2 * f + f * r; ++i)
        createChild<RectangleObject>(document);
    for (int i = 0; i < f * (r + 1) + f * (k - 1); ++i)
        createChild<LineObject>(document);
    for (int i = 0; i < f * k + f * r * k; ++i)
        createChild<TextObject>(document);
    if (own)
        document->setActiveContainer(previous);
    regenerateLive();
}

void ScheduleTableObject::regenerateSnapshot()
{
    const QStringList heads = headers();
    const QList<QStringList> rows = bodyRows();
    const QList<double> px = columnPxWidths();
    const int k = int(heads.size()), n = int(rows.size());
    if (k == 0 || m_children.size() != expectedChildCount(n, k))
        return;
    m_regenerating = true;
    const double th = effTextHeight(), p = 2.0 * th, m = 0.35 * th;
    const double points = th / TextScale::suPerPt(this);
    const double rule = std::max(m_lineWidth.value(), 0.0);
    QList<double> widths, lefts;
    double total = 0.0;
    for (int c = 0; c < k; ++c) {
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
        styleRect(band, band->appearance().strokeColor.value(), band->appearance().strokeStyle.value(), 0.0,
                  m_headerBackground.value());
    }
    for (int j = 0; j < n; ++j) {
        if (auto *line = childAt<LineObject>(this, 2 + j))
            placeLine(line, total / 2.0, (j + 1) * p, total / 2.0, 0.0, m_lineColor.value(), rule);
    }
    for (int c = 1; c < k; ++c) {
        if (auto *line = childAt<LineObject>(this, n + 1 + c))
            placeLine(line, lefts[c], height / 2.0, 0.0, height / 2.0, m_lineColor.value(), rule);
    }
    int index = n + k + 1;
    for (int i = 0; i <= n; ++i) {
        for (int c = 0; c < k; ++c, ++index) {
            auto *text = childAt<TextObject>(this, index);
            if (!text)
                continue;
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
    if (!m_hasLiveResult || m_children.size() != expectedLiveChildCount(f, r, k))
        return;
    m_regenerating = true;
    const double th = effTextHeight(), p = 2.0 * th, m = 0.35 * th;
    const double points = th / TextScale::suPerPt(this);
    const double rule = std::max(m_lineWidth.value(), 0.0);
    const bool header = m_showHeader.value();
    const double q = header ? p : 0.0;
    QList<double> widths, lefts;
    double total = 0.0;
    for (int c = 0; c < k; ++c) {
        double w = 5.0 * th;
        if (c < m_liveColumns.size()) {
            const ScheduleTableColumnOut &column = m_liveColumns[c];
            if (column.fixedWidth && column.width > 0.0) {
                w = 4.0 * column.width;
            } else {
                qsizetype longest = column.header.size();
                for (const ScheduleTableRow &row : m_liveRows) {
                    if (row.kind != ScheduleRowKind::GroupHeader && c < row.cells.size())
                        longest = std::max(longest, row.cells[c].text.size());
                }
                w = double(longest) * th * 0.62 + 2.0 * m;
            }
        }
        lefts.append(total);
        widths.append(std::max(w, 5.0 * th));
        total += widths.back();
    }
    const int zebraStart = 2 * f, rowRuleStart = 2 * f + f * r, columnRuleStart = 3 * f + 2 * f * r;
    const int headerCellStart = columnRuleStart + f * (k - 1), bodyCellStart = 2 * f + 2 * f * r + 2 * f * k;
    const int rows = int(m_liveRows.size());
    auto writeText = [&](TextObject *text, const QString &cell, double x, double y, double w, bool bold, int align) {
        if (!text)
            return;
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
        return (flags & 4) ? 1 : (flags & 2) ? 2 : 0;
    };
    m_builtWidth = 0.0;
    m_builtHeight = 0.0;
    m_shownFlowColumns = 0;
    for (int col = 0; col < f; ++col) {
        const int first = col * r;
        const int used = std::clamp(rows - first, 0, r);
        const bool shown = used > 0 || col == 0;
        const double x0 = col * (total + 3.0 * th);
        const double h = std::max(p, used * p + q);
        auto *outline = childAt<RectangleObject>(this, col);
        auto *band = childAt<RectangleObject>(this, f + col);
        if (outline && shown) {
            placeRect(outline, x0 + total / 2.0, h / 2.0, total / 2.0, h / 2.0);
            styleRect(outline, m_outOfDate ? kStaleColor : m_lineColor.value(), m_outOfDate ? 1 : 0, rule + 1.0,
                      m_backgroundColor.value());
        } else if (outline) {
            hideRect(outline);
        }
        if (band && shown && header) {
            placeRect(band, x0 + total / 2.0, p / 2.0, total / 2.0, p / 2.0);
            styleRect(band, band->appearance().strokeColor.value(), 0, 0.0, m_headerBackground.value());
        } else if (band) {
            hideRect(band);
        }
        for (int slot = 0; slot < r; ++slot) {
            auto *zebra = childAt<RectangleObject>(this, zebraStart + col * r + slot);
            if (zebra && shown && m_zebra.value() && slot < used && slot % 2 == 1) {
                placeRect(zebra, x0 + total / 2.0, q + slot * p + p / 2.0, total / 2.0, p / 2.0);
                styleRect(zebra, zebra->appearance().strokeColor.value(), 0, 0.0, m_zebraColor.value());
            } else if (zebra) {
                hideRect(zebra);
            }
        }
        for (int j = 0; j <= r; ++j) {
            auto *line = childAt<LineObject>(this, rowRuleStart + col * (r + 1) + j);
            if (!line)
                continue;
            const bool drawn = shown && (j == 0 ? header && used > 0 : m_rowLines.value() && j <= used);
            if (drawn)
                placeLine(line, x0 + total / 2.0, q + j * p, total / 2.0, 0.0, m_lineColor.value(), rule);
            else
                line->appearance().strokeWidth.setValue(0.0);
        }
        for (int c = 0; c + 1 < k; ++c) {
            auto *line = childAt<LineObject>(this, columnRuleStart + col * (k - 1) + c);
            if (!line)
                continue;
            if (shown && used >= 1)
                placeLine(line, x0 + lefts[c + 1], h / 2.0, 0.0, h / 2.0, m_lineColor.value(), rule);
            else
                line->appearance().strokeWidth.setValue(0.0);
        }
        for (int c = 0; c < k; ++c) {
            const QString head = header && shown && c < m_liveColumns.size() ? m_liveColumns[c].header : QString();
            writeText(childAt<TextObject>(this, headerCellStart + col * k + c), head, x0 + lefts[c] + m, m,
                      widths[c] - 2.0 * m, true, alignmentOf(c));
        }
        for (int slot = 0; slot < r; ++slot) {
            const ScheduleTableRow *row = shown && slot < used ? &m_liveRows[first + slot] : nullptr;
            for (int c = 0; c < k; ++c) {
                auto *text = childAt<TextObject>(this, bodyCellStart + col * r * k + slot * k + c);
                const double y = q + slot * p + m;
                if (!row) {
                    writeText(text, QString(), 0, 0, 0, false, 0);
                } else if (row->kind == ScheduleRowKind::GroupHeader) {
                    writeText(text, c == 0 ? row->label : QString(), x0 + m, y, total - 2.0 * m, true, 0);
                } else {
                    const bool bold = row->kind != ScheduleRowKind::Data;
                    writeText(text, c < row->cells.size() ? row->cells[c].text : QString(), x0 + lefts[c] + m, y,
                              widths[c] - 2.0 * m, bold, alignmentOf(c));
                }
            }
        }
        if (shown) {
            m_builtWidth = x0 + total;
            m_builtHeight = std::max(m_builtHeight, h);
            ++m_shownFlowColumns;
        }
    }
    m_regenerating = false;
}

} // namespace VRO
