#include "exchange/import/ImportedAssets.h"

#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"
#include "storage/RecycledAssets.h"

namespace VRO {

ImportedAssets::ImportedAssets(Document *document, DocumentAssetStore *store, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_store(store)
{
    if (!document)
        return;
    connect(document, &Document::transactionOpened, this, &ImportedAssets::onOpened);
    connect(document, &Document::transactionAborted, this, [this] { m_stepOpen = false; });
    connect(document, &Document::undone, this, &ImportedAssets::onUndone);
    connect(document, &Document::redone, this, &ImportedAssets::onRedone);
    connect(document, &Document::transactionCommitted, this, &ImportedAssets::onCommitted);
}

QSet<QString> ImportedAssets::snapshot() const
{
    QSet<QString> ids;
    if (m_store)
        for (const AssetMetadata &asset : m_store->allAssets())
            ids.insert(asset.id);
    return ids;
}

void ImportedAssets::importCommitted(const QSet<QString> &before)
{
    if (!m_document || !m_store || !m_document->canUndo())
        return;
    keep(snapshot() - before, m_document->undoTransactionAt(int(m_document->undoStackNames().size()) - 1));
}

void ImportedAssets::keep(QSet<QString> assets, const Transaction *entry)
{
    Step *same = nullptr;
    for (Step &step : m_steps) {
        assets -= step.assets;
        if (!step.undone && step.entry == entry)
            same = &step;
    }
    if (assets.isEmpty() || !entry)
        return;
    if (same) {
        same->assets += assets;
        return;
    }
    Step step;
    step.assets = std::move(assets);
    step.entry = entry;
    m_steps.push_back(std::move(step));
}

void ImportedAssets::onOpened()
{
    if (!m_store)
        return;
    m_atOpen = snapshot();
    m_stepOpen = true;
}

bool ImportedAssets::onUndoList(const Transaction *entry) const
{
    for (int i = 0; const Transaction *t = m_document->undoTransactionAt(i); ++i)
        if (t == entry)
            return true;
    return false;
}

bool ImportedAssets::onRedoList(const Transaction *entry) const
{
    for (int i = 0; const Transaction *t = m_document->redoTransactionAt(i); ++i)
        if (t == entry)
            return true;
    return false;
}

void ImportedAssets::onUndone()
{
    if (!m_document || !m_store)
        return;
    bool changed = false;
    // An undo takes only the newest step off the list: the one gone from it
    // is the one undone, and its inverse now tops the redo list.
    for (Step &step : m_steps) {
        if (step.undone || onUndoList(step.entry))
            continue;
        step.undone = true;
        step.entry = m_document->redoTransactionAt(int(m_document->redoStackNames().size()) - 1);
        for (const QString &id : std::as_const(step.assets))
            changed = m_store->recycleAsset(id) || changed;
    }
    if (changed)
        Q_EMIT libraryChanged();
}

void ImportedAssets::onRedone()
{
    if (!m_document || !m_store)
        return;
    bool changed = false;
    for (Step &step : m_steps) {
        if (!step.undone || onRedoList(step.entry))
            continue;
        step.undone = false;
        step.entry = m_document->undoTransactionAt(int(m_document->undoStackNames().size()) - 1);
        for (const QString &id : std::as_const(step.assets))
            changed = m_store->restoreAsset(id) || changed;
    }
    // A step redone after the document was reopened has no record here: its
    // objects name the files it needs, which its next undo takes out again.
    if (const QStringList named = restoreRecycledAssetsInUse(*m_document, *m_store); !named.isEmpty()) {
        Step step;
        step.assets = QSet<QString>(named.cbegin(), named.cend());
        step.entry = m_document->undoTransactionAt(int(m_document->undoStackNames().size()) - 1);
        m_steps.push_back(std::move(step));
        changed = true;
    }
    if (changed)
        Q_EMIT libraryChanged();
}

void ImportedAssets::onCommitted()
{
    if (!m_document)
        return;
    // A step that fell off the undo list keeps its assets; one whose redo
    // was cleared leaves them out for good.
    std::erase_if(m_steps, [this](const Step &step) {
        return step.undone ? !onRedoList(step.entry) : !onUndoList(step.entry);
    });
    if (!m_stepOpen || !m_store)
        return;
    m_stepOpen = false;
    // The step just committed tops the undo list.
    keep(snapshot() - m_atOpen, m_document->undoTransactionAt(int(m_document->undoStackNames().size()) - 1));
    m_atOpen.clear();
}

} // namespace VRO
