/*
 * Keeps a sheet's title block instance in step with the layout the sheet links to. An instance is
 * tied to its sheet only by its sheet link, so lookup scans the document for it. Syncing removes
 * the instance when the sheet has no layout, creates one when it is lacking, and otherwise just
 * corrects the links, so repeated calls settle on the same instance.
 */
#include "scene/data/TitleBlockInstance.h"

#include "scene/data/Document.h"
#include "scene/data/GeneralSceneDescription.h"
#include "scene/data/PaperProperties.h"

#include <memory>

namespace VRO {

TitleBlockInstance::TitleBlockInstance()
{
    addAttribute(&m_layoutLink, QStringLiteral("LayoutLink"));
    addAttribute(&m_sheetLink, QStringLiteral("SheetLink"));
    addAttribute(&m_renderMode, QStringLiteral("RenderMode"));
    addAttribute(&m_overrideTokens, QStringLiteral("OverrideTokens"));
    addAttribute(&m_overrideValues, QStringLiteral("OverrideValues"));
    addAttribute(&m_warnings, QStringLiteral("Warnings"));
    addAttribute(&m_usedTokens, QStringLiteral("UsedTokens"));
    m_label.setValue(QStringLiteral("Title Block"));
}

QString TitleBlockInstance::typeName() const
{
    return QStringLiteral("TitleBlockInstance");
}

TitleBlockInstance *sheetTitleBlock(const Document *document, const PaperProperties *sheet)
{
    if (!document || !sheet)
        return nullptr;
    for (const auto &object : document->objects()) {
        auto *instance = qobject_cast<TitleBlockInstance *>(object.get());
        if (instance && instance->sheetLink().linkedObject() == sheet)
            return instance;
    }
    return nullptr;
}

TitleBlockInstance *syncSheetTitleBlock(Document *document, PaperProperties *sheet, const QString &context)
{
    Q_UNUSED(context);
    if (!document || !sheet)
        return nullptr;
    TitleBlockInstance *instance = sheetTitleBlock(document, sheet);
    DocumentObject *layout = sheet->titleBlockLayout().linkedObject();
    if (!layout) {
        if (instance) {
            // The child ids are copied out first and removed in one call with the instance, so the
            // generated children don't stay behind.
            QList<UniqueId> ids;
            for (const UniqueId &child : instance->childrenLink().ids())
                ids.append(child);
            ids.append(instance->id());
            document->removeObjects(ids);
        }
        return nullptr;
    }
    if (!instance) {
        auto owned = std::make_unique<TitleBlockInstance>();
        // The raw pointer stays usable after ownership moves to the document below.
        instance = owned.get();
        instance->setOwnerDocument(document);
        GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(document, sheet);
        if (space && space->acceptsMember(instance))
            space->addMember(instance);
        document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
        // Membership is checked again because the space may have refused the instance. A member of
        // a space without design organization gets the container's assignment; any other instance
        // gets a design layer and the active department.
        if (space && !space->usesDesignOrganization() && space->containsMember(instance)) {
            instance->onAssignedToContainer();
        } else {
            document->applyDesignLayerAndObjectType(instance, nullptr, nullptr);
            document->applyActiveDepartment(instance);
        }
    }
    // Each link is written only if it differs, so a sheet already in step causes no attribute
    // change.
    if (instance->sheetLink().linkedObject() != sheet)
        instance->sheetLink().setLink(sheet);
    if (instance->layoutLink().linkedObject() != layout)
        instance->layoutLink().setLink(layout);
    return instance;
}

} // namespace VRO
