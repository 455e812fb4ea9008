// The Fields list of a tag style: what it lists from the preview object or
// the style's type, how it groups them, and what a dragged field carries.
#include "paperwork/ui/DataTagFieldsPanel.h"

#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

using namespace VRO;

namespace {

// The tests compare both hints as whole strings, so a change of wording in the panel has to be
// made here too.
const QString kEmptyHint = QStringLiteral("Set an Applies-To type or pick a preview object to list fields.");
const QString kFieldsHint = QStringLiteral("Drag a field onto the tag, or drop it into a text box.");

// A row as shown: header rows have no key.
struct Shown
{
    // Header text is stored as shown, in capitals, although the schema label is "Patch".
    QString text;
    QString key;
    // QList comparison, contains() and EXPECT_EQ in the tests below all rest on this member-wise
    // equality.
    bool operator==(const Shown &) const = default;
};

// GoogleTest finds this overload through the namespace of Shown, so it has to stay beside the
// type. A field prints as "Channel|channel" and a header as "PATCH|".
void PrintTo(const Shown &row, std::ostream *out)
{
    *out << row.text.toStdString() << "|" << row.key.toStdString();
}

// Reads the rows back from the widget in display order. An item without a key yields an invalid
// QVariant, which turns into an empty string and so marks a header.
QList<Shown> shown(const DataTagFieldsPanel &panel)
{
    QList<Shown> out;
    for (int i = 0; i < panel.list->count(); ++i) {
        const QListWidgetItem *item = panel.list->item(i);
        out.append({item->text(), item->data(DataTagFieldsPanel::kKeyRole).toString()});
    }
    return out;
}

AttributeDefinition field(const char *key, const char *label)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = QString::fromLatin1(label);
    d.type = AttributeType::Text;
    return d;
}

// A group is itself an AttributeDefinition. The category flag sets it apart from a field, and its
// children are the fields listed under its header.
AttributeDefinition group(const char *key, const char *label, std::vector<AttributeDefinition> children)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.label = QString::fromLatin1(label);
    d.category = true;
    d.children = std::move(children);
    return d;
}

// The drag payload the list's model asks its view for.
QMimeData *dragOf(QListWidget *list, const QList<QListWidgetItem *> &items)
{
    // Indexes keep the order of `items`, which matters to the case where the first keyed item
    // decides the payload.
    QModelIndexList indexes;
    for (QListWidgetItem *item : items)
        indexes.append(list->model()->index(list->row(item), 0));
    // The caller owns the returned object.
    return list->model()->mimeData(indexes);
}

class DataTagFieldsPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }
    void SetUp() override
    {
        // The style starts without an Applies-To type, so a test that needs the type's schema sets
        // one itself.
        style = doc.addObject<Asset>();
        style->setDataTagStyle(true);
        preview = doc.addObject<RectangleObject>();
        // The keys "patch" and "patch2" differ but share the label "Patch", with "notes" between
        // them. That order is what makes the PATCH header appear twice.
        preview->applySchema({group("patch", "Patch", {field("channel", "Channel"), field("address", "Address")}),
                              group("notes", "Notes", {field("purpose", "Purpose")}),
                              group("patch2", "Patch", {field("unit", "Unit")})});
    }

    Document doc;
    Asset *style = nullptr;
    RectangleObject *preview = nullptr;
};

} // namespace

// Takes one panel through its three states: no context, a style with neither type nor preview
// object, and a preview object. The hint changes only with the last.
TEST_F(DataTagFieldsPanelTest, ListsThePreviewObjectsFieldsUnderTheirGroups)
{
    DataTagFieldsPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("vro-data-tag-fields"));
    EXPECT_EQ(panel.list->objectName(), QStringLiteral("vro-data-tag-fields-list"));
    EXPECT_EQ(panel.list->dragDropMode(), QAbstractItemView::DragOnly);
    EXPECT_TRUE(shown(panel).isEmpty()) << "a new panel lists nothing";
    EXPECT_EQ(panel.hintLabel->text(), kEmptyHint);

    panel.setContext(&doc, style);
    EXPECT_TRUE(shown(panel).isEmpty()) << "no type, no preview object";
    EXPECT_EQ(panel.hintLabel->text(), kEmptyHint);

    panel.setPreviewObject(preview);
    // After the rectangle's own fields: a group that comes back after
    // another gets a header again; the pseudo fields close the list under
    // "GENERAL".
    const QList<Shown> expected = {
        {"PATCH", ""},          {"Channel", "channel"}, {"Address", "address"}, {"NOTES", ""},
        {"Purpose", "purpose"}, {"PATCH", ""},          {"Unit", "unit"},       {"GENERAL", ""},
        {"Name", "@name"},      {"Type", "@type"},      {"Layer", "@layer"},
    };
    const QList<Shown> rows = shown(panel);
    // The rectangle's own rows come first and are not spelled out, so only the tail is compared.
    // With n rows, mid(n - 11) gives the last 11. The strict check also proves that at least one
    // own row precedes them.
    ASSERT_GT(rows.size(), expected.size());
    EXPECT_EQ(rows.mid(rows.size() - expected.size()), expected);
    // The list opens with a GENERAL header as well, so that header stands both at the top and
    // above the pseudo fields.
    EXPECT_EQ(rows.first(), (Shown{QStringLiteral("GENERAL"), QString()}));
    EXPECT_EQ(panel.hintLabel->text(), kFieldsHint);
    for (int i = 0; i < panel.list->count(); ++i) {
        const QListWidgetItem *item = panel.list->item(i);
        SCOPED_TRACE(item->text().toStdString());
        const bool header = item->data(DataTagFieldsPanel::kKeyRole).toString().isEmpty();
        // 37 is ItemIsSelectable (1) + ItemIsDragEnabled (4) + ItemIsEnabled (32). A field is
        // therefore neither editable nor a drop target.
        EXPECT_EQ(int(item->flags()), header ? 0 : 37) << "headers cannot be selected or dragged";
    }
}

