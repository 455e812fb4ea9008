#pragma once

#include "exchange/merge/MergeEngine.h"
#include "widgets/theme/ThemedDialog.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QRectF>
#include <QVariant>

#include <functional>

class QButtonGroup;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace VRO {

// Where the review shows its preview: the window hands in its design canvas
// through this, as the canvas lives above this library.
class MergePreviewCanvas
{
public:
    virtual ~MergePreviewCanvas();
    virtual void frameWorldRect(const QRectF &world, double margin) = 0;
    virtual void setSelectedObjects(const QList<DocumentObject *> &objects) = 0;
};

// Reviews a merge: every conflicting attribute is decided Keep Current or
// Use Merged, and the outcome is previewed on the open document as one undo
// step that the dialog takes back itself before it closes.
class MergeReviewDialog : public ThemedDialog
{
    Q_OBJECT
public:
    enum PreviewMode { Current = 0, Choices = 1, Merged = 2 };

    MergeReviewDialog(Document *current, Document *incoming, MergeResult result, MergePreviewCanvas *canvas,
                      QWidget *parent = nullptr);
    ~MergeReviewDialog() override;

    const MergeResult &result() const { return merge; }
    void setObjectDecision(int index, bool takeIncoming);
    void setAttributeDecision(int index, const QList<int> &deltas, bool takeIncoming);
    void setPreviewMode(PreviewMode mode);
    PreviewMode previewMode() const { return mode; }
    bool isPreviewApplied() const { return previewApplied; }
    void showDetailFor(int index);

public slots:
    void onAutoResolveByTime();

protected:
    void showEvent(QShowEvent *event) override;

public:
    void accept() override;
    void reject() override;

private:
    void populate();
    void onConflictRowSelected(QListWidget *list);
    void selectDiff(int index);
    void onDecisionChanged();
    void refreshChoicesPreview();
    void applyPreview();
    void revertPreview();
    void clearDetail();
    void frameDiff(int index);
    void frameAllTouched();
    void updateMergeAppearance();
    void pulseUndecided();
    void pulseTick();
    static bool diffAllDecided(const ObjectDiff &record);
    bool everythingDecided() const;
    void selectOnCanvas(const QList<DocumentObject *> &objects);

    QWidget *makeDecisionSwitch(bool decided, bool takeIncoming, const std::function<void(bool)> &onPick) const;
    QLabel *makeStrokePreview(const QMap<QString, QVariant> &attributes) const;
    QLabel *makeFillPreview(const QMap<QString, QVariant> &attributes) const;

    // Reads as none once the window closes the document under review.
    QPointer<Document> current;
    Document *incoming = nullptr;
    MergeResult merge;
    MergePreviewCanvas *canvas = nullptr;
    QLabel *summary = nullptr;
    QFrame *decidedBox = nullptr;
    QFrame *undecidedBox = nullptr;
    QLabel *decidedHeading = nullptr;
    QLabel *undecidedHeading = nullptr;
    QListWidget *decidedList = nullptr;
    QListWidget *undecidedList = nullptr;
    QListWidget *addedKeptList = nullptr;
    QStackedWidget *detailStack = nullptr;
    QWidget *detailPage = nullptr;
    QButtonGroup *previewGroup = nullptr;
    QPushButton *mergeButton = nullptr;
    QTimer *pulseTimer = nullptr;
    int pulseTicks = 0;
    int currentIndex = -1;
    PreviewMode mode = Choices;
    bool previewApplied = false;
    bool positioned = false;
    // The depth the document had before a preview raised it by one.
    int savedUndoDepth = -1;
    QHash<UniqueId, QMap<QString, QVariant>> currentSnapshots;
    QHash<UniqueId, QMap<QString, QVariant>> incomingSnapshots;
    QHash<UniqueId, QRectF> currentBounds;
    QHash<UniqueId, QRectF> incomingBounds;
};

} // namespace VRO
