#pragma once

#include "widgets/theme/ThemedDialog.h"

class QComboBox;
class QListWidget;

namespace VRO {

class DocumentAssetStore;

// Chooses one of the document's images as a texture, and how it fits the
// shape (0 Stretch, 1 Fill, 2 Fit, 3 Tile).
class TexturePickerDialog : public ThemedDialog
{
    Q_OBJECT

public:
    TexturePickerDialog(DocumentAssetStore *store, QWidget *parent = nullptr);

    void setSelection(const QString &assetId, int fitMode);
    QString selectedAssetId() const;
    int selectedFitMode() const;

    QListWidget *list() const { return m_list; }
    QComboBox *fitCombo() const { return m_fit; }

private:
    QListWidget *m_list = nullptr;
    QComboBox *m_fit = nullptr;
};

} // namespace VRO
