/*
 * Checks which objects a data tag style accepts. One style asset serves for each row: the row
 * writes its filter into it and then asks the static appliesTo about an object. The rows run in
 * order over the same document, so the filter is overwritten and not reset between them.
 */
#include "scene/data/paperwork/DataTagStyle.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <gtest/gtest.h>

using namespace VRO;

// A type "Spot" under "Lighting", labelled "fresnel"; a style's filter is
// matched against the path "Lighting-Spot" or, whole, against the label.
TEST(DataTagStyleFilter, MatchesTypePathOrLabel)
{
    registerDocumentTypes();
    Document doc;
    auto *style = doc.addObject<Asset>();
    style->setDataTagStyle(true);
    auto *lighting = doc.addObject<ObjectType>();
    lighting->setName(QStringLiteral("Lighting"));
    auto *spot = doc.addObject<ObjectType>();
    spot->setName(QStringLiteral("Spot"));
    spot->setLabel(QStringLiteral("fresnel"));
    spot->parentLink().setLink(lighting);
    auto *typed = doc.addObject<RectangleObject>();
    typed->objectTypeLink().setLink(spot);
    auto *untyped = doc.addObject<RectangleObject>();
    auto *notScene = doc.addObject<ObjectType>();

    struct Case
    {
        const char *filter;
        DocumentObject *object;
        bool expected;
    };
    // Blank filters accept whatever they are given. Otherwise case and outer spaces don't count,
    // and part of the path is enough: "light" is found in "Lighting-Spot", but "fres" fails
    // because a label has to match whole.
    const Case cases[] = {
        {"", untyped, true},
        {"   ", untyped, true},
        {"  ", notScene, true},
        {"light", typed, true},
        {" LIGHTING-spot ", typed, true},
        {"spot", typed, true},
        {"FRESNEL", typed, true},
        {"fres", typed, false},
        {"Hoist", typed, false},
        {"light", untyped, false},
        {"light", notScene, false},
        {"light", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.object == typed ? " typed" : c.object ? " other" : " null"));
        style->setTagAppliesTo(QString::fromUtf8(c.filter));
        EXPECT_EQ(DataTagStyle::appliesTo(style, c.object), c.expected);
    }
    // A missing style refuses, while a missing object is accepted.
    EXPECT_FALSE(DataTagStyle::appliesTo(nullptr, typed));
}
