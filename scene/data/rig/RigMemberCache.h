#pragma once

#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace VRO {

class Document;
class HoistObject;
class RigMemberObject;

// Ids of one document's rig members and hoists, so that the rig tools need
// not walk the whole document on every mouse move. Rebuilt lazily after
// additions of members or hoists and after any removal; it stores ids, so a
// removed object is never handed out.
class RigMemberCache : public QObject
{
    Q_OBJECT

public:
    explicit RigMemberCache(QObject *parent = nullptr);

    // Bind to (or rebind to) the document as needed; empty for null.
    std::vector<RigMemberObject *> members(Document *document);
    std::vector<HoistObject *> hoists(Document *document);

    bool isDirty() const { return m_dirty; }
    Document *boundDocument() const;

private:
    void ensureBound(Document *document);
    void rebuild();

    QPointer<Document> m_document;
    bool m_dirty = true;
    std::vector<UniqueId> m_memberIds;
    std::vector<UniqueId> m_hoistIds;
};

} // namespace VRO
