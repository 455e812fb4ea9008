#pragma once

#include "scene/data/document/DocumentObject.h"
#include "widgets/panels/DocumentPanel.h"

#include <QHash>
#include <QList>
#include <QColor>
#include <QPointer>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace VRO {

class Asset;
class Attribute;
struct AttributeDefinition;
class DesignLayer;
class ObjectType;
class Scene;
class SceneObject;
class TextObject;
class TextViewProvider;
struct TextSelectionFormat;
class TitleBlockInstance;
struct EditableAttribute;

// "Object Attributes": the primary (first) selected object decides the
// sections; each row edits the attribute on every selected object that has
// it by name and class, in one undo step. The organisation rows move the
// selection to another design layer, object type or department.
class ObjectAttributesPanel : public DocumentPanel
{
    Q_OBJECT
    Q_MOC_INCLUDE("render2d/providers/TextViewProvider.h")
    Q_MOC_INCLUDE("scene/data/document/Scene.h")

public:
    explicit ObjectAttributesPanel(QWidget *parent = nullptr);
    ~ObjectAttributesPanel() override;

    Scene *scene() const { return sceneRegistry; }
    QList<DocumentObject *> objects() const;
    DocumentObject *primaryObject() const { return primary.data(); }
    QList<SceneObject *> selectedSceneObjects() const;
    // The tab text the selection gives ("Object Attributes - 3 × …").
    QString tabTitle() const { return title; }
    TextViewProvider *textEditingProvider() const;

    // The rows for `row` across the selection; empty when some selected
    // object lacks the attribute by name or class.
    // With `viaSchemaHost`, each object's schema host is asked instead.
    QList<EditableAttribute> compatibleEditables(const EditableAttribute &row, bool viaSchemaHost = false) const;
    // The row `object` itself offers for `attribute`, or null; asks the
    // object for its rows once per rebuild. For immediate use only.
    const EditableAttribute *editableForAttr(DocumentObject *object, Attribute *attribute) const;
    // The object carrying the user-defined attribute definitions for the
    // primary object, or for `object`.
    DocumentObject *schemaHost() const;
    DocumentObject *schemaHostFor(DocumentObject *object) const;

    QComboBox *designLayerCombo() const { return orgCombos[0]; }
    QComboBox *objectTypeCombo() const { return orgCombos[1]; }
    QComboBox *departmentCombo() const { return orgCombos[2]; }

    // World (0) or local (1) values per transform row: location, rotation, scale.
    int transformSpace(int row) const { return row == 0 ? locationSpace : row == 1 ? rotationSpace : scaleSpace; }
    void setTransformSpace(int row, int space);

    void applyDesignLayerChange(DesignLayer *layer);
    void applyObjectTypeChange(ObjectType *type);
    void applyDepartmentChange(DocumentObject *department);

    // An opacity in percent on the text, or on the edited selection while
    // the text is edited in place; opens no step itself.
    void applyTextOpacity(TextObject *text, int percent);

    // An organisation combo opens its list on the first click and turns into
    // a text field on a second click on the field while the list is open.
    void installOrgComboBehaviour(QComboBox *combo);
    void enterOrgComboEdit(QComboBox *combo);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setDocument(VRO::Document *document) override;
    void setScene(VRO::Scene *scene);
    void setObject(VRO::DocumentObject *object);
    void setObjects(const QList<VRO::DocumentObject *> &objects);
    void setTextEditingProvider(VRO::TextViewProvider *provider);
    void onTextCursorFormatChanged(const VRO::TextSelectionFormat &format);
    void rebuild();
    void updateTabTitle();

private:
    void clearBody();
    // A header row ("vro-section-header") and a separator line of a section.
    QWidget *addSectionHeader(const QString &text);
    void addSeparator();
    void addAttributeRows(const QList<EditableAttribute> &rows, bool locked);
    // Rows and category headers of user-defined attribute definitions.
    void buildSchemaSection(const std::vector<AttributeDefinition> &definitions, bool locked);
    // The derived load rows read again once the current changes are over.
    void scheduleLoadRefresh();
    void buildTransformSection(SceneObject *primaryObject);
    QWidget *buildTransformRow(int row, SceneObject *primaryObject, bool locked);
    void editTransform(int row, int axis, double value);
    void buildDimensionsSection(SceneObject *primaryObject);
    void buildTextFormattingSection(TextObject *text);
    void loadTextControls(TextObject *text);
    void showTextColour(const QColor &colour);
    void chooseTextColour(TextObject *text);
    void editText(const QPointer<TextObject> &text, const QString &label,
                  const std::function<void(TextObject *)> &change);
    void buildTitleBlockInstanceSection(TitleBlockInstance *instance);
    void buildTitleBlockPartSection(Asset *asset);
    void buildStretchOverrideRow(SceneObject *object, Asset *part);
    // The open document's file name, from the window's file path.
    QString openFileName() const;
    void resetTransform(int row);
    void buildOrganisationRows(SceneObject *object);
    QWidget *buildOrganisationRow(int which, SceneObject *object);
    void chooseOrganisationEntry(int which, int index);
    void acceptTypedOrganisationText(int which);
    void editOrganisationEntry(int which);
    void createOrganisationEntry(int which);

    QVBoxLayout *body = nullptr;
    Scene *sceneRegistry = nullptr;
    QPointer<DocumentObject> primary;
    QList<QPointer<DocumentObject>> selection;
    QList<QMetaObject::Connection> documentConnections;
    struct LoadLabel
    {
        QPointer<DocumentObject> host;
        QString key;
        QPointer<QLabel> label;
    };
    QList<LoadLabel> loadLabels;
    bool loadRefreshPending = false;
    mutable QHash<const DocumentObject *, QHash<const Attribute *, EditableAttribute>> editableCache;
    QPointer<TextViewProvider> textProvider;
    QPushButton *textStyleButtons[4] = {};
    QFontComboBox *textFontBox = nullptr;
    QDoubleSpinBox *textSizeBox = nullptr;
    QPushButton *textSwatch = nullptr;
    QSlider *textOpacitySlider = nullptr;
    QLabel *textOpacityLabel = nullptr;
    QColor textColour = Qt::white;
    bool opacityDrag = false;
    // The document the drag's step was opened in: a rebuild or a new document
    // must still close it.
    QPointer<Document> opacityDragDocument;
    void endOpacityDrag();
    QString title;
    QComboBox *orgCombos[3] = {};
    QList<DocumentObject *> orgEntries[3];
    QPointer<QComboBox> pendingCombo;
    int locationSpace = 0;
    int rotationSpace = 0;
    int scaleSpace = 0;
};

} // namespace VRO
