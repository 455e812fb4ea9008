/*
 * Holds the members of one space as a list of links and decides what may join it. The link to the
 * paper properties settles whether the space is a sheet, and that answer steers both acceptsMember
 * and usesDesignOrganization. Adding and removing go by object id and do not consult
 * acceptsMember, so a caller has to ask first. Two static functions walk a whole document, one to
 * find the space of a sheet and one to clear the organisation links of sheet members.
 */
#include "scene/data/document/GeneralSceneDescription.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SortKey.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/rig/Actor.h"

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

Scene *GeneralSceneDescription::scene() const
{
    // setScene is the only writer of m_scene, so the object behind the guarded pointer is a Scene
    // or null.
    return static_cast<Scene *>(m_scene.data());
}

void GeneralSceneDescription::setScene(Scene *scene)
{
    m_scene = scene;
}

bool GeneralSceneDescription::isSheet() const
{
    // A set link decides, resolved or not, as it does for text sizes: a
    // space whose paper failed to load must not pass for the model space.
    return m_paperSetup.linkedObject() || !m_paperSetup.linkedId().isNull();
}

bool GeneralSceneDescription::acceptsMember(DocumentObject *object) const
{
    if (!object)
        return false;
    if (isSheet()) {
        return qobject_cast<SceneObject2D *>(object) || qobject_cast<SceneGroup *>(object)
            || qobject_cast<Actor *>(object);
    }
    // Viewports are scene objects too, so the cast alone would let them in.
    return qobject_cast<SceneObject *>(object) && object->typeName() != QLatin1String("Viewport");
}

bool GeneralSceneDescription::containsMember(DocumentObject *object) const
{
    return object && m_objects.contains(object->id());
}

void GeneralSceneDescription::addMember(DocumentObject *object)
{
    // A repeated add is ignored, so this method never lists an id twice.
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
    // Starts from an empty string, so in a space without keyed members that is what SortKey::after
    // receives.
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
    // Told apart once per class met: a cast per object of a large drawing
    // reads each one's class chain cold, for every sheet.
    ClassKinds<1> spaces({&GeneralSceneDescription::staticMetaObject});
    for (const auto &object : document->objects()) {
        if (!spaces.of(object.get()))
            continue;
        auto *space = ClassKinds<1>::as<GeneralSceneDescription>(object.get());
        // Compares the resolved target, so a space whose paper link has only an id is passed over,
        // though isSheet holds for it.
        if (space->m_paperSetup.linkedObject() == sheet)
            return space;
    }
    return nullptr;
}

void GeneralSceneDescription::stripDesignOrganizationFromSheets(Document *document)
{
    if (!document)
        return;
    // The earlier state is saved and put back, so a caller that had already suppressed undo stays
    // suppressed.
    const bool wasSuppressed = document->isUndoSuppressed();
    document->setUndoSuppressed(true);
    for (const auto &object : document->objects()) {
        auto *space = qobject_cast<GeneralSceneDescription *>(object.get());
        if (!space || space->usesDesignOrganization())
            continue;
        for (DocumentObject *member : space->m_objects.linkedObjects()) {
            auto *scene = qobject_cast<SceneObject *>(member);
            if (!scene)
                continue;
            // Links with an id but no resolved target are cleared too; links already empty are
            // left untouched.
            for (AttributeLink *link : {&scene->designLayerLink(), &scene->objectTypeLink(), &scene->departmentLink()})
                if (link->linkedObject() || !link->linkedId().isNull())
                    link->clearLink();
        }
    }
    document->setUndoSuppressed(wasSuppressed);
}

} // namespace VRO
