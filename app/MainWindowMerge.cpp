// Merge from File: another document's differences, reviewed, then applied.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/merge/MergeEngine.h"
#include "exchange/merge/MergeReviewDialog.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>

namespace VRO {

namespace {

// The review frames and selects on the design canvas through this.
class DesignCanvasPreview : public MergePreviewCanvas
{
public:
    explicit DesignCanvasPreview(Canvas2DView *view) : view(view) {}
    void frameWorldRect(const QRectF &world, double margin) override
    {
        if (view)
            view->frameWorldRect(world, margin);
    }
    void setSelectedObjects(const QList<DocumentObject *> &objects) override
    {
        if (view)
            view->setSelectedObjects(objects);
    }

private:
    QPointer<Canvas2DView> view;
};

} // namespace

void MainWindow::onMergeFromFile()
{
    if (!activeDocument)
        return;
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    const QString path = QFileDialog::getOpenFileName(this, tr("Merge from File"), dirs.dir(LastDirKey::kOpenProject),
                                                      tr("VRO Project (*.VRO);;All Files (*)"));
    if (path.isEmpty())
        return;
    dirs.setDir(LastDirKey::kOpenProject, QFileInfo(path).absolutePath());

    auto otherDocument = std::make_unique<Document>();
    auto otherStore = std::make_unique<DocumentStore>();
    if (!otherStore->open(path) || !otherStore->load(otherDocument.get(), true, true)) {
        VRO::PlainMessageBox::critical(this, tr("Merge Failed"), otherStore->lastError());
        return;
    }
    MergeResult differences = MergeEngine::diff(activeDocument.get(), otherDocument.get());
    if (differences.isEmpty()) {
        VRO::PlainMessageBox::information(this, tr("Merge from File"), tr("The selected file has no differences to merge."));
        return;
    }
    // Assets the merged objects may place come first, and stay even when
    // the review is cancelled. An unsaved document keeps them in memory
    // until its first save writes them.
    if (documentStore) {
        DocumentAssetStore &mine = documentStore->assetStore();
        for (const AssetMetadata &meta : otherStore->assetStore().allAssets())
            if (!mine.hasAsset(meta.id))
                mine.adopt(otherStore->assetStore(), meta.id);
    }
    // Reviewed for this document only: closed or switched away meanwhile,
    // nothing is merged.
    QPointer<Document> reviewed(activeDocument.get());
    DesignCanvasPreview preview(designCanvas);
    MergeReviewDialog review(reviewed, otherDocument.get(), std::move(differences),
                             designCanvas ? &preview : nullptr, this);
    if (review.exec() != QDialog::Accepted || !reviewed || activeDocument.get() != reviewed)
        return;
    const int applied = MergeEngine::apply(reviewed, otherDocument.get(), review.result());
    statusBar()->showMessage(tr("Merged %1 change(s) from %2.").arg(applied).arg(QFileInfo(path).fileName()), 5000);
}

} // namespace VRO
