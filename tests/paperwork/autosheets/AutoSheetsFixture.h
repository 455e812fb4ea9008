/*
 * Builds a small design in one document for tests. The constructor registers the document types
 * before it makes the model space, and rect() and department() then fill it. The document owns
 * what they make, so the returned pointers last only while the object stays in it.
 */
#pragma once

// A design of rectangles in model space, with the sheet containers made the
// way the main window makes them.
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <memory>

namespace VRO::test {

struct AutoSheetsDesign
{
    AutoSheetsDesign()
    {
        registerDocumentTypes();
        space = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
    }

    RectangleObject *rect(const QRectF &r, DocumentObject *department = nullptr)
    {
        auto owned = std::make_unique<RectangleObject>();
        owned->setLocation({r.left(), r.top(), 0});
        // Takes the size, not the right and bottom edges: QRectF(2000, 0, 300, 300) gives location
        // (2000, 0) and corner (300, 300).
        owned->setCorner2({r.width(), r.height(), 0});
        if (department)
            owned->departmentLink().setLink(department);
        // Has to come before the move on the next line, after which owned is null.
        space->addMember(owned.get());
        return static_cast<RectangleObject *>(doc.addObject(std::move(owned)));
    }

    DocumentObject *department(const QString &name)
    {
        auto *made = doc.addDepartment(name);
        doc.setActiveDepartment(nullptr);
        return made;
    }

    GeneralSceneDescription *containerFor(PaperProperties *sheet)
    {
        return static_cast<GeneralSceneDescription *>(Ops::sheetContainer(&doc, sheet, true));
    }

    Document doc;
    GeneralSceneDescription *space = nullptr;
};

} // namespace VRO::test
