#pragma once

#include "widgets/theme/ThemedDialog.h"

class QComboBox;
class QListWidget;
class QPushButton;

namespace VRO {

class DocumentAssetStore;

// Chooses one of the document's images as a texture, and how it fits the
// shape (0 Stretch, 1 Fill, 2 Fit, 3 Tile). The accessors read the live
// widgets: callers read them after an Accepted result.
class TexturePickerDialog : public ThemedDialog
{
    Q_OBJECT

public:
    TexturePickerDialog(DocumentAssetStore *store, QWidget *parent = nullptr);

    // The image's tile becomes current (none for an unknown id); a fit mode
    // out of range leaves the fit as it was.
    void setSelection(const QString &assetId, int fitMode);
    QString selectedAssetId() const;
    int selectedFitMode() const;
    void populate();

    QListWidget *list() const { return m_list; }
    QComboBox *fitCombo() const { return m_fit; }
    QPushButton *applyButton() const { return m_apply; }

public slots:
    void onSelectionChanged();

protected:
    void onThemeChanged() override;

private:
    DocumentAssetStore *m_store = nullptr;
    QListWidget *m_list = nullptr;
    QComboBox *m_fit = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace VRO
