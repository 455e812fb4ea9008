#pragma once

#include "scene/data/paperwork/DataTagInstance.h"

#include <QList>
#include <QPointF>

namespace VRO {
class Asset;
class Document;
class DocumentObject;
class Viewport;
}

namespace VRO::Ops {

struct TagPlacementRequest
{
    Asset *style = nullptr;
    DocumentObject *target = nullptr;  // may be null: an unattached tag
    Viewport *viewport = nullptr;      // set for a tag on a sheet
    QPointF objectPoint;               // on the target, world coordinates
    QPointF tagPoint;                  // where a leader tag goes
    TagPlacement placement = TagPlacement::WithLeader;
    double modelScale = 1.0;           // N of 1:N for model-space tags
};

struct TagAllRequest
{
    Asset *style = nullptr;
    QList<DocumentObject *> targets;
    Viewport *viewport = nullptr;
    TagPlacement placement = TagPlacement::Offset;
    double modelScale = 1.0;
};

struct TagAllResult
{
    int created = 0;
    int skippedExisting = 0;
    int skippedFilter = 0;
};

// One tag built from the style ("Place Data Tag"); null for a missing
// document or a style that is no data tag style.
DataTagInstance *placeDataTag(Document *document, const TagPlacementRequest &request);

// Tags every target the style applies to that has no tag of it in the same
// space, each at the first candidate offset clear of the others ("Tag All").
TagAllResult tagAll(Document *document, const TagAllRequest &request);

} // namespace VRO::Ops
