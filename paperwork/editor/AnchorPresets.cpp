#include "paperwork/editor/AnchorPresets.h"

#include <QCoreApplication>

#include <cmath>

namespace VRO {

QString describeEdge(const tbl::Ref &ref, int edge, bool horizontal)
{
    static const char *const across[] = {"left", "centre", "right"};
    static const char *const down[] = {"top", "middle", "bottom"};
    const int index = edge < 0 ? 0 : (edge > 2 ? 2 : edge);
    const QString word = QLatin1String((horizontal ? across : down)[index]);
    if (ref.kind == 0)
        return QCoreApplication::translate("VRO::LayoutEditorDialog", "sheet %1").arg(word);
    return QCoreApplication::translate("VRO::LayoutEditorDialog", "%1 of slot %2").arg(word, ref.slot);
}

double roundMicro(double value)
{
    return std::round(value * 1000000.0) / 1000000.0;
}

} // namespace VRO
