/*
 * Declares the state and entry points of a dock that edits how document objects look. The document
 * and the objects arrive through setDocument and setObjects and are kept as pointers that the
 * editing slots share. The widget pointers are public, start as null and belong to the latest
 * rebuild, so code that reads them has to test them first and must not hold on to them across
 * rebuildUi. Signal connections are stored as handles, and two HeldStep members carry edit state
 * from one call to the next.
 */
#pragma once

#include "scene/data/document/DocumentObject.h"
#include "ui/appearance/AppearanceEditors.h"
#include "widgets/panels/DocumentPanel.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace VRO {

class Document;
class DocumentAssetStore;
class DocumentObject;
class FilterSpec;
class GradientBar;
class GradientSpec;
class ObjectType;
class SceneObject2D;

// These helpers are free functions, so other widgets can use them without having a panel.
QFrame *makeSeparator(QWidget *parent, int height);
QFrame *makeSectionHeader(const QString &title, QWidget *parent, QWidget *trailing);
void setSwatchColor(QPushButton *button, const QColor &colour);
void setSwatchClassLink(QPushButton *button, bool linked, const QColor &colour);

// The "Attributes" dock: stroke, fill, filter and clip of the selected 2D
// objects, or the drawing tools' defaults when nothing is selected. The
// content is built again for each selection, context and theme, so only the
// sections that fit exist; every edit is one undo step.
class AttributesPanel : public DocumentPanel
{
    Q_OBJECT

public:
    explicit AttributesPanel(QWidget *parent = nullptr);
    ~AttributesPanel() override;

    // Returns an implicitly shared copy of raw pointers. The copy does not follow later changes to
    // m_objects, and its entries do not become null when an object is destroyed.
    QList<DocumentObject *> objects() const { return m_objects; }
    bool isPaperworkContext() const { return paperworkContext; }
    // Stores the pointer and does nothing else: ownership is not taken and no widget is refreshed,
    // so the store has to stay alive for as long as the panel uses it.
    void setAssetStore(DocumentAssetStore *store) { assetStore = store; }
    // Goes through setObjects with an empty list, so that clearing takes the same path as a
    // selection change instead of just emptying m_objects.
    void clearObjects() { setObjects({}); }

    bool hasFill() const;
    SceneObject2D *firstSceneObject2D() const;
    ObjectType *commonObjectType() const;
    // The spec is returned by value. A forward declaration is enough to declare this, but code
    // that calls it needs the complete class.
    GradientSpec currentGradientSpec() const;
    FilterSpec currentFilterSpec() const;
    bool compactCurrentObjects();

    void rebuildUi();
    void populateValues();
    void populateGradientControls(const SceneObject2D *object);
    void populateFilterControls(const SceneObject2D *object);
    void populateClipControls(const SceneObject2D *object);
    void updateTexturePreview(const SceneObject2D *object);
    void updateColourModeUi();

    // The widgets of the latest rebuild; null where a section was not built.
    QAbstractButton *strokeClassToggle = nullptr;
    QPushButton *strokeColorButton = nullptr;
    QSlider *strokeOpacitySlider = nullptr;
    QLabel *strokeOpacityLabel = nullptr;
    QWidget *strokeRecentsRow = nullptr;
    QDoubleSpinBox *strokeWidthSpin = nullptr;
    QComboBox *strokeWidthUnitCombo = nullptr;
    QComboBox *strokeStyleCombo = nullptr;
    QLabel *strokeWidthWarning = nullptr;
    QAbstractButton *fillClassToggle = nullptr;
    QPushButton *fillSolidButton = nullptr;
    QPushButton *fillGradientButton = nullptr;
    QPushButton *fillTextureButton = nullptr;
    QStackedWidget *fillStack = nullptr;
    QPushButton *fillColorButton = nullptr;
    QSlider *fillOpacitySlider = nullptr;
    QLabel *fillOpacityLabel = nullptr;
    QWidget *fillRecentsRow = nullptr;
    QLabel *texturePreview = nullptr;
    QLabel *textureNameLabel = nullptr;
    QComboBox *textureFitCombo = nullptr;
    QPushButton *textureLibraryButton = nullptr;
    QPushButton *textureImportButton = nullptr;
    QComboBox *gradientTypeCombo = nullptr;
    QComboBox *gradientSpreadCombo = nullptr;
    QPushButton *gradientStartButton = nullptr;
    QPushButton *gradientEndButton = nullptr;
    GradientBar *gradientBar = nullptr;
    QWidget *gradientAngleRow = nullptr;
    QDoubleSpinBox *gradientAngleSpin = nullptr;
    QComboBox *filterTypeCombo = nullptr;
    QStackedWidget *filterStack = nullptr;
    QDoubleSpinBox *shadowOffsetXSpin = nullptr;
    QDoubleSpinBox *shadowOffsetYSpin = nullptr;
    QDoubleSpinBox *shadowBlurSpin = nullptr;
    QDoubleSpinBox *blurRadiusSpin = nullptr;
    QPushButton *shadowColorButton = nullptr;
    QLabel *clipStatusLabel = nullptr;
    QPushButton *clipReleaseButton = nullptr;

public slots:
    // The parameter types are written with VRO:: because moc records slot signatures as text, and
    // string-based connections match on that text.
    void setDocument(VRO::Document *document) override;
    void setObjects(const QList<VRO::DocumentObject *> &objects);
    void setPaperworkContext(bool paperwork);
    void onThemeChanged();
    void refreshRecents();
    void onSelectedObjectChanged();
    void onStrokeWidthUnitChanged(int index);