TEST_F(DataTagFieldsPanelTest, ThePreviewObjectWinsOverTheStylesType)
{
    DataTagFieldsPanel panel;
    style->setTagAppliesTo(QStringLiteral("Lighting Device"));
    panel.setContext(&doc, style);
    const QList<Shown> byType = shown(panel);
    ASSERT_FALSE(byType.isEmpty()) << "the type's schema is listed";
    // The pseudo fields close the list for a type just as they do for a preview object.
    EXPECT_EQ(byType.last(), (Shown{QStringLiteral("Layer"), QStringLiteral("@layer")}));
    const Shown notes{QStringLiteral("NOTES"), QString()};
    // NOTES exists only in the preview object's schema, so its presence tells which of the two
    // sources is listed.
    EXPECT_FALSE(byType.contains(notes));

    panel.setPreviewObject(preview);
    EXPECT_TRUE(shown(panel).contains(notes));
    // Clearing the preview object falls back to the type, row for row as before.
    panel.setPreviewObject(nullptr);
    EXPECT_EQ(shown(panel), byType);

    // The type text is used as stored: padding names no type.
    style->setTagAppliesTo(QStringLiteral(" Lighting Device"));
    // The context is handed over again after the type changed, and the rows are compared after
    // that.
    panel.setContext(&doc, style);
    EXPECT_NE(shown(panel), byType);
}

TEST_F(DataTagFieldsPanelTest, AFieldDragsAsAnObjectToken)
{
    DataTagFieldsPanel panel;
    panel.setContext(&doc, style);
    panel.setPreviewObject(preview);
    // Looks a field up by key because its row depends on how many own fields the rectangle lists.
    // It gives null for an unknown key, which the ASSERT below catches before any item is used.
    auto keyed = [&](const QString &key) -> QListWidgetItem * {
        for (int i = 0; i < panel.list->count(); ++i)
            if (panel.list->item(i)->data(DataTagFieldsPanel::kKeyRole).toString() == key)
                return panel.list->item(i);
        return nullptr;
    };
    QListWidgetItem *header = panel.list->item(0);
    QListWidgetItem *channel = keyed(QStringLiteral("channel"));
    QListWidgetItem *name = keyed(QStringLiteral("@name"));
    ASSERT_TRUE(channel && name);
    ASSERT_TRUE(header->data(DataTagFieldsPanel::kKeyRole).toString().isEmpty());
    struct Case
    {
        const char *name;
        QList<QListWidgetItem *> items;
        QByteArray field; // empty: no formats at all
    };
    // In the third case the header has no key and is passed over, "@name" comes next and decides,
    // and "channel" is ignored. The payload is then "object.@name".
    const Case cases[] = {
        {"a field", {channel}, "object.channel"},
        {"a pseudo field", {name}, "object.@name"},
        {"the first keyed item wins", {header, name, channel}, "object.@name"},
        {"a header alone", {header}, ""},
        {"nothing", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(dragOf(panel.list, c.items));
        // Even a header or an empty selection yields a QMimeData object; it just carries no
        // formats.
        ASSERT_TRUE(data);
        if (c.field.isEmpty()) {
            EXPECT_TRUE(data->formats().isEmpty());
            continue;
        }
        EXPECT_EQ(data->data(QStringLiteral("application/x-vro-data-tag-field")), c.field);
        // The plain text is the same token in braces, so "object.channel" drops into a text box as
        // "{object.channel}".
        EXPECT_EQ(data->text(), QLatin1Char('{') + QString::fromUtf8(c.field) + QLatin1Char('}'));
    }
}

TEST_F(DataTagFieldsPanelTest, PickInDrawingOnlyAsksForAPreviewObject)
{
    DataTagFieldsPanel panel;
    panel.setContext(&doc, style);
    // The spy has to be connected before the click, or the signal would be missed.
    QSignalSpy asked(&panel, &DataTagFieldsPanel::previewObjectPickRequested);
    auto *pick = panel.findChild<QPushButton *>(QStringLiteral("vro-data-tag-fields-pick"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->text(), QStringLiteral("Pick in drawing\u2026"));
    pick->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(shown(panel).isEmpty());
    // The click only emits the request. The preview object stays unset until someone calls
    // setPreviewObject().
    EXPECT_EQ(panel.previewObject, nullptr);
}
