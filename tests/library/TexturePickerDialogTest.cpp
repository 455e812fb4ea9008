// The texture picker: it offers the document's pictures only, in the store's
// order, and hands back the chosen one and its fit.
#include "library/TexturePickerDialog.h"

#include "storage/DocumentAssetStore.h"
#include "support/PngBytes.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace VRO;

TEST(TexturePickerDialog, OffersPicturesAndKeepsTheFitInRange)
{
    DocumentAssetStore store;
    const QString red = store.importImageData(VRO::test::pngBytes(Qt::red), QStringLiteral("Red"));
    const QString blue = store.importImageData(VRO::test::pngBytes(Qt::blue), QStringLiteral("Blue"));
    // Files that share the store's image kind but are no pictures.
    for (const char *mime : {"application/octet-stream", "application/gdtf", "model/gltf-binary"})
        store.importRawData(QByteArray("not an image"), QString::fromLatin1(mime), QStringLiteral("Blob"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());

    TexturePickerDialog dialog(&store);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Texture"));
    QStringList order;
    for (const AssetMetadata &meta : store.allAssets())
        if (meta.id == red || meta.id == blue)
            order << meta.name;
    QStringList shown;
    for (int row = 0; row < dialog.list()->count(); ++row)
        shown << dialog.list()->item(row)->text();
    EXPECT_EQ(shown, order) << "the store's order, unsorted";
    EXPECT_EQ(dialog.fitCombo()->count(), 4);
    EXPECT_EQ(dialog.fitCombo()->itemText(1), QStringLiteral("Fill (Cover)"));
    EXPECT_FALSE(dialog.applyButton()->isEnabled());

    const struct
    {
        const char *name;
        QString preselected;
        int fit;
        QString id;
        int fitShown;
        bool apply;
    } cases[] = {
        {"known image and Tile", red, 3, red, 3, true},
        {"fit out of range above", red, 4, red, 3, true},
        {"fit out of range below", blue, -1, blue, 3, true},
        {"fit 1", blue, 1, blue, 1, true},
        // An id not in the grid after a known one: no tile is current any more.
        {"unknown id after a known one", QStringLiteral("gone"), 0, QString(), 0, false},
        {"empty id", QString(), 2, QString(), 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setSelection(c.preselected, c.fit);
        EXPECT_EQ(dialog.selectedFitMode(), c.fitShown);
        EXPECT_EQ(dialog.selectedAssetId(), c.id);
        EXPECT_EQ(dialog.applyButton()->isEnabled(), c.apply);
    }

    // An unknown id leaves no tile current and Apply off; the fit still applies.
    TexturePickerDialog fresh(&store);
    fresh.setSelection(QStringLiteral("gone"), 2);
    EXPECT_TRUE(fresh.selectedAssetId().isEmpty());
    EXPECT_FALSE(fresh.applyButton()->isEnabled());
    EXPECT_EQ(fresh.selectedFitMode(), 2);
    // Without a current tile a double-click on one does nothing.
    emit fresh.list()->itemDoubleClicked(fresh.list()->item(0));
    EXPECT_EQ(fresh.result(), int(QDialog::Rejected));
    fresh.setSelection(red, 9);
    EXPECT_EQ(fresh.selectedFitMode(), 2);
    // A double-click accepts only once a tile is current.
    emit fresh.list()->itemDoubleClicked(fresh.list()->item(0));
    EXPECT_EQ(fresh.result(), int(QDialog::Accepted));

    TexturePickerDialog empty(nullptr);
    EXPECT_EQ(empty.list()->count(), 0);
    EXPECT_FALSE(empty.applyButton()->isEnabled());
    EXPECT_TRUE(empty.selectedAssetId().isEmpty());
}

// The grid follows the theme while the dialog is open; the labels keep the
// colour they were made with.
TEST(TexturePickerDialog, TheGridFollowsTheThemeAndTheLabelsKeepTheirs)
{
    const std::string original(ThemeManager::instance().palette().name);
    ThemeManager::instance().setTheme("Dark");
    DocumentAssetStore store;
    TexturePickerDialog dialog(&store);
    QStringList labelSheets;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labelSheets << label->styleSheet();
    ASSERT_EQ(labelSheets.size(), 2);
    const auto expectedSheet = [] {
        const UiTheme::Palette &palette = ThemeManager::instance().palette();
        return QStringLiteral("QListWidget { background: %1; border: 1px solid %2; border-radius: 4px; }"
                              "QListWidget::item:selected { background: %3; border-radius: 4px; }"
                              "QListWidget::item:hover    { background: %4; border-radius: 4px; }")
            .arg(UiTheme::rgba(palette.background), UiTheme::rgba(palette.border), UiTheme::rgba(palette.accentSoft),
                 UiTheme::rgba(palette.subtle));
    };
    const struct
    {
        const char *theme;
        QColor accent;
    } themes[] = {{"Dark", QColor(0x3b, 0x82, 0xc4, 71)}, {"Light", QColor(0x2a, 0x6f, 0xb0, 51)}};
    for (const auto &each : themes) {
        SCOPED_TRACE(each.theme);
        ThemeManager::instance().setTheme(each.theme);
        EXPECT_EQ(ThemeManager::instance().palette().accentSoft, each.accent);
        EXPECT_EQ(dialog.list()->styleSheet(), expectedSheet());
        EXPECT_TRUE(dialog.list()->styleSheet().contains(UiTheme::rgba(each.accent)));
        QStringList now;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            now << label->styleSheet();
        EXPECT_EQ(now, labelSheets);
    }
    ThemeManager::instance().setTheme(original);
}
