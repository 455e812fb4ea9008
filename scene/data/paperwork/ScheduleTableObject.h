#pragma once

#include "scene/data/document/CompositeObject.h"
#include "scene/data/paperwork/ScheduleTableResult.h"

#include <QStringList>

namespace VRO {

class ScheduleObject;

// A placed schedule table, drawn from generated children.
class ScheduleTableObject : public CompositeObject
{
    Q_OBJECT

public:
    ScheduleTableObject();

    QString typeName() const override;
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;

    // Linked to a schedule by object or by an id that may not resolve.
    bool isLive() const;
    // The linked schedule when the link resolves to one.
    ScheduleObject *linkedSchedule() const;
    // Set while the table regenerates, rebuilds or recomputes its children.
    bool isRegenerating() const { return m_regenerating; }
    // Lays the existing children out again from the live result or the grid.
    void regenerateChildren();
    // A result that fits the built children (same columns, rows packable
    // into the built slotRows) updates the cells in place; any other marks the
    // table out of date and draws its outlines red and dashed.
    void applyLiveResult(const ScheduleTableResult &result);
    void applyStaleMarker();
    void setOutOfDate(bool outOfDate);
    // The linked schedule evaluated in the table's document; empty without
    // either.
    ScheduleTableResult evaluate(const QList<DocumentObject *> *candidates = nullptr) const;
    // Holds a fitting live result: its columns and rows become the content
    // and the built counts follow it.
    void setLiveResult(const ScheduleTableResult &result);
    // Creates the children of a table that has none: the grid's cells for a
    // static table, the live result's slotRows for a live one.
    void buildChildren(Document *document);

    // The first child index of each group of a live table's children.
    struct LiveLayout
    {
        qint32 flowCols = 0;
        qint32 rowsPerCol = 0;
        qint32 colCount = 0;
        qint32 outlineStart = 0;
        qint32 headerBandStart = 0;
        qint32 zebraStart = 0;
        qint32 rowRuleStart = 0;
        qint32 columnRuleStart = 0;
        qint32 headerCellStart = 0;
        qint32 bodyCellStart = 0;
        qint32 childTotal = 0;
    };

    double effTextHeight() const;
    // Row slotRows per flow column under MaxHeight; a grouped table gets at
    // least two so that a group header never stands alone.
    int rowsPerColFor(int rows) const;
    int buildRowsPerCol(int rows, bool grouped) const;
    static bool rowsGrouped(const QList<ScheduleTableRow> &rows);
    // Rows into rowsPerCol x flowCols slotRows (-1 empty); a group header never
    // takes the last slot of a flow column unless it is the last row.
    static bool packRows(const QList<ScheduleTableRow> &rows, int rowsPerCol, int flowCols, QList<int> *slotRows = nullptr);
    static int flowColumnsFor(const QList<ScheduleTableRow> &rows, int rowsPerCol);
    QList<double> liveColumnWidths() const;
    static int expectedChildCount(int rows, int cols);
    static int expectedLiveChildCount(int flowCols, int rowsPerCol, int cols);
    static LiveLayout liveLayout(int flowCols, int rowsPerCol, int cols);

    bool hasLiveResult() const { return m_hasLiveResult; }
    bool isOutOfDate() const { return m_outOfDate; }
    const QList<ScheduleTableColumnOut> &liveColumns() const { return m_liveColumns; }
    const QList<ScheduleTableRow> &liveRows() const { return m_liveRows; }

    // The static grid as stored.
    QStringList headers() const;
    QList<QStringList> bodyRows() const;
    QList<double> columnPxWidths() const;
    // The number of the grid's headers.
    int columnCount() const;

    // The extent of the last layout (zero before the first).
    double builtWidth() const { return m_builtWidth; }
    double builtHeight() const { return m_builtHeight; }
    qint32 shownFlowColumns() const { return m_shownFlowColumns; }

    const QString &scheduleTableGrid() const { return m_scheduleTableGrid.value(); }
    void setScheduleTableGrid(const QString &json) { m_scheduleTableGrid.setValue(json); }
    AttributeLink &scheduleLink() { return m_scheduleLink; }
    const AttributeLink &scheduleLink() const { return m_scheduleLink; }
    int builtRowsPerCol() const { return m_builtRowsPerCol.value(); }
    int builtFlowCols() const { return m_builtFlowCols.value(); }
    int builtColCount() const { return m_builtColCount.value(); }
    void setTextHeight(double height) { m_textHeight.setValue(height); }
    void setMaxHeight(double height) { m_maxHeight.setValue(height); }
    void setShowHeader(bool on) { m_showHeader.setValue(on); }
    void setRowLines(bool on) { m_rowLines.setValue(on); }
    void setZebra(bool on) { m_zebra.setValue(on); }

signals:
    void outOfDateChanged();

protected:
    void regenerateSnapshot();
    void regenerateLive();
    void buildLiveChildren(Document *document);

    AttributeString m_scheduleTableGrid;
    AttributeLink m_scheduleLink;
    AttributeFloat m_textHeight;
    AttributeString m_fontFamily;
    AttributeInt m_textColor;
    AttributeInt m_lineColor;
    AttributeFloat m_lineWidth;
    AttributeInt m_backgroundColor;
    AttributeInt m_headerBackground;
    AttributeFloat m_maxHeight;
    AttributeBool m_showHeader;
    AttributeBool m_rowLines;
    AttributeBool m_zebra;
    AttributeInt m_zebraColor;
    AttributeInt m_builtRowsPerCol;
    AttributeInt m_builtFlowCols;
    AttributeInt m_builtColCount;

private:
    template <typename T>
    T *createChild(Document *document);

    QList<ScheduleTableColumnOut> m_liveColumns;
    QList<ScheduleTableRow> m_liveRows;
    bool m_hasLiveResult = false;
    bool m_outOfDate = false;
    bool m_regenerating = false;
    double m_builtWidth = 0.0;
    double m_builtHeight = 0.0;
    qint32 m_shownFlowColumns = 0;
};

} // namespace VRO
