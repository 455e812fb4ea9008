/*
 * Listens to a document's two "added" signals and funnels both into one method that notes the id
 * of each non-null object and the first fixture among them. Listening starts in the constructor
 * and ends with stop() or the destructor, whichever comes first; the results stay readable after
 * stop().
 */
#pragma once

// What a placement adds to the document, collected while it runs.
#include "library/DataTagsWindow.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/UniqueId.h"
#include "scene/data/rig/LightingDevice.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace VRO {

class Canvas2DView;
class FixturePickerPopup;
class TrussPickerPopup;
class LightingDevice;
class DataTagsWindow;
class LightingDeviceTool;
class LinearMemberPlacementTool;
class SceneObject;
class Tool;
class ToolSet;

// Collects what the document announces as added while it is alive.
class AddedObjectCollector
{
public:
    explicit AddedObjectCollector(Document *document)
    {
        // The lambdas capture this while their context object is the document, so Qt drops them by
        // itself only when the document goes. The destructor's stop() covers the other case.
        connections << QObject::connect(document, &Document::objectAdded, document,
                                        [this](DocumentObject *object) { take(object); });
        connections << QObject::connect(document, &Document::bulkObjectsAdded, document,
                                        [this](const QList<DocumentObject *> &objects) {
                                            for (DocumentObject *object : objects)
                                                take(object);
                                        });
    }
    ~AddedObjectCollector() { stop(); }
    AddedObjectCollector(const AddedObjectCollector &) = delete;
    AddedObjectCollector &operator=(const AddedObjectCollector &) = delete;

    void stop()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        // Emptying the list makes a second stop(), such as the destructor's after an explicit one,
        // do nothing.
        connections.clear();
    }

    QList<UniqueId> ids;
    LightingDevice *firstFixture = nullptr;

private:
    void take(DocumentObject *object)
    {
        if (!object)
            return;
        ids << object->id();
        // Later fixtures add their ids but leave this pointer alone.
        if (!firstFixture)
            firstFixture = dynamic_cast<LightingDevice *>(object);
    }

    QList<QMetaObject::Connection> connections;
};

} // namespace VRO
