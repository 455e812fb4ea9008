/*
 * Collects the rig members touched by an edit and recounts their overhanging objects once the
 * transaction commits. Change announcements only fill a set of ids; the commit empties it,
 * compares each count with the remembered one and sends a single message if any rose. Both
 * collections belong to the current document and are cleared when another is set.
 */
#include "app/HungPastEndsWatch.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/rig/RigMemberObject.h"

namespace VRO {

namespace {

// A member's length lives on its equipment half, which announces the change.
RigMemberObject *memberOf(DocumentObject *object)
{
    if (auto *member = qobject_cast<RigMemberObject *>(object))
        return member;
    // A change may be announced by a scene object whose parent group link leads to the member, so
    // the link is followed one step.
    if (auto *scene = qobject_cast<SceneObject *>(object))
        return qobject_cast<RigMemberObject *>(scene->parentGroupLink().linkedObject());
    return nullptr;
}

} // namespace

HungPastEndsWatch::HungPastEndsWatch(Say say, QObject *parent)
    : QObject(parent)
    , m_say(std::move(say))
{
}

void HungPastEndsWatch::setDocument(Document *document)
{
    if (m_document == document)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    m_changed.clear();
    m_pastEnds.clear();
    if (!document)
        return;
    connect(document, &Document::objectChangeAnnounced, this, &HungPastEndsWatch::noteChange);
    connect(document, &Document::transactionCommitted, this, &HungPastEndsWatch::checkChanged);
    connect(document, &Document::objectRemoved, this, [this](const UniqueId &id) { m_pastEnds.remove(id); });
}

void HungPastEndsWatch::noteChange(DocumentObject *object)
{
    if (RigMemberObject *member = memberOf(object))
        m_changed.insert(member->id());
}

void HungPastEndsWatch::checkChanged()
{
    if (m_changed.isEmpty() || !m_document)
        return;
    // The set is emptied before the counting, so a change noted meanwhile waits for the next
    // commit.
    const QSet<UniqueId> changed = std::exchange(m_changed, {});
    int risen = 0;
    QString name;
    for (const UniqueId &id : changed) {
        const auto *member = qobject_cast<const RigMemberObject *>(m_document->objectById(id));
        if (!member)
            continue;
        const int past = int(Ops::hungPastEnds(m_document, member).size());
        // A member not met before starts from 0. Going from 1 to 3 adds 2 to the message; going
        // from 3 to 1 is silent but stored, so a later rise is told again.
        const int before = std::exchange(m_pastEnds[id], past);
        if (past > before) {
            risen += past - before;
            name = member->label().isEmpty() ? member->typeName() : member->label();
        }
    }
    if (risen > 0 && m_say)
        m_say(risen == 1 ? tr("1 object now hangs past the ends of “%1”; it stays hung where it was.").arg(name)
                         : tr("%1 objects now hang past the ends of “%2”; they stay hung where they were.")
                               .arg(risen)
                               .arg(name));
}

} // namespace VRO
