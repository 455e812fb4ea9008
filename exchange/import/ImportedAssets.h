#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <vector>

namespace VRO {

class Document;
class DocumentAssetStore;
class Transaction;

// Ties the assets an import stored to the import's undo step: undoing that
// step takes them out of the document's library along with its objects, and
// redoing it brings them back. Once the step can no longer be redone (a new
// edit cleared the redo list) its assets stay out. Any other step that
// stores assets while it is open (a fixture placed from the library storing
// its part models) gives them back the same way.
class ImportedAssets : public QObject
{
    Q_OBJECT

public:
    ImportedAssets(Document *document, DocumentAssetStore *store, QObject *parent = nullptr);

    // The ids of the store's assets, to tell afterwards what an import added.
    QSet<QString> snapshot() const;
    // Called right after an import that made one undo step (the newest) and
    // stored the assets that `before` lacks.
    void importCommitted(const QSet<QString> &before);

Q_SIGNALS:
    // Assets left or came back into the store.
    void libraryChanged();

private:
    struct Step
    {
        QSet<QString> assets;
        // The step while it is done (on the undo list) or undone (its
        // inverse on the redo list).
        const Transaction *entry = nullptr;
        bool undone = false;
    };

    void onOpened();
    void onUndone();
    void onRedone();
    void onCommitted();
    // Joins `assets` to the step of `entry`, leaving out those already held.
    void keep(QSet<QString> assets, const Transaction *entry);
    bool onUndoList(const Transaction *entry) const;
    bool onRedoList(const Transaction *entry) const;

    QPointer<Document> m_document;
    DocumentAssetStore *m_store = nullptr;
    std::vector<Step> m_steps;
    // The store's assets when the open step began.
    QSet<QString> m_atOpen;
    bool m_stepOpen = false;
};

} // namespace VRO
