#include "library/AssetEditorWindow.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

AssetEditorWindow::AssetEditorWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Asset Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    form->addRow(tr("Name"), m_name);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Contents"), this));
    m_content = new QListWidget(this);
    layout->addWidget(m_content, 1);
    m_apply = new QPushButton(tr("Apply"), this);
    layout->addWidget(m_apply, 0, Qt::AlignRight);
    connect(m_apply, &QPushButton::clicked, this, &AssetEditorWindow::applyName);
    connect(m_name, &QLineEdit::returnPressed, this, &AssetEditorWindow::applyName);
    resize(420, 480);
}

void AssetEditorWindow::openForAsset(Asset *asset, Document *document, DocumentAssetStore *store)
{
    disconnect(m_removed);
    m_document = document;
    m_store = store;
    m_assetId = asset && document ? asset->id() : UniqueId::createNull();
    if (document)
        m_removed = connect(document, &Document::objectRemoved, this, [this](const UniqueId &id) {
            if (id == m_assetId)
                refresh();
        });
    refresh();
    show();
    raise();
    activateWindow();
}

Asset *AssetEditorWindow::currentAsset() const
{
    return m_document && !m_assetId.isNull() ? qobject_cast<Asset *>(m_document->objectById(m_assetId)) : nullptr;
}

bool AssetEditorWindow::applyName()
{
    Asset *asset = currentAsset();
    const QString name = m_name->text().trimmed();
    if (!asset || name.isEmpty() || name == asset->name())
        return false;
    m_document->openTransaction(tr("Rename Asset"));
    asset->setName(name);
    m_document->commitTransaction();
    refresh();
    emit assetsChanged();
    return true;
}

void AssetEditorWindow::refresh()
{
    m_content->clear();
    Asset *asset = currentAsset();
    m_name->setEnabled(asset != nullptr);
    m_apply->setEnabled(asset != nullptr);
    if (!asset) {
        m_name->clear();
        setWindowTitle(tr("Asset Editor"));
        return;
    }
    m_name->setText(asset->name());
    setWindowTitle(tr("Asset Editor \u2014 %1").arg(asset->name()));
    for (DocumentObject *child : asset->childObjects().linkedObjects())
        if (child)
            m_content->addItem(child->label().isEmpty() ? child->typeName()
                                                        : QStringLiteral("%1 (%2)").arg(child->label(), child->typeName()));
}

} // namespace VRO
