#pragma once

#include "scene/data/document/DocumentObject.h"

#include <QPointer>
#include <QVariantMap>

namespace VRO {

class Scene;

// A space: the model space, or a sheet's space when "PaperSetup" names the
// sheet's paper properties. Spaces are the containers that receive new
// objects; their members are listed in "Objects".
class GeneralSceneDescription : public DocumentObject
{
    Q_OBJECT

public:
    GeneralSceneDescription();

    QString typeName() const override;
    // A sheet takes 2D objects, groups and symbol placements; the model
    // space takes every scene object but viewports.
    bool acceptsMember(DocumentObject *object) const override;
    bool containsMember(DocumentObject *object) const override;
    void addMember(DocumentObject *object) override;
    void removeMember(DocumentObject *object) override;
    // False on a sheet: its objects get no design layer, object type or
    // department.
    bool usesDesignOrganization() const override;

    // A key above the greatest key among the members; not cached.
    QString mintSortKey() const;

    bool isSheet() const;
    // The first space, in document order, whose "PaperSetup" names `sheet`.
    static GeneralSceneDescription *findForSheet(const Document *document, const DocumentObject *sheet);
    // Clears design layer, object type and department from the members of
    // every sheet space; older files carried them. Records nothing for undo
    // and leaves the modified flag alone.
    static void stripDesignOrganizationFromSheets(Document *document);

    AttributeLinkList &objectsLink() { return m_objects; }
    const AttributeLinkList &objectsLink() const { return m_objects; }
    AttributeLink &paperSetupLink() { return m_paperSetup; }
    const AttributeLink &paperSetupLink() const { return m_paperSetup; }
    int paperTextScale() const { return m_paperTextScale.value(); }
    void setPaperTextScale(int scale) { m_paperTextScale.setValue(scale); }

    // Run-time fields, never saved.
    Scene *scene() const;
    void setScene(Scene *scene);
    const QVariantMap &userData() const { return m_userData; }
    void setUserData(const QVariantMap &data) { m_userData = data; }

protected:
    AttributeLinkList m_objects;
    AttributeLink m_paperSetup;
    AttributeInt m_paperTextScale;

private:
    // Guarded: the scene may go before the space does.
    QPointer<QObject> m_scene;
    QVariantMap m_userData;
};

} // namespace VRO
