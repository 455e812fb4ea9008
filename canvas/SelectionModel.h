#pragma once

#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QSet>

namespace VRO {

// The selection shared by the design canvases of one window. Writers change
// the set and emit changed(); the model has no logic of its own.
class SelectionModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QSet<UniqueId> selectedIds;

Q_SIGNALS:
    void changed();
};

} // namespace VRO
