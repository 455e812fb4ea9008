#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace VRO {

// One entry of a source's folder listing; the pair (sourceId, id) names the
// item everywhere else.
struct LibraryItem
{
    QString id;
    QString sourceId;
    QString contentType;
    QString name;
    QString folder;
    QColor colour;
    QStringList tags;
    std::uint32_t modified = 0;
    std::uint32_t quantity = 0;
};

} // namespace VRO
