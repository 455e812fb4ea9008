#include "ui/schema/SchemaEditorDialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace VRO;

namespace {

SchemaCatalog sampleCatalog()
{
    SchemaCatalog catalog;
    AttributeDefinition width;
    width.key = QStringLiteral("width");
    width.label = QStringLiteral("Width");
    AttributeDefinition size;
    size.key = QStringLiteral("size");
    size.label = QStringLiteral("Size");
    size.children.push_back(width);
    catalog.types.push_back({QStringLiteral("Equipment"), QString(), QStringLiteral("Any item"), QString(), {size}});
    catalog.types.push_back({QStringLiteral("Stage Deck"), QStringLiteral("Equipment"), QString(),
                             QStringLiteral("deck"), {width}});
    return catalog;
}

QString writeFile(const QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

TEST(SchemaEditorDialog, ShowsTypesAndKeepsEditedTextsThroughSaving)
{
    QTemporaryDir dir;
    SchemaEditorDialog dialog;
    dialog.setCatalog(sampleCatalog());
    ASSERT_EQ(dialog.typeList()->count(), 2);
    EXPECT_EQ(dialog.typeList()->item(1)->text(), QStringLiteral("Stage Deck (Equipment)"));
    EXPECT_EQ(dialog.currentType(), 0);
    ASSERT_EQ(dialog.attributeTree()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.attributeTree()->topLevelItem(0)->text(2), QStringLiteral("group"));
    EXPECT_EQ(dialog.attributeTree()->topLevelItem(0)->child(0)->text(1), QStringLiteral("width"));
    EXPECT_EQ(dialog.descriptionEdit()->toPlainText(), QStringLiteral("Any item"));
    dialog.descriptionEdit()->setPlainText(QStringLiteral("Everything on the rig"));
    dialog.typeList()->setCurrentRow(1);
    EXPECT_EQ(dialog.behaviourEdit()->toPlainText(), QStringLiteral("deck"));
    dialog.behaviourEdit()->setPlainText(QStringLiteral("deck, legs"));

    const QString path = dir.filePath(QStringLiteral("schema.json"));
    QString error;
    ASSERT_TRUE(dialog.saveFile(path, &error)) << error.toStdString();
    SchemaEditorDialog reopened;
    ASSERT_TRUE(reopened.loadFile(path, &error)) << error.toStdString();
    ASSERT_EQ(reopened.catalog().types.size(), 2u);
    EXPECT_EQ(reopened.catalog().types[0].description, QStringLiteral("Everything on the rig"));
    EXPECT_EQ(reopened.catalog().types[1].behaviour, QStringLiteral("deck, legs"));
}

TEST(SchemaEditorDialog, DamagedFilesLeaveTheCatalogueAlone)
{
    QTemporaryDir dir;
    const QByteArray deep = QByteArray("{\"types\":[{\"name\":\"x\",\"schema\":") + QByteArray(5000, '[')
                            + QByteArray(5000, ']') + "}]}";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool loads;
        size_t types;
    };
    const Case cases[] = {
        {"empty.json", QByteArray(), false, 0},
        {"text.json", "not json at all", false, 0},
        {"truncated.json", "{\"types\":[{\"name\":\"A\"", false, 0},
        {"array.json", "[1,2,3]", false, 0},
        {"no-types.json", "{\"version\":1}", false, 0},
        {"types-not-array.json", "{\"types\":\"A\"}", false, 0},
        {"binary.json", QByteArray("\x00\xff\xfe{", 4), false, 0},
        {"too-deep.json", deep, false, 0},
        {"wrong-kinds.json", "{\"types\":[5,\"x\",{\"name\":7,\"schema\":{\"a\":1}}]}", true, 3},
        {"bad-children.json", "{\"types\":[{\"name\":\"A\",\"schema\":[{\"key\":\"k\",\"children\":7}]}]}", true, 1},
    };
    for (const Case &c : cases) {
        SchemaEditorDialog dialog;
        dialog.setCatalog(sampleCatalog());
        QString error;
        const bool loaded = dialog.loadFile(writeFile(dir, c.name, c.bytes), &error);
        EXPECT_EQ(loaded, c.loads) << c.name;
        EXPECT_EQ(error.isEmpty(), c.loads) << c.name;
        EXPECT_EQ(dialog.catalog().types.size(), c.loads ? c.types : 2u) << c.name;
    }
    SchemaEditorDialog dialog;
    QString error;
    EXPECT_FALSE(dialog.loadFile(dir.filePath(QStringLiteral("missing.json")), &error));
    EXPECT_FALSE(error.isEmpty());
}
