#pragma once

#include "ops/AlignOps.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <glm/vec3.hpp>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QGridLayout;
class QToolButton;

namespace VRO {

class Canvas2DView;
class Document;
class DocumentObject;
class SceneObject;

// A small floating window that lines up or spreads the selected objects
// along X, Y and Z. It previews by moving the objects themselves (no undo
// record); Apply puts them back and moves them as one undo step "Align &
// Distribute"; every other way out puts them back.
class AlignDistributePanel : public QWidget
{
    Q_OBJECT

public:
    struct OpButton
    {
        QString glyph;
        QString tooltip;
    };

    AlignDistributePanel(Canvas2DView *view, QWidget *parent = nullptr);
    ~AlignDistributePanel() override;

    Canvas2DView *canvasView() const { return m_view; }
    // Takes the unlocked, visible scene objects, resets every axis to "None"
    // and shows the panel; false (and closed()) when fewer than two qualify.
    bool open(Document *document, const QList<DocumentObject *> &objects);
    Ops::AlignOp axisOpFor(int axis) const;
    void setAxisOp(int axis, Ops::AlignOp op);
    QHash<SceneObject *, glm::dvec3> computeNewLocations() const;
    QList<SceneObject *> targetObjects() const { return m_targets; }
    // Puts previewed objects back where they were. Whoever saves or settles
    // the document while the panel is open calls this first, so that no
    // unapplied position is ever written.
    void clearPreview();
    bool previewShown() const { return m_previewShown; }
    QString noticeText() const;
    QCheckBox *livePreviewBox() const { return m_livePreview; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *operationButton(int axis, Ops::AlignOp op) const;
    QLabel *beforeImage(int axis) const;
    // Any change of the canvas selection cancels an open panel. The canvas
    // lives above the tools, so its owner connects selectionChanged here.
    void onSelectionChanged();

    // Reads an SVG, recolours "currentColor" and draws it into a picture of
    // the given size (null when unreadable).
    static QPixmap renderGlyph(const QString &path, const QColor &colour, int pixelSize, double devicePixelRatio);

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void onOperationToggled();
    void onLivePreviewToggled(bool on);
    void onApply();
    void onCancel();
    void onThemeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct AxisRow
    {
        QButtonGroup *group = nullptr;
        QLabel *label = nullptr;
        QLabel *before = nullptr;
        QColor colour;
        QPushButton *none = nullptr;
        std::array<QToolButton *, 5> ops{};
    };

    void buildUi();
    void buildAxisRow(int axis, QGridLayout *grid);
    QToolButton *makeOpButton(const OpButton &op);
    void styleAll();
    void updatePreview();
    void resyncAfterExternalEdit();
    void onTargetChanged();
    void onTargetDestroyed(QObject *object);
    void onTargetLeaving(DocumentObject *object);
    void dropTarget(qsizetype index);
    void finish();
    void loadPosition();
    void savePosition();

    Canvas2DView *m_view = nullptr;
    QPointer<Document> m_document;
    QList<SceneObject *> m_targets;
    QList<glm::dvec3> m_startLocations;
    QList<glm::dvec3> m_previewedLocations;
    bool m_livePreviewOn = true;
    bool m_previewShown = false;
    bool m_writingPreview = false;
    bool m_closing = false;
    bool m_resyncPending = false;
    QList<QMetaObject::Connection> m_targetConnections;
    bool m_dragging = false;
    QPoint m_dragOffset;
    std::array<AxisRow, 3> m_rows{};

    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_help = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_notice = nullptr;
    QCheckBox *m_livePreview = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace VRO