    void onStrokeColorClicked();
    void applyStrokeColor(const QColor &colour);
    void onStrokeOpacityChanged(int value);
    void onStrokeWidthChanged(double value);
    void onStrokeStyleChanged(int index);
    void onStrokeClassToggled(bool checked);
    void onFillColorClicked();
    void applyFillColor(const QColor &colour);
    void onFillOpacityChanged(int value);
    void onFillClassToggled(bool checked);
    void onFillTypeSolid();
    void onFillTypeTexture();
    void onFillTypeGradient();
    void onTextureFitChanged(int index);
    void onSelectTexture();
    void onImportImageTexture();
    void applyTextureFill(const QString &assetId, int fit);
    // The import after the file dialog.
    void importImageTexture(const QString &path);
    void onClipReleaseClicked();

    void onGradientTypeChanged(int index);
    void onGradientSpreadChanged(int index);
    void onGradientAngleChanged(double degrees);
    void onGradientStartColorClicked();
    void onGradientEndColorClicked();
    void onGradientBarPressed();
    void onGradientHandlesChanged(double start, double end);
    void onGradientRadiusChanged(double radius);
    void onGradientBarReleased();
    void onFilterTypeChanged(int index);
    void onFilterShadowOffsetXChanged(double value);
    void onFilterShadowOffsetYChanged(double value);
    void onFilterShadowBlurChanged(double value);
    void onFilterShadowColorClicked();
    void onFilterBlurRadiusChanged(double value);

signals:
    void infoRequested(const QString &text);
    void assetsChanged();

private:
    QAbstractButton *makeClassToggle(QWidget *parent);
    void rebuildRecentsRow(QWidget *row, const QList<QColor> &colours, bool stroke);
    void buildStrokeSection();
    void buildFillSection();
    void buildFilterSection();
    void buildClipSection();
    void buildDefaultsSection();
    void connectTargetChanges();
    // Being const, it cannot alter m_objects and hands back a separate list; compactCurrentObjects
    // is not const and so may change the stored one.
    QList<DocumentObject *> liveObjects() const;
    void wireOpacityDrag(QSlider *slider, QLabel *label, const QString &step);
    void setFillPage(int type);
    void applyGradientSpec(const GradientSpec &spec);
    void writeGradientLive(const GradientSpec &spec);
    void applyFilterSpec(const FilterSpec &spec);
    void editGradientStopColour(bool end);
    // The template is declared here without a body, so calls to it must sit where its definition
    // is visible. Fn is deduced, which lets a lambda be passed without wrapping it in
    // std::function.
    template <class Fn>
    void edit(const QString &label, Fn &&write);

    // A QPointer turns null by itself when the document is destroyed. The raw pointers in the
    // members below do not, so they need care before they are dereferenced.
    QPointer<Document> m_document;
    DocumentAssetStore *assetStore = nullptr;
    QList<DocumentObject *> m_objects;
    QSet<DocumentObject *> trackedObjects;
    // Destroying a Connection handle does not disconnect it. The handles must be passed to
    // QObject::disconnect before this list is cleared, or the old objects keep calling the panel.
    QList<QMetaObject::Connection> objectConnections;
    // Assigning a new connection to this handle or the next leaves the previous one active unless
    // it is disconnected first.
    QMetaObject::Connection documentConnection;
    QMetaObject::Connection closingConnection;
    bool compactPending = false;
    bool paperworkContext = false;
    // Opacity and gradient edits have separate holders, so the state of one does not overwrite the
    // other. They are held by value, which needs the full HeldStep definition from an include.
    HeldStep opacityEdit;
    HeldStep gradientEdit;
};

} // namespace VRO
