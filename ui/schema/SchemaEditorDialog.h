#pragma once

#include "scene/data/document/SchemaCatalog.h"
#include "widgets/theme/ThemedDialog.h"

#include <QSet>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace VRO {

// The developer's editor of the equipment object-type schema catalogue: seed
// or load a catalogue, add, rename and re-parent its types, edit their
// attribute trees (shared groups kept equal in every type), reuse definitions
// from the palette by dragging, and save or copy the catalogue again.
class SchemaEditorDialog : public ThemedDialog
{
    Q_OBJECT

public:
    explicit SchemaEditorDialog(QWidget *parent = nullptr);

    // Replaces the edited catalogue; the first type becomes current.
    void setCatalog(const SchemaCatalog &catalog);
    const SchemaCatalog &catalog() const { return m_catalog; }
    // Load and save without their file dialogs; both keep the current file
    // and the remembered one.
    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error);
    // Loads as Load does: a file refused is reported in a "Load failed" box.
    bool openFile(const QString &path);
    QString currentFile() const { return m_currentFile; }
    // The folder Load starts in and the file Save As offers.
    QString loadStartFolder() const;
    QString saveAsStart() const;
    void selectType(int row);

    SchemaTypeEntry *currentType();
    QString currentTypeName() const;

    // Nodes of the current type are addressed by index paths: the top-level
    // index, then the index among that node's children, and so on.
    AttributeDefinition *resolve(const QList<int> &path);
    QList<int> selectedPath() const;
    void selectPath(const QList<int> &path);
    // Structural edits of the current type; each keeps every group that
    // shares the edited group's key equal to it and redraws the tree.
    void insertDefinition(const AttributeDefinition &definition, const QList<int> &target, bool intoGroup);
    void addNodeRelativeToSelection(bool group, bool asChild);
    void moveNodeFromDrop(const QByteArray &payload, QTreeWidgetItem *target, int position);
    // Returns whether any other group was replaced.
    bool propagateSharedFromPath(const QList<int> &path);

    QListWidget *typeList() const { return m_types; }
    QTreeWidget *attributeTree() const { return m_tree; }
    QListWidget *groupsPalette() const { return m_groupsPalette; }
    QListWidget *attributesPalette() const { return m_attributesPalette; }

public slots:
    void onSeed();
    void onCopyJson();
    void onAddType();
    void onRemoveType();
    void onTypeFieldsEdited();
    void onAddGroup() { addNodeRelativeToSelection(true, false); }
    void onAddAttribute() { addNodeRelativeToSelection(false, false); }
    void onAddChild() { addNodeRelativeToSelection(false, true); }
    void onDeleteNode();
    void onMoveUp() { moveSelected(-1); }
    void onMoveDown() { moveSelected(1); }
    void onNodeFieldsEdited();
    void rebuildPalette();

protected:
    // Return or Enter finishes a field; it never closes the dialog.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void onLoad();
    void onSave();
    void onSaveAs();
    void onTypeSelectionChanged();
    void onTreeSelectionChanged();

private:
    void buildUi();
    QWidget *buildLeftPane();
    QWidget *buildMiddlePane();
    QWidget *buildRightPane();
    void rebuildTypeList(const QString &select);
    void applyTypeFilter();
    void populateTypeForm();
    void rebuildParentCombo();
    void rebuildTree(const QList<int> &select, bool notify = true);
    void addTreeItems(QTreeWidgetItem *parent, const std::vector<AttributeDefinition> &definitions,
                      const QList<int> &basePath, const QString &keyPrefix);
    void populateNodeForm();
    void moveSelected(int step);
    std::vector<AttributeDefinition> *parentVectorOf(const QList<int> &path, int &index);
    // Propagates from `path`, redraws the tree with `path` selected and
    // refreshes the node form.
    void finishEdit(const QList<int> &path);
    void rememberFile(const QString &path);
    QString collapsedKey(const QTreeWidgetItem *item) const;

    SchemaCatalog m_catalog;
    QString m_currentFile;
    QString m_rememberedFile;
    bool m_updating = false;
    QSet<QString> m_collapsed;

    QLineEdit *m_typeSearch = nullptr;
    QListWidget *m_types = nullptr;
    QLineEdit *m_paletteSearch = nullptr;
    QComboBox *m_paletteSort = nullptr;
    QListWidget *m_groupsPalette = nullptr;
    QListWidget *m_attributesPalette = nullptr;
    QPushButton *m_removeType = nullptr;
    QLineEdit *m_typeName = nullptr;
    QComboBox *m_parent = nullptr;
    QLineEdit *m_typeDescription = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_addChild = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QLineEdit *m_key = nullptr;
    QLineEdit *m_label = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_shape = nullptr;
    QComboBox *m_quantity = nullptr;
    QLineEdit *m_options = nullptr;
    QLineEdit *m_refCategory = nullptr;
    QLineEdit *m_default = nullptr;
    QPlainTextEdit *m_nodeDescription = nullptr;
    QCheckBox *m_editorVisible = nullptr;
    QCheckBox *m_category = nullptr;
    QLabel *m_groupNote = nullptr;
};

} // namespace VRO
