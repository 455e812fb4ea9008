/*
 * Listens to a document's single and bulk add signals through two stored connections, which
 * watch() replaces and stop() or destruction ends.
 */
#include "app/ViewportArrivalWatch.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"

#include <QObject>

#include <algorithm>

namespace VRO {

ViewportArrivalWatch::~ViewportArrivalWatch()
{
    stop();
}

void ViewportArrivalWatch::watch(Document *document, QObject *context, std::function<void()> arrived)
{
    // Runs before the arguments are checked, so a call with a null document simply ends the old
    // watch.
    stop();
    if (!document || !context || !arrived)
        return;
    m_single = QObject::connect(document, &Document::objectAdded, context, [arrived](DocumentObject *object) {
        if (qobject_cast<Viewport *>(object))
            arrived();
    });
    m_bulk = QObject::connect(document, &Document::bulkObjectsAdded, context,
                              [arrived](const QList<DocumentObject *> &objects) {
                                  // The search stops at the first match, so a batch with three
                                  // viewports calls the callback once.
                                  if (std::any_of(objects.cbegin(), objects.cend(), [](DocumentObject *object) {
                                          return qobject_cast<Viewport *>(object) != nullptr;
                                      }))
                                      arrived();
                              });
}

void ViewportArrivalWatch::stop()
{
    // Disconnecting an empty connection does nothing, so stop() may be called repeatedly.
    QObject::disconnect(m_single);
    QObject::disconnect(m_bulk);
    m_single = {};
    m_bulk = {};
}

} // namespace VRO
