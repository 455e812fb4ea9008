/*
 * Cuts every stored connection before taking on a new tool, whose destroyed handler joins the same
 * list and so is cut by the next release.
 */
#include "canvas/ActiveToolLink.h"

#include "tools/Tool.h"

namespace VRO {

void ActiveToolLink::release()
{
    for (const QMetaObject::Connection &c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}

void ActiveToolLink::bind(Tool *tool)
{
    release();
    active = tool;
    if (tool)
        connections << QObject::connect(tool, &QObject::destroyed, [this, tool] {
            if (active == tool)
                active = nullptr;
        });
}

} // namespace VRO
