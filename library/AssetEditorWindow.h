#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace VRO {

class Asset;
class Document;
class DocumentAssetStore;

// The separate window in which one asset of the document is edited: its
// name and the list of the objects it holds. Renaming is one undo step.
class AssetEditorWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AssetEditorWindow(QWidget *parent = nullptr);

    // Shows the window on the asset; it follows the asset until another is
    // opened or the asset goes away.
    void openForAsset(Asset *asset, Document *document, DocumentAssetStore *store);
    Asset *currentAsset() const;
    // Writes the edited name; true when the asset changed.
    bool applyName();

    QLineEdit *nameField() const { return m_name; }
    QListWidget *contentList() const { return m_content; }

Q_SIGNALS:
    // The document's assets changed through this window.
    void assetsChanged();

private:
    void refresh();

    QPointer<Document> m_document;
    DocumentAssetStore *m_store = nullptr;
    UniqueId m_assetId = UniqueId::createNull();
    QLineEdit *m_name = nullptr;
    QListWidget *m_content = nullptr;
    QPushButton *m_apply = nullptr;
    QMetaObject::Connection m_removed;
};

} // namespace VRO
