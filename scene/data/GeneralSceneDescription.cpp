/*
 * Models a space that holds member objects and is either a sheet or a design space, depending on
 * whether its paper link leads to a PaperProperties. That one test decides which objects
 * acceptsMember allows and whether design organization applies. Membership is a list of links
 * looked up by object id.
 */
#include "scene/data/GeneralSceneDescription.h"

#include "scene/data/Actor.h"
#include "scene/data/Document.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/SceneGroup.h"
#include "scene/data/SceneObject2D.h"
#include "scene/data/SortKey.h"

namespace VRO {

GeneralSceneDescription::GeneralSceneDescription()
{
    addAttribute(&m_objects, QStringLiteral("Objects"));
    addAttribute(&m_paperSetup, QStringLiteral("PaperSetup"));
    addAttribute(&m_paperTextScale, QStringLiteral("PaperTextScale"));
}

QString GeneralSceneDescription::typeName() const
{
    return QStringLiteral("GeneralSceneDescription");
}

bool GeneralSceneDescription::isSheet() const
{
    return qobject_cast<const PaperProperties *>(m_paperSetup.linkedObject()) != nullptr;
}

bool GeneralSceneDescription::acceptsMember(DocumentObject *object) const
{
    if (!object)
        return false;
    if (isSheet()) {
        return qobject_cast<SceneObject2D *>(object) || qobject_cast<SceneGroup *>(object)
            || qobject_cast<Actor *>(object);
    }
    // Outside a sheet any scene object will do except a viewport, which is recognised by its type
    // name.
    return qobject_cast<SceneObject *>(object) && object->typeName() != QLatin1String("Viewport");
}

bool GeneralSceneDescription::containsMember(DocumentObject *object) const
{
    return object && m_objects.contains(object->id());
}

// Adding a member twice has no effect. acceptsMember is not consulted here, so the caller has to
// ask it first.
void GeneralSceneDescription::addMember(DocumentObject *object)
{
    if (!object || m_objects.contains(object->id()))
        return;
    m_objects.addLink(object);
}

void GeneralSceneDescription::removeMember(DocumentObject *object)
{
    if (!object || !m_objects.contains(object->id()))
        return;
    m_objects.removeLink(object);
}

bool GeneralSceneDescription::usesDesignOrganization() const
{
    return !isSheet();
}

QString GeneralSceneDescription::mintSortKey() const
{
    // Keys are compared as strings and the new one is made to follow the highest, which puts a new
    // object after the present members. Links that lead to no object are skipped.
    QString highest;
    for (const DocumentObject *member : m_objects.linkedObjects()) {
        if (member && member->sortKey() > highest)
            highest = member->sortKey();
    }
    return SortKey::after(highest);
}

GeneralSceneDescription *GeneralSceneDescription::findForSheet(const Document *document,
                                                               const DocumentObject *sheet)
{
    if (!document || !sheet)
        return nullptr;
    // Searches the whole document and returns the first space linked to this very sheet object, or
    // null when there is none. The document keeps ownership of the result.
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        if (space && space->m_paperSetup.linkedObject() == sheet)
            return space;
    }
    return nullptr;
}

} // namespace VRO
