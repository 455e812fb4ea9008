#pragma once

// The bodies of the appearance popovers: fill, stroke and text colour of a
// set of 2D objects, or the fill or stroke colour of one object type. Each
// gesture (a drag, a pick, a toggle) is one undo step of the document.
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace VRO {

class ColorSquarePicker;
class Document;
class DocumentAssetStore;
class DocumentObject;
class GradientBar;
class GradientSpec;
class ObjectType;
class RecentColorsBar;
class SceneObject2D;
class TextObject;

// The object type every scene object of the list shares; null when they
// differ or none is a scene object.
ObjectType *commonObjectTypeOf(const QList<DocumentObject *> &objects);

// Move a gradient's handles or radius; false when they already sit there,
// so that a press on the gradient bar without a drag writes nothing.
bool moveLinearHandles(GradientSpec &spec, double start, double end);
bool moveRadius(GradientSpec &spec, double radius);

// One undo step held open from a press to its release (a slider or a
// gradient bar drag).
struct HeldStep
{
    bool open = false;
    void begin(Document *document, const QString &label);
    void end(Document *document);
};

// The texture choices of the fill editors: the picker over the document's
// images, preselected on `id` and `fit` (true with a chosen image), and the
// image file to import, asked in the remembered folder (empty: cancelled).
bool pickTexture(DocumentAssetStore *store, QWidget *parent, QString &id, int &fit);
QString askTextureImageFile(QWidget *parent);

// What the three editors share: the targets, their index for removal in
// constant time, the connections of the current targets and the coalesced
// refresh. Each editor keeps its own copy.
struct AppearanceTargets
{
    QPointer<Document> document;
    QList<DocumentObject *> targets;
    QHash<DocumentObject *, int> index;
    QList<QMetaObject::Connection> connections;
    bool refreshPending = false;

    void disconnectAll();
    bool editable() const;
};

class FillEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FillEditorWidget(QWidget *parent = nullptr);
    ~FillEditorWidget() override;

    void setTitle(const QString &title);
    void setAssetStore(DocumentAssetStore *store) { m_store = store; }
    void setTargets(Document *document, const QList<DocumentObject *> &objects);
    void setObjectTypeTarget(Document *document, ObjectType *type);
    QList<DocumentObject *> targets() const { return m_t.targets; }
    SceneObject2D *first() const;
    void populate();

    // The controls, for the owner's tests.
    ColorSquarePicker *solidPicker() const { return m_solidPicker; }
    ColorSquarePicker *stopPicker() const { return m_stopPicker; }
    GradientBar *gradientBar() const { return m_gradBar; }
    QSlider *opacitySlider() const { return m_opacity; }
    QComboBox *fitCombo() const { return m_fit; }
    QComboBox *shapeCombo() const { return m_shape; }
    QComboBox *spreadCombo() const { return m_spread; }
    QDoubleSpinBox *angleSpin() const { return m_angle; }
    QPushButton *classToggle() const { return m_classToggle; }
    QPushButton *typeButton(int type) const;
    QLabel *warningLabel() const { return m_warning; }
    QLabel *texturePreview() const { return m_preview; }
    QStackedWidget *pages() const { return m_pages; }
    RecentColorsBar *recentBar() const { return m_recent; }

    void commitFillColor(const QColor &color);
    void applyTextureFill(const QString &assetId, int fit);
    // Imports the image file and fills the targets with it (the import
    // button asks for the path first).
    void importTextureFrom(const QString &path);

signals:
    void infoRequested(const QString &message);
    void errorRequested(const QString &message);
    void assetsChanged();

public slots:
    void onTypeSolid();
    void onTypeGradient();
    void onTypeTexture();
    void onOpacityPressed();
    void onOpacityChanged(int value);
    void onOpacityReleased();
    void onGradTypeChanged(int index);
    void onGradAngleChanged(double degrees);
    void onGradSpreadChanged(int index);
    void onGradBarPressed();
    void onGradHandlesChanged(double start, double end);
    void onGradRadiusChanged(double radius);
    void onGradBarReleased();
    void onSelectTexture();
    void onImportTexture();
    void onTextureFitChanged(int index);
    void onClassToggled(bool on);
    void onTargetChanged();

private:
    void buildUi();
    void sizePages();
    void populateGradientControls();
    void selectGradStop(int which);
    void setType(int type, bool commit);
    void applyFillColor(const QColor &color);
    void writeGradStopColor(int which, const QColor &color);
    void writeGradient(const GradientSpec &spec);
    bool solidClassControlled() const;
    bool canEditColour() const;

    AppearanceTargets m_t;
    QPointer<ObjectType> m_type;
    DocumentAssetStore *m_store = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_classToggle = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_typeRow = nullptr;
    QPushButton *m_solidButton = nullptr;
    QPushButton *m_gradientButton = nullptr;
    QPushButton *m_textureButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    ColorSquarePicker *m_solidPicker = nullptr;
    RecentColorsBar *m_recent = nullptr;
    QLabel *m_preview = nullptr;
    QComboBox *m_fit = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_opacityLabel = nullptr;
    QPushButton *m_startSwatch = nullptr;
    QPushButton *m_endSwatch = nullptr;
    ColorSquarePicker *m_stopPicker = nullptr;
    GradientBar *m_gradBar = nullptr;
    QComboBox *m_shape = nullptr;
    QWidget *m_angleRow = nullptr;
    QDoubleSpinBox *m_angle = nullptr;
    QComboBox *m_spread = nullptr;
    bool m_solidEditing = false;
    bool m_stopEditing = false;
    HeldStep m_opacityDrag;
    HeldStep m_barDrag;
    bool m_endStopSelected = false;
    bool m_classControlled = false;
    bool m_textOnly = false;
};

class StrokeEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StrokeEditorWidget(QWidget *parent = nullptr);
    ~StrokeEditorWidget() override;

    void setTitle(const QString &title);
    void setTargets(Document *document, const QList<DocumentObject *> &objects);
    void setObjectTypeTarget(Document *document, ObjectType *type);
    QList<DocumentObject *> targets() const { return m_t.targets; }
    SceneObject2D *first() const;
    void populate();

    ColorSquarePicker *picker() const { return m_picker; }
    QDoubleSpinBox *widthSpin() const { return m_width; }
    QComboBox *styleCombo() const { return m_style; }
    QPushButton *classToggle() const { return m_classToggle; }
    QLabel *warningLabel() const { return m_warning; }
    QWidget *widthRow() const { return m_widthRow; }
    QWidget *styleRow() const { return m_styleRow; }

    void applyStrokeColor(const QColor &color);
    void commitStrokeColor(const QColor &color);

signals:
    void infoRequested(const QString &message);

public slots:
    void onWidthChanged(double width);
    void onStyleChanged(int index);
    void onClassToggled(bool on);
    void onTargetChanged();

private:
    void buildUi();
    bool classControlled() const;
    QString colourLabel() const;

    AppearanceTargets m_t;
    QPointer<ObjectType> m_type;
    QLabel *m_title = nullptr;
    QPushButton *m_classToggle = nullptr;
    QLabel *m_warning = nullptr;
    ColorSquarePicker *m_picker = nullptr;
    RecentColorsBar *m_recent = nullptr;
    QWidget *m_widthRow = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QWidget *m_styleRow = nullptr;
    QComboBox *m_style = nullptr;
    bool m_editing = false;
};

class TextEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TextEditorWidget(QWidget *parent = nullptr);
    ~TextEditorWidget() override;

    void setTitle(const QString &title);
    void setTargets(Document *document, const QList<DocumentObject *> &objects);
    QList<DocumentObject *> targets() const { return m_t.targets; }
    TextObject *firstText() const;
    void populate();

    ColorSquarePicker *picker() const { return m_picker; }

    void applyTextColor(const QColor &color);
    void commitTextColor(const QColor &color);

signals:
    void infoRequested(const QString &message);

public slots:
    void onTargetChanged();

private:
    void buildUi();

    AppearanceTargets m_t;
    QLabel *m_title = nullptr;
    ColorSquarePicker *m_picker = nullptr;
    RecentColorsBar *m_recent = nullptr;
    bool m_editing = false;
};

} // namespace VRO
