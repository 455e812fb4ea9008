/*
 * Keeps lists of ids for the rig members and hoists of one document at a time and turns them into
 * live pointers on request. A query binds to the given document, rescans it if a change signal has
 * marked the lists stale, then looks the stored ids up again. The signals just set a flag, so many
 * edits between two queries cost one scan.
 */
#include "scene/data/rig/RigMemberCache.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberObject.h"

namespace VRO {

namespace {

template <typename T>
std::vector<T *> resolveAll(Document *document, const std::vector<UniqueId> &ids)
{
    std::vector<T *> out;
    out.reserve(ids.size());
    for (const UniqueId &id : ids) {
        // An id that no longer resolves, or resolves to another type, is skipped, so the result
        // can be shorter than the id list.
        if (auto *object = qobject_cast<T *>(document->objectById(id)))
            out.push_back(object);
    }
    return out;
}

} // namespace

RigMemberCache::RigMemberCache(QObject *parent)
    : QObject(parent)
{
}

Document *RigMemberCache::boundDocument() const
{
    return m_document.data();
}

std::vector<RigMemberObject *> RigMemberCache::members(Document *document)
{
    if (!document)
        return {};
    ensureBound(document);
    return resolveAll<RigMemberObject>(document, m_memberIds);
}

std::vector<HoistObject *> RigMemberCache::hoists(Document *document)
{
    if (!document)
        return {};
    ensureBound(document);
    return resolveAll<HoistObject>(document, m_hoistIds);
}

void RigMemberCache::ensureBound(Document *document)
{
    if (m_document == document) {
        if (m_dirty)
            rebuild();
        return;
    }
    // Never listen to two documents.
    if (m_document)
        QObject::disconnect(m_document.data(), nullptr, this, nullptr);
    // Other object types leave the flag alone; the bulk and removal signals below set it without
    // looking at the type.
    QObject::connect(document, &Document::objectAdded, this, [this](DocumentObject *object) {
        if (qobject_cast<RigMemberObject *>(object) || qobject_cast<HoistObject *>(object))
            m_dirty = true;
    });
    QObject::connect(document, &Document::bulkObjectsAdded, this, [this] { m_dirty = true; });
    QObject::connect(document, &Document::objectRemoved, this, [this] { m_dirty = true; });
    m_document = document;
    m_dirty = true;
    rebuild();
}

void RigMemberCache::rebuild()
{
    m_memberIds.clear();
    m_hoistIds.clear();
    if (Document *document = m_document.data()) {
        for (const auto &object : document->objects()) {
            if (qobject_cast<RigMemberObject *>(object.get()))
                m_memberIds.push_back(object->id());
            else if (qobject_cast<HoistObject *>(object.get()))
                m_hoistIds.push_back(object->id());
        }
    }
    m_dirty = false;
}

} // namespace VRO
