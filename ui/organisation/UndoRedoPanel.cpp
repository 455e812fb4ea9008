/*
 * Shows the redo and undo step names of a document as a read-only list. setDocument moves the
 * signal connections from the former document to the new one, and rebuild then reads both stacks
 * afresh instead of patching rows. Commits, aborts, undos, redos and theme changes lead to the
 * same rebuild. shownRedo remembers how many redo rows are on screen, so that opening a
 * transaction rebuilds only when there are some to remove.
 */
#include "ui/organisation/UndoRedoPanel.h"

#include "scene/data/document/Document.h"
#include "widgets/theme/ThemeManager.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace VRO {

UndoRedoPanel::UndoRedoPanel(QWidget *parent)
    : DocumentPanel(tr("Undo / Redo Stack"), parent)
{
    rows = new QListWidget(bodyWidget());
    rows->setAlternatingRowColors(false);
    rows->setSelectionMode(QAbstractItemView::NoSelection);
    rows->setFocusPolicy(Qt::NoFocus);
    bodyLayout->addWidget(rows, 1);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &UndoRedoPanel::rebuild);
}

void UndoRedoPanel::setDocument(Document *doc)
{
    // Connections left in place would let the former document go on rebuilding this panel.
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    connections.clear();
    DocumentPanel::setDocument(doc);
    if (doc) {
        connections << connect(doc, &Document::transactionCommitted, this, &UndoRedoPanel::rebuild)
                    << connect(doc, &Document::transactionAborted, this, &UndoRedoPanel::rebuild)
                    << connect(doc, &Document::undone, this, &UndoRedoPanel::rebuild)
                    << connect(doc, &Document::redone, this, &UndoRedoPanel::rebuild)
                    // Opening a step clears the redo stack even when the step
                    // records nothing and no commit follows.
                    << connect(doc, &Document::transactionOpened, this, [this] {
                           if (shownRedo > 0)
                               rebuild();
                       });
    }
    rebuild();
}

void UndoRedoPanel::rebuild()
{
    rows->clear();
    // Reset before the early return, so a panel without a document counts no redo rows.
    shownRedo = 0;
    Document *doc = document();
    if (!doc)
        return;
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    const QStringList redo = doc->redoStackNames();
    shownRedo = int(redo.size());
    // Both lists are walked from their end: redo names A, B and undo names C, D give the rows B,
    // A, marker, D, C.
    for (auto it = redo.crbegin(); it != redo.crend(); ++it) {
        auto *row = new QListWidgetItem(QStringLiteral("\u2191  ") + *it, rows);
        row->setForeground(p.text);
    }
    auto *marker = new QListWidgetItem(QStringLiteral("\u2500\u2500 current \u2500\u2500"), rows);
    marker->setFlags(marker->flags() & ~Qt::ItemIsEnabled);
    marker->setTextAlignment(Qt::AlignCenter);
    const QStringList undo = doc->undoStackNames();
    for (auto it = undo.crbegin(); it != undo.crend(); ++it) {
        auto *row = new QListWidgetItem(QStringLiteral("   ") + *it, rows);
        row->setForeground(p.textSecondary);
    }
}

} // namespace VRO
