#include "library/TexturePickerDialog.h"

#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

TexturePickerDialog::TexturePickerDialog(DocumentAssetStore *store, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Select Texture"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(96, 96));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    if (store) {
        QList<AssetMetadata> assets = store->allAssets();
        std::sort(assets.begin(), assets.end(), [](const AssetMetadata &a, const AssetMetadata &b) {
            return a.name.localeAwareCompare(b.name) < 0 || (a.name == b.name && a.id < b.id);
        });
        for (const AssetMetadata &meta : std::as_const(assets)) {
            const auto image = store->asset<ImageAsset>(meta.id);
            // Raw blobs (fixture files, models) share the image table.
            const QPixmap thumb = image ? image->thumbnail(96) : QPixmap();
            if (thumb.isNull())
                continue;
            auto *item = new QListWidgetItem(QIcon(thumb), meta.name, m_list);
            item->setData(Qt::UserRole, meta.id);
        }
    }
    auto *fitRow = new QHBoxLayout;
    fitRow->addWidget(new QLabel(tr("Fit"), this));
    m_fit = new QComboBox(this);
    m_fit->addItems({tr("Stretch"), tr("Fill (Cover)"), tr("Fit (Contain)"), tr("Tile")});
    fitRow->addWidget(m_fit, 1);
    layout->addLayout(fitRow);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void TexturePickerDialog::setSelection(const QString &assetId, int fitMode)
{
    m_fit->setCurrentIndex(std::clamp(fitMode, 0, int(m_fit->count()) - 1));
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toString() == assetId)
            m_list->setCurrentRow(i);
}

QString TexturePickerDialog::selectedAssetId() const
{
    if (result() != QDialog::Accepted)
        return QString();
    const QListWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toString() : QString();
}

int TexturePickerDialog::selectedFitMode() const
{
    return m_fit->currentIndex();
}

} // namespace VRO
