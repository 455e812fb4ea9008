/*
 * Fills the document inside one transaction and then clears the undo stack, so a test starts
 * without undo steps, and hands the document to a library source. Each call of open() makes a
 * separate dialog that is given plain pointers to the rig's document and source, so the dialog has
 * to go before the rig does.
 */
#pragma once

// A document with two title block parts and one empty layout, and an
// editor opened on it the way the window opens one.
#include "library/DocumentSource.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/TitleBlockParts.h"

#include <memory>

namespace VRO::test {

struct EditorRig
{
    EditorRig()
    {
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        part = makePart(QStringLiteral("Logo"), 400, 200);
        otherPart = makePart(QStringLiteral("Notes"), 600, 100);
        layout = static_cast<TitleBlockLayout *>(doc.addObject(std::make_unique<TitleBlockLayout>()));
        layout->setName(QStringLiteral("Frame"));
        doc.commitTransaction();
        doc.clearUndos();
        source.setDocument(&doc);
    }

    // Makes a rectangle of the given size and turns it into a named part. The document owns the
    // part, and the caller gets a plain pointer.
    Asset *makePart(const QString &name, double width, double height)
    {
        auto owned = std::make_unique<RectangleObject>();
        owned->setCorner2({width, height, 0});
        auto *rect = static_cast<RectangleObject *>(doc.addObject(std::move(owned)));
        Asset *asset = buildTitleBlockPartFromObjects(&doc, {rect}, nullptr, glm::dvec3(0, 0, 0), false);
        asset->setName(name);
        return asset;
    }

    std::unique_ptr<LayoutEditorDialog> open(TitleBlockLayout *edited)
    {
        return std::make_unique<LayoutEditorDialog>(&doc, nullptr, QList<LibrarySource *>{&source}, &source, edited);
    }

    // Declared ahead of the source, which is given its address, so the source is destroyed first.
    Document doc;
    DocumentSource source;
    Asset *part = nullptr;
    Asset *otherPart = nullptr;
    TitleBlockLayout *layout = nullptr;
};

} // namespace VRO::test
