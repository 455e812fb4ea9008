#pragma once

#include "scene/data/document/UniqueId.h"

#include <QSet>

#include <array>
#include <vector>

namespace VRO {

class BakeChanges;
class BakePipeline;
class BakePipelinePort;
class Document;
class ModelScene;
class ModelScenePort;
class SceneObject;

// After an edit of a few objects, redoes in place only the shares of the
// last full rebuild that those objects, and the objects placed in them,
// make. The last full rebuild left every object's share where it put it:
// its model row, boxes and pick boxes by index, its baked items and records
// by slot in their chunk's list. An edit that changes none of what is drawn
// at all, only how, redoes those shares; anything else (an object drawn or
// no longer drawn, another model, a label, a symbol instance, a record of
// an object not announced, a change of the view's own settings) is left to
// the full rebuild. It reads the view through the bake's and the models'
// ports.
class EditRebuild3D
{
public:
    EditRebuild3D(BakePipelinePort &view, const ModelScenePort &shown, ModelScene &models);

    // Takes the change set from the bake; false, the last rebuild's shares
    // untouched, when the full rebuild is needed.
    bool rebuild(BakePipeline &bake, BakeChanges &changes);
    // The records of the objects announced since the last rebuild, and of
    // the objects placed in or grouped under them.
    QSet<UniqueId> editedRecords();
    // What the category filters and the document's active layer, type,
    // department and container read: a change of any takes the full rebuild.
    static std::array<quintptr, 7> filterKey(const Document *document);

private:
    // The objects announced since the last rebuild and every object placed
    // in or grouped under one; `strict` gives up (false) on an announced
    // object that is gone or on more than the journal's edited-only bound.
    bool editedObjects(std::vector<SceneObject *> &affected, QSet<UniqueId> &affectedIds, bool strict);
    // Adds the ids of the records the objects draw.
    void addRecordsOf(const QSet<UniqueId> &objects, QSet<UniqueId> &records) const;

    BakePipelinePort &m_view;
    const ModelScenePort &m_shown;
    ModelScene &m_models;
};

} // namespace VRO
