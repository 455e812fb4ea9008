#pragma once

#include "canvas/SelectionModel.h"
#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QPointer>
#include <QSet>

namespace VRO {

// A canvas's link to the selection its window's design canvases share: it
// writes the canvas's selection into the model and, when another writer
// changed it, asks the canvas once, on the next turn, to read it again. Its
// own writes never come back to it.
class SharedSelectionLink : public QObject
{
    Q_OBJECT
public:
    // Follows `model` (none with null); false when it followed it already.
    bool setModel(SelectionModel *model);
    SelectionModel *model() const { return shared; }

    // Makes the model hold `ids`; nothing while this link is writing it.
    void publish(const QSet<UniqueId> &ids);
    void clear();
    void remove(const UniqueId &id);
    // The model changed: one syncWanted on the next turn, however many
    // changes came before it.
    void requestSync();

Q_SIGNALS:
    void syncWanted();

private:
    QPointer<SelectionModel> shared;
    bool publishing = false;
    bool syncQueued = false;
};

} // namespace VRO
