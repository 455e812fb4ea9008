/*
 * Checks how the view modes for design layers, object types and departments combine with the
 * categories' own visibility into one opacity per object, and which texts explain a faded or
 * hidden object. A test builds categories and lines in the harness document, sets an active
 * category and a mode, then reads the result from free functions or from a provider's record. The
 * free functions answer from the current modes at once, while a record keeps its opacity until its
 * provider is told to refresh. The modes live in a shared settings object backed by QSettings, so
 * the fixture resets them around each test.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

using Settings = CategoryFilterSettings;

// GoogleTest builds a new fixture object for each test, so the document in the harness starts
// afresh. The modes sit in a process-wide instance and would leak into the next test without the
// reset on both sides.
class CategoryVisibilityTest : public ::testing::Test
{
protected:
    void SetUp() override { resetModes(); }
    void TearDown() override { resetModes(); }

    static void resetModes()
    {
        // Relies on the three categories being numbered 0 to 2. A further category would need a
        // higher bound, or its mode would carry over between tests.
        for (int c = 0; c < 3; ++c)
            Settings::instance()->setMode(Settings::Category(c), Settings::AllVisible);
    }

    DesignLayer *layer(const char *name, double visibility)
    {
        auto *l = static_cast<DesignLayer *>(h.doc.addDesignLayer(QLatin1String(name)));
        l->setVisibility(visibility);
        return l;
    }
    ObjectType *type(const char *path, double visibility)
    {
        auto *t = static_cast<ObjectType *>(h.doc.addObjectTypePath(QLatin1String(path), nullptr));
        t->setVisibility(visibility);
        return t;
    }
    Department *department(const char *name, double visibility)
    {
        auto *d = static_cast<Department *>(h.doc.addDepartment(QLatin1String(name)));
        d->setVisibility(visibility);
        return d;
    }
    // A null argument leaves that category unset, and an unset category takes nothing off the
    // opacity.
    LineObject *lineOn(DocumentObject *l, DocumentObject *t = nullptr, DocumentObject *d = nullptr)
    {
        auto *line = h.add<LineObject>();
        line->designLayerLink().setLink(l);
        line->objectTypeLink().setLink(t);
        line->departmentLink().setLink(d);
        return line;
    }

    ProviderHarness h;
};

} // namespace

TEST_F(CategoryVisibilityTest, ModesComposeTheOpacityOfObjectsOutsideTheActiveItems)
{
    DesignLayer *half = layer("Half", 0.5);
    DesignLayer *other = layer("Other", 1.0);
    ObjectType *dim = type("Dim", 0.8);
    ObjectType *faint = type("Faint", 0.1);
    Department *full = department("Full", 1.0);
    LineObject *a = lineOn(half, dim, full);
    LineObject *b = lineOn(other, faint, nullptr);
    // The visibilities multiply: 0.5 for the layer, 0.8 for the type and 1.0 for the department
    // give 0.4, where the smallest alone would give 0.5.
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(a), 0.4);

    // Without an active layer the layer mode does nothing.
    Settings::instance()->setMode(Settings::DesignLayers, Settings::ActiveOnly);
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(b), 0.1);
    h.doc.setActiveDesignLayer(half);
    // The layer of b is not the active one, so the mode forces 0 whatever its type allows; a sits
    // on the active layer and keeps its product.
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(b), 0.0);
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(a), 0.4);
    EXPECT_FALSE(categoryGreyedOut(b)); // hidden, not greyed
    Settings::instance()->setMode(Settings::DesignLayers, Settings::AllVisible);

    ObjectType *bright = type("Bright", 1.0);
    LineObject *c = lineOn(nullptr, bright, nullptr);
    h.doc.setActiveObjectType(dim);
    Settings::instance()->setMode(Settings::ObjectTypes, Settings::ActiveAndTranslucentOthers);
    // The translucent mode works as an upper limit, not as a factor. Type "Bright" falls from 1.0
    // to 1/6, while "Faint" is already below that at 0.1 and stays there instead of dropping to
    // 0.1/6.
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(c), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(b), 0.1);
    EXPECT_TRUE(categoryGreyedOut(c));
    EXPECT_FALSE(categoryGreyedOut(a));
    EXPECT_EQ(categoryModeVisibilityWarning(c),
              QStringLiteral("New object is on object type \"Bright\", which is faded out by the \"Active & "
                             "Translucent Others\" object type view mode."));
    EXPECT_TRUE(categoryModeVisibilityWarning(a).isEmpty());

    // The providers follow a refresh of the filter.
    h.flat(c)->refreshVisibilityFilter();
    EXPECT_DOUBLE_EQ(h.record(c)->opacity, 1.0 / 6.0);
    Settings::instance()->setMode(Settings::ObjectTypes, Settings::ActiveOnly);
    // Setting a mode does not reach the record by itself: it holds the old 1/6 until the refresh
    // on the next line brings it to 0 and clears its visible flag.
    EXPECT_DOUBLE_EQ(h.record(c)->opacity, 1.0 / 6.0);
    h.flat(c)->refreshVisibilityFilter();
    EXPECT_DOUBLE_EQ(h.record(c)->opacity, 0.0);
    EXPECT_FALSE(h.record(c)->visible);
    EXPECT_EQ(categoryModeVisibilityWarning(c),
              QStringLiteral("New object is on object type \"Bright\", which is hidden by the \"Active Only\" "
                             "object type view mode."));
}

TEST_F(CategoryVisibilityTest, CompositesDecideForTheirPartsAndGroupsOnlyLowerTheOpacity)
{
    DesignLayer *active = layer("Active", 1.0);
    DesignLayer *inactive = layer("Inactive", 1.0);
    DesignLayer *dim = layer("Dim", 0.3);
    h.doc.setActiveDesignLayer(active);
    Settings::instance()->setMode(Settings::DesignLayers, Settings::ActiveOnly);

    auto *device = h.add<LightingDevice>();
    device->designLayerLink().setLink(active);
    LineObject *inside = lineOn(inactive);
    device->addChild(inside);
    // A part of a composite is judged by the composite's categories. The line's own layer is
    // inactive and would give 0 under this mode, but the device is on the active layer, so the
    // result is 1.0.
    EXPECT_EQ(categoryVisibilityAnchor(inside), device);
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(inside), 1.0);

    Settings::instance()->setMode(Settings::DesignLayers, Settings::AllVisible);
    auto *group = h.add<SceneGroup>();
    group->designLayerLink().setLink(dim);
    LineObject *member = lineOn(active);
    member->parentGroupLink().setLink(group);
    EXPECT_EQ(categoryVisibilityAnchor(member), member); // plain groups are no anchors
    // The member's own layer gives 1.0 and the group's layer 0.3, and the product is 0.3. A group
    // can thus lower its member's opacity while the member still counts with its own categories.
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(member), 0.3);

    const QList<DocumentObject *> drivers = categoryVisibilityDrivers(member);
    // The order is part of the result: the object's own layer comes before the one that its group
    // brings in.
    EXPECT_EQ(drivers, (QList<DocumentObject *>{active, dim}));
    EXPECT_TRUE(categoryVisibilityDrivers(nullptr).isEmpty());
    EXPECT_DOUBLE_EQ(composedCategoryOpacity(nullptr), 1.0);
}

TEST_F(CategoryVisibilityTest, GreyedReasonNamesTheFirstGreyingCategory)
{
    auto *parent = static_cast<ObjectType *>(h.doc.addObjectTypePath(QStringLiteral("Lights"), nullptr));
    auto *child = static_cast<ObjectType *>(h.doc.addObjectTypePath(QStringLiteral("Spots"), parent));
    ObjectType *active = type("Other", 1.0);
    h.doc.setActiveObjectType(active);
    LineObject *line = lineOn(nullptr, child, nullptr);
    EXPECT_TRUE(categoryGreyedReason(line).isEmpty());
    Settings::instance()->setMode(Settings::ObjectTypes, Settings::ActiveAndTranslucentOthers);
    // The type appears under its full path, parent and child joined by a hyphen. The line has no
    // layer or department, so the type is the one category that can grey it.
    EXPECT_EQ(categoryGreyedReason(line),
              QStringLiteral("Not selectable: object type \"Lights-Spots\" is faded out by the \"Active & "
                             "Translucent Others\" view mode. Right-click it and choose Force Select to make that "
                             "organization active and select it."));
    // The parent type counts as a driver too, listed after the child, since the line hangs on the
    // whole path.
    EXPECT_EQ(categoryVisibilityDrivers(line), (QList<DocumentObject *>{child, parent}));
}

TEST_F(CategoryVisibilityTest, ModesPersistUnderTheirKeysAndBadStoredValuesLoadAsAllVisible)
{
    Settings *s = Settings::instance();
    QSignalSpy changed(s, &Settings::changed);
    s->setMode(Settings::ObjectTypes, Settings::AllVisible);
    // The fixture's reset has already set this mode, so setting it again must not emit the signal.
    EXPECT_EQ(changed.count(), 0);
    s->setMode(Settings::ObjectTypes, Settings::ActiveAndTranslucentOthers);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("CategoryFilter/objectType")).toInt(), 1);
    // The current value again writes nothing: a stored value that differs stays.
    QSettings().setValue(QStringLiteral("CategoryFilter/objectType"), 0);
    s->setMode(Settings::ObjectTypes, Settings::ActiveAndTranslucentOthers);
    EXPECT_EQ(QSettings().value(QStringLiteral("CategoryFilter/objectType")).toInt(), 0);
    EXPECT_EQ(changed.count(), 1);
    // Puts the stored value back in step with the current mode. load() reads the object type key
    // as well, and the last check expects it to come back as 1.
    QSettings().setValue(QStringLiteral("CategoryFilter/objectType"), 1);

    struct Case
    {
        QVariant stored;
        int loaded;
    };
    // Numbers outside 0 to 2 and text that is no number fall back to 2. The text case matters
    // because QVariant::toInt() returns 0 for "x", which would pass for a valid mode unless the
    // conversion is checked.
    const Case cases[] = {{7, 2}, {-1, 2}, {QStringLiteral("x"), 2}, {0, 0}, {1, 1}, {2, 2}};
    for (const Case &c : cases) {
        QSettings().setValue(QStringLiteral("CategoryFilter/department"), c.stored);
        s->load();
        EXPECT_EQ(s->mode(Settings::Departments), c.loaded) << c.stored.toString().toStdString();
    }
    // A missing key loads as 2 as well, just like a bad value.
    QSettings().remove(QStringLiteral("CategoryFilter/department"));
    s->load();
    EXPECT_EQ(s->mode(Settings::Departments), 2);
    EXPECT_EQ(s->mode(Settings::ObjectTypes), 1);
}
