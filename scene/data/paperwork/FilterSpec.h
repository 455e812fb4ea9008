#pragma once

#include <QColor>
#include <QString>

namespace VRO {

// The fill filter as stored in the "FillFilter" attribute: at most one drop
// shadow or blur.
class FilterSpec
{
public:
    enum Type { None = 0, DropShadow = 1, Blur = 2 };

    Type type = None;
    double dx = 6.0;
    double dy = 6.0;
    double blur = 12.0;
    QColor colour = QColor(0, 0, 0, 160);
    double radius = 6.0;

    static FilterSpec makeDefault(Type type);
    // Never fails: unreadable text gives no filter.
    static FilterSpec fromJson(const QString &json);
    // Empty for None.
    QString toJson() const;
};

} // namespace VRO
