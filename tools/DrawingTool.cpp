#include "tools/DrawingTool.h"

#include <algorithm>


namespace VRO {

void DrawingTool::onPointPlaced(const QPointF &, Document *) {}

bool DrawingTool::typedValueAllowsChar(QChar c) const
{
    // Feet and inches marks and the separator of "5' 6\"".
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'');
}

int DrawingTool::typedValueMaxFields() const
{
    return std::max(1, int(typedFields().size()));
}

void DrawingTool::cancelGesture(Document *)
{
    cancel();
}

void DrawingTool::cancel()
{
    clearTypedValue();
    if (state == Idle)
        return;
    state = Idle;
    onDrawingCancelled();
    emit previewChanged();
}

EquipmentPlacementTool::EquipmentPlacementTool(const QString &displayName, QObject *parent)
    : DrawingTool(parent)
    , m_displayName(displayName)
{
    setText(displayName);
}

TextTool::TextTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Text"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Text.svg"));
    buildTooltip();
}

} // namespace VRO
