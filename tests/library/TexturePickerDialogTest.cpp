// The texture picker: it offers the document's images only and hands back
// the chosen one and its fit once accepted.
#include "library/TexturePickerDialog.h"

#include "storage/DocumentAssetStore.h"
#include "support/PngBytes.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

using namespace VRO;


TEST(TexturePickerDialog, OffersImagesAndReturnsTheChoiceOnlyWhenAccepted)
{
    DocumentAssetStore store;
    const QString red = store.importImageData(VRO::test::pngBytes(Qt::red), QStringLiteral("Red"));
    const QString blue = store.importImageData(VRO::test::pngBytes(Qt::blue), QStringLiteral("Blue"));
    store.importRawData(QByteArray("not an image"), QStringLiteral("application/octet-stream"),
                        QStringLiteral("Blob"));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());

    TexturePickerDialog dialog(&store);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Texture"));
    ASSERT_EQ(dialog.list()->count(), 2);
    EXPECT_EQ(dialog.list()->item(0)->text(), QStringLiteral("Blue"));
    const struct
    {
        const char *name;
        QString preselected;
        int fit;
        bool accept;
        QString id;
        int fitShown;
    } cases[] = {
        {"accepted", red, 3, true, red, 3},
        {"rejected", red, 2, false, QString(), 2},
        {"an unknown id keeps the current choice; the fit is clamped", QStringLiteral("gone"), 9, true, red, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setSelection(c.preselected, c.fit);
        EXPECT_EQ(dialog.selectedFitMode(), c.fitShown);
        c.accept ? dialog.accept() : dialog.reject();
        EXPECT_EQ(dialog.selectedAssetId(), c.id);
    }
    TexturePickerDialog empty(nullptr);
    EXPECT_EQ(empty.list()->count(), 0);
    empty.accept();
    EXPECT_TRUE(empty.selectedAssetId().isEmpty());
}
