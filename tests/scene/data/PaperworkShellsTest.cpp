/*
 * Checks the objects that make up a paper sheet: its size and labels, project information, title
 * blocks, viewports and the text scale used on paper. Tests that need a document register the
 * types first, then add objects inside a transaction and link them, since a space counts as paper
 * through its link to a sheet. Lookups are checked for order, for null documents and for not
 * creating anything by accident. The last tests build objects through Qt's meta-type system and
 * through the document factory, and expect the same result from both.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlock.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace VRO;

// Landscape swaps the portrait sides of a named size, and an unknown orientation such as 7 is
// treated as portrait: Tabloid stays 279.4 x 431.8. A custom size is used as entered in either
// orientation, and a size number outside the table gives 0 x 0.
TEST(PaperPropertiesTest, PaperSizeFollowsSizeAndOrientation)
{
    struct Case
    {
        int size;
        int orientation;
        double width, height;
    };
    const Case cases[] = {
        {PaperProperties::A3, PaperProperties::Landscape, 420.0, 297.0},
        {PaperProperties::A4, PaperProperties::Portrait, 210.0, 297.0},
        {PaperProperties::A0, PaperProperties::Landscape, 1189.0, 841.0},
        {PaperProperties::Letter, PaperProperties::Portrait, 215.9, 279.4},
        {PaperProperties::Letter, PaperProperties::Landscape, 279.4, 215.9},
        {PaperProperties::Tabloid, 7, 279.4, 431.8},
        {PaperProperties::Custom, PaperProperties::Portrait, 300.0, 200.0},
        {PaperProperties::Custom, PaperProperties::Landscape, 300.0, 200.0},
        {9, PaperProperties::Landscape, 0.0, 0.0},
        {-1, PaperProperties::Portrait, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " orientation " << c.orientation);
        PaperProperties sheet;
        sheet.setPaperSize(c.size);
        sheet.setOrientation(c.orientation);
        // Set for every row, so the rows with a named size also show that stored custom dimensions
        // do not leak into it.
        sheet.setCustomSize(300.0, 200.0);
        EXPECT_DOUBLE_EQ(sheet.widthMm(), c.width);
        EXPECT_DOUBLE_EQ(sheet.heightMm(), c.height);
    }
}

TEST(PaperPropertiesTest, SizeTableLeavesOutputsForUnknownSizes)
{
    // Negative starting values cannot be real dimensions, so an untouched output can be told from
    // one that was written as 0.
    double width = -5.0, height = -6.0;
    PaperProperties::sizeDimensionsMm(9, width, height);
    EXPECT_EQ(width, -5.0);
    EXPECT_EQ(height, -6.0);
    // Custom is a known size and does write its outputs, but with 0, because the static table has
    // no sheet from which to read the custom dimensions.
    PaperProperties::sizeDimensionsMm(PaperProperties::Custom, width, height);
    EXPECT_EQ(width, 0.0);
    EXPECT_EQ(height, 0.0);
}

// An unknown number shares its label with the real custom size, so the label cannot be used to
// tell them apart; the dimensions can, being 0 x 0 for an unknown size.
TEST(PaperPropertiesTest, SizeLabelsNameEverySizeAndCallAnythingElseCustom)
{
    const struct
    {
        int size;
        const char *name;
    } cases[] = {
        {PaperProperties::A4, "A4"},       {PaperProperties::A0, "A0"},       {PaperProperties::Letter, "Letter"},
        {PaperProperties::Legal, "Legal"}, {PaperProperties::Tabloid, "Tabloid"}, {PaperProperties::Custom, "Custom"},
        {-1, "Custom"},                    {9, "Custom"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaperProperties::sizeLabel(c.size), QString::fromLatin1(c.name)) << c.size;
}

TEST(PaperPropertiesTest, SheetsAndProjectInfoAreFoundInDocumentOrder)
{
    registerDocumentTypes();
    Document doc;
    EXPECT_EQ(PaperProperties::find(&doc), nullptr);
    EXPECT_TRUE(PaperProperties::all(nullptr).isEmpty());
    EXPECT_EQ(ProjectInfo::find(nullptr), nullptr);
    doc.openTransaction("Setup");
    auto *first = doc.addObject<PaperProperties>();
    // A viewport between the two sheets makes sure that the search skips other types and still
    // keeps the order in which the sheets were added.
    doc.addObject<Viewport>();
    auto *second = doc.addObject<PaperProperties>();
    auto *info = doc.addObject<ProjectInfo>();
    doc.commitTransaction();
    EXPECT_EQ(PaperProperties::find(&doc), first);
    EXPECT_EQ(PaperProperties::all(&doc), (QList<PaperProperties *>{first, second}));
    EXPECT_EQ(ProjectInfo::find(&doc), info);
}

namespace {

// Derived from the project information but stored under another name: not
// the document's project information.
class OtherInfo : public ProjectInfo
{
public:
    // A search by C++ type would accept this object, as it is a ProjectInfo. Only a comparison of
    // the stored type name rejects it.
    QString typeName() const override { return QStringLiteral("OtherInfo"); }
};

} // namespace

TEST(ProjectInfoTest, FindTakesTheFirstObjectStoredAsProjectInfoAndFindOrCreateAddsOne)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    doc.addObject<OtherInfo>();
    EXPECT_EQ(ProjectInfo::find(&doc), nullptr);
    // The failed find must not have added anything; creating is left to findOrCreate, which brings
    // the count to 2 below.
    EXPECT_EQ(doc.objects().size(), 1u);
    ProjectInfo *created = ProjectInfo::findOrCreate(&doc);
    doc.commitTransaction();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->typeName(), QStringLiteral("ProjectInfo"));
    EXPECT_EQ(created->label(), QStringLiteral("Project Info"));
    EXPECT_EQ(created->displayUnit(), -1);
    EXPECT_EQ(doc.objects().size(), 2u);
    EXPECT_EQ(ProjectInfo::find(&doc), created);
    // A second call returns the existing object, so callers may use findOrCreate repeatedly
    // without piling up duplicates.
    EXPECT_EQ(ProjectInfo::findOrCreate(&doc), created);
    EXPECT_EQ(doc.objects().size(), 2u);
    EXPECT_EQ(ProjectInfo::findOrCreate(nullptr), nullptr);
}

// Fields are stored as two parallel string lists, names and values, matched by index. The setter
// trims names and drops blank ones but keeps the spaces in values, and it keeps a repeated name.
TEST(ProjectInfoTest, CustomFieldValueFindsTheFirstNameInAnyCaseAndToleratesShortValueLists)
{
    ProjectInfo info;
    info.setCustomFields({{QStringLiteral("  Tour "), QStringLiteral(" Spring ")},
                          {QStringLiteral("   "), QStringLiteral("dropped")},
                          {QStringLiteral("Tour"), QStringLiteral("Autumn")}});
    EXPECT_EQ(info.customFields(), (QList<QPair<QString, QString>>{{QStringLiteral("Tour"), QStringLiteral(" Spring ")},
                                                                   {QStringLiteral("Tour"), QStringLiteral("Autumn")}}));
    // The lists are written directly in order to give them different lengths. A name without a
    // value, such as Crew, is found with an empty value, while a value without a name, such as
    // extra, is not found at all.
    auto *values = dynamic_cast<AttributeStringList *>(info.attributeByName(QStringLiteral("CustomFieldValues")));
    auto *names = dynamic_cast<AttributeStringList *>(info.attributeByName(QStringLiteral("CustomFieldNames")));
    ASSERT_TRUE(values && names);
    const struct
    {
        std::vector<QString> names, values;
        const char *asked;
        const char *value;
        bool found;
    } cases[] = {
        {{"Tour"}, {" Spring "}, "tOUR", " Spring ", true},
        {{"Tour", "Crew"}, {"Spring"}, "crew", "", true},
        {{"Tour"}, {"Spring", "extra"}, "extra", "", false},
        {{}, {}, "Tour", "", false},
    };
    for (const auto &c : cases) {
        names->setValue(c.names);
        values->setValue(c.values);
        // Starts as the opposite of the expected answer, so the check fails if the call leaves the
        // flag unwritten in either outcome.
        bool found = !c.found;
        EXPECT_EQ(info.customFieldValue(QString::fromLatin1(c.asked), &found), QString::fromLatin1(c.value)) << c.asked;
        EXPECT_EQ(found, c.found) << c.asked;
    }
}

TEST(PaperPropertiesTest, TitleBlockFollowsTheSheetsLayout)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *sheet = doc.addObject<PaperProperties>();
    auto *space = doc.addObject<GeneralSceneDescription>();
    // This link is what ties the space to the sheet; the title block instance is later expected as
    // a member of that space.
    space->paperSetupLink().setLink(sheet);
    auto *layout = doc.addObject<TitleBlockLayout>();
    EXPECT_EQ(syncSheetTitleBlock(&doc, sheet, QString()), nullptr) << "no layout, no instance";
    sheet->titleBlockLayout().setLink(layout);
    // The sync works from the sheet's current layout link: it creates an instance when there is
    // none, returns the existing one on a repeated call, and removes it once the link is cleared.
    // Callers have to run it again after changing the link.
    TitleBlockInstance *instance = syncSheetTitleBlock(&doc, sheet, QString());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->sheetLink().linkedObject(), sheet);
    EXPECT_EQ(instance->layoutLink().linkedObject(), layout);
    EXPECT_TRUE(space->containsMember(instance));
    EXPECT_EQ(syncSheetTitleBlock(&doc, sheet, QString()), instance) << "a second sync keeps the instance";
    // The id is saved before the instance is removed, so the check afterwards looks it up in the
    // document and does not touch the old pointer.
    const UniqueId instanceId = instance->id();
    sheet->titleBlockLayout().clearLink();
    EXPECT_EQ(syncSheetTitleBlock(&doc, sheet, QString()), nullptr);
    EXPECT_EQ(doc.objectById(instanceId), nullptr) << "a sheet without layout loses its instance";
    doc.commitTransaction();
}

// The look comes from addNew, not from the attribute defaults: a viewport made by the factory has
// background -1, while this one starts with white and a stroke width of 0.
TEST(ViewportTest, ANewViewportJoinsItsSpaceWithTheNewViewportLook)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *space = doc.addObject<GeneralSceneDescription>();
    Viewport *viewport = Viewport::addNew(&doc, space);
    doc.commitTransaction();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(doc.objectById(viewport->id()), viewport);
    EXPECT_TRUE(space->containsMember(viewport));
    EXPECT_EQ(viewport->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(viewport->backgroundColor(), 0xFFFFFF);
}

TEST(TextScaleTest, CanvasFactorIsOneSeventySecondForPaperText)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *model = doc.addObject<DimensionLinearObject>();
    auto *sheet = doc.addObject<PaperProperties>();
    auto *space = doc.addObject<GeneralSceneDescription>();
    space->paperSetupLink().setLink(sheet);
    // Objects added from here on go into the sheet's space. The order matters: model was added
    // before this call and keeps factor 1, paper is added after it and gets 1/72.
    doc.setActiveContainer(space);
    auto *paper = doc.addObject<DimensionLinearObject>();
    doc.commitTransaction();
    EXPECT_DOUBLE_EQ(TextScale::designToCanvasFactor(model), 1.0);
    EXPECT_DOUBLE_EQ(TextScale::designToCanvasFactor(paper), 1.0 / 72.0);
    EXPECT_DOUBLE_EQ(TextScale::designToCanvasFactor(nullptr), 1.0);
}

// The attribute order is part of what is checked. Inserting or moving an attribute between Width
// and CompletedScopeSnapshot breaks this test, while adding one before or after that run does not.
TEST(ViewportTest, AViewportMadeEitherWayHoldsItsAttributesInOrderWithTheirDefaults)
{
    registerDocumentTypes();
    const QMetaType type = QMetaType::fromName("VRO::Viewport");
    ASSERT_TRUE(type.isValid()) << "the meta-type system makes a viewport too";
    // create() returns an untyped pointer, so this cast is right only as long as the QObject part
    // sits at the start of the object. The virtual destructor of QObject then lets the unique_ptr
    // destroy the whole viewport.
    std::unique_ptr<QObject> made(static_cast<QObject *>(type.create()));
    ASSERT_NE(made, nullptr);
    std::unique_ptr<DocumentObject> factory(DocumentObjectFactory::create(QStringLiteral("Viewport")));
    const DocumentObject *const ways[] = {qobject_cast<const DocumentObject *>(made.get()), factory.get()};
    for (const DocumentObject *object : ways) {
        ASSERT_NE(qobject_cast<const Viewport *>(object), nullptr);
        EXPECT_EQ(object->typeName(), QStringLiteral("Viewport"));
        EXPECT_EQ(object->label(), QStringLiteral("Viewport"));
        const struct
        {
            const char *name;
            // An invalid value, written as {}, means that only the name and position are checked.
            QVariant value;
        } expected[] = {
            {"Width", 2000.0},          {"Height", 1500.0},
            {"SourceScale", 50.0},      {"DPI", 254.0},
            {"SourceCenter", {}},       {"ShowLabel", true},
            {"SourceKind", "2d"},       {"Projection", "orthographic"},
            {"CameraTarget", {}},       {"CameraYaw", 0.0},
            {"CameraPitch", 0.0},       {"CameraDistance", 10000.0},
            {"CameraRevision", 0},      {"CropRevision", 0},
            {"BackgroundColor", -1},    {"DesignLayerVisibility", ""},
            {"ObjectTypeVisibility", ""}, {"DepartmentVisibility", ""},
            {"VisibleObjectIds", ""},   {"CropShape", ""},
            {"CompletedScopeSnapshot", ""},
        };
        const VRO::AttributeList all = object->attributes();
        // Attributes listed ahead of Width are skipped, so the base class can change its own
        // without affecting the table.
        const auto first = std::find_if(all.begin(), all.end(),
                                        [](const Attribute *a) { return a->name() == QLatin1String("Width"); });
        ASSERT_NE(first, all.end());
        // Makes sure enough attributes follow Width, since the loop below steps through the list
        // by offset with no end check.
        ASSERT_GE(std::distance(first, all.end()), std::ptrdiff_t(std::size(expected)));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(expected[i].name);
            const Attribute *a = *(first + std::ptrdiff_t(i));
            EXPECT_EQ(a->name(), QString::fromLatin1(expected[i].name));
            if (expected[i].value.isValid()) {
                // Comparing as text lets the number 2000.0 match however the attribute stores it,
                // so the stored type itself is not verified.
                EXPECT_EQ(a->toVariant().toString(), expected[i].value.toString());
            }
        }
    }
}

// The two classes share the label "Title Block", so only the type name and the meta-object tell
// them apart.
TEST(TitleBlockTest, BothTitleBlocksAreMadeByTheMetaTypeSystemAsByTheFactory)
{
    registerDocumentTypes();
    const struct
    {
        const char *className;
        const char *typeName;
        const char *label;
    } cases[] = {
        {"VRO::TitleBlock", "TitleBlock", "Title Block"},
        {"VRO::TitleBlockInstance", "TitleBlockInstance", "Title Block"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeName);
        const QMetaType type = QMetaType::fromName(c.className);
        ASSERT_TRUE(type.isValid());
        std::unique_ptr<QObject> made(static_cast<QObject *>(type.create()));
        auto *object = qobject_cast<DocumentObject *>(made.get());
        ASSERT_NE(object, nullptr);
        std::unique_ptr<DocumentObject> factory(DocumentObjectFactory::create(QString::fromLatin1(c.typeName)));
        ASSERT_NE(factory, nullptr);
        // Equal meta-object pointers mean that both routes built the same class, not merely
        // objects with matching names.
        EXPECT_EQ(object->metaObject(), factory->metaObject());
        EXPECT_EQ(object->typeName(), QString::fromLatin1(c.typeName));
        EXPECT_EQ(object->label(), QString::fromLatin1(c.label));
        EXPECT_EQ(object->attributes().size(), factory->attributes().size());
    }
}
