#pragma once

#include "widgets/panels/DocumentPanel.h"

#include <QList>

class QAbstractItemView;
class QComboBox;
class QListView;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace VRO {

class AppearancePopover;
class Canvas2DView;
class Department;
class DepartmentListModel;
class DepartmentRowDelegate;
class DesignLayer;
class DesignLayerListModel;
class DesignLayerRowDelegate;
class DocumentObject;
class FillEditorWidget;
class ObjectType;
class ObjectTypeRowDelegate;
class ObjectTypeTreeModel;
class Scene;
class SceneObject;
class StrokeEditorWidget;

// "Object Organization": object types, departments and design layers side
// by side; activation, visibility, locks, renames, reordering, view modes
// and deletion that asks where the objects go, each edit one undo step.
class ObjectOrganizationPanel : public DocumentPanel
{
    Q_OBJECT

public:
    explicit ObjectOrganizationPanel(QWidget *parent = nullptr);

    Scene *scene() const { return sceneRegistry; }
    Canvas2DView *canvas() const { return canvasView; }
    QRect helpHighlightRectGlobal(int kind) const override;

    QTreeView *objectTypeView() const { return typeView; }
    QListView *departmentView() const { return departmentList; }
    QListView *designLayerView() const { return layerList; }
    QComboBox *modeCombo(int category) const;
    QPushButton *addButton(int category) const;
    // Created on first use; null until then.
    AppearancePopover *strokePopover() const { return strokeBox; }
    AppearancePopover *fillPopover() const { return fillBox; }
    StrokeEditorWidget *strokeEditor() const { return strokeEdit; }
    FillEditorWidget *fillEditor() const { return fillEdit; }

    QList<SceneObject *> objectsLinkedTo(DocumentObject *item) const;
    void selectAllLinkedTo(DocumentObject *item);
    void deleteDesignLayer(DesignLayer *layer);
    void deleteDepartment(Department *department);
    void deleteObjectType(ObjectType *type);
    // The context menus' dialogs, run modally; each makes one undo step.
    void newChildObjectType(ObjectType *parentType);
    void editObjectType(ObjectType *type);
    void editDepartment(Department *department);

public slots:
    void setDocument(VRO::Document *document) override;
    void setScene(VRO::Scene *scene);
    void setCanvas(VRO::Canvas2DView *canvas);
    void activateDesignLayer(const QModelIndex &index);
    void activateObjectType(const QModelIndex &index);
    void activateDepartment(const QModelIndex &index);
    void showDesignLayerContextMenu(const QPoint &pos);
    void showObjectTypeContextMenu(const QPoint &pos);
    void showDepartmentContextMenu(const QPoint &pos);
    // A type's colour editors in a popover at a swatch's bottom-left corner.
    void openTypeStrokeEditor(VRO::ObjectType *type, const QPoint &globalPoint);
    void openTypeFillEditor(VRO::ObjectType *type, const QPoint &globalPoint);
    void applyTheme();
    void syncCategoryModeCombos();
    void repaintCategoryViews();

private:
    void buildUi();
    void createItem(int category);
    // Runs the steps as one undo step; a step that fails part-way leaves the
    // document as it was.
    template <typename Steps>
    void runDeletion(const QString &label, Steps &&steps);

    Scene *sceneRegistry = nullptr;
    Canvas2DView *canvasView = nullptr;
    DesignLayerListModel *designLayerModel = nullptr;
    ObjectTypeTreeModel *objectTypeModel = nullptr;
    DepartmentListModel *departmentModel = nullptr;
    DesignLayerRowDelegate *designLayerDelegate = nullptr;
    ObjectTypeRowDelegate *objectTypeDelegate = nullptr;
    DepartmentRowDelegate *departmentDelegate = nullptr;
    QTreeView *typeView = nullptr;
    QListView *departmentList = nullptr;
    QListView *layerList = nullptr;
    QPushButton *addButtons[3] = {};
    QComboBox *modeCombos[3] = {};
    StrokeEditorWidget *strokeEdit = nullptr;
    FillEditorWidget *fillEdit = nullptr;
    AppearancePopover *strokeBox = nullptr;
    AppearancePopover *fillBox = nullptr;
    QList<QMetaObject::Connection> documentConnections;
};

} // namespace VRO
