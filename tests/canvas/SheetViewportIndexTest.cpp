#include "canvas/SheetViewportIndex.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;

// No canvas: the list is of viewports only, in document order, and is made
// again only when marked stale or when a listed viewport goes.
TEST(SheetViewportIndex, ListsViewportsAndListsAgainOnlyWhenTold)
{
    registerDocumentTypes();
    Document doc;
    const UniqueId first = doc.addObject(std::make_unique<Viewport>())->id();
    const UniqueId shape = doc.addObject(std::make_unique<RectangleObject>())->id();
    const UniqueId second = doc.addObject(std::make_unique<Viewport>())->id();
    SheetViewportIndex index;
    EXPECT_EQ(index.ids(doc), (QList<UniqueId>{first, second}));

    const UniqueId third = doc.addObject(std::make_unique<Viewport>())->id();
    EXPECT_EQ(index.ids(doc).size(), 2) << "listed again unasked";
    index.forget(shape);
    EXPECT_EQ(index.ids(doc).size(), 2) << "a shape going listed again";
    index.markStale();
    EXPECT_EQ(index.ids(doc), (QList<UniqueId>{first, second, third}));

    doc.removeObjects({first});
    index.forget(first);
    EXPECT_EQ(index.ids(doc), (QList<UniqueId>{second, third}));
}
