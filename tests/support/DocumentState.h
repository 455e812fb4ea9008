#pragma once

// Every object's stored attributes, one sorted line each, as text: what undo
// must bring back exactly. The edit time stamp is left out (it records when,
// not what). Comparing two such strings shows the lines that differ.

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include <QDebug>
#include <QStringList>
#include <QVariantMap>

#include <string>

namespace VRO::test {

inline std::string documentState(const Document &doc)
{
    QStringList lines;
    for (const auto &object : doc.objects()) {
        const QVariantMap attributes = object->attributesToVariantMap();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            if (it.key() == QLatin1String("ModifiedAt"))
                continue;
            QString value;
            QDebug(&value) << it.value();
            lines << object->id().toString() + QLatin1Char(' ') + it.key() + QLatin1Char('=') + value;
        }
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace VRO::test
