#pragma once

#include "scene/data/document/SchemaCatalog.h"
#include "widgets/theme/ThemedDialog.h"

class QKeyEvent;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;

namespace VRO {

// The developer's editor of the equipment object-type schema catalogue: open
// a catalogue file, look through its types and their attribute trees, edit a
// type's description and behaviour, and save the catalogue again.
class SchemaEditorDialog : public ThemedDialog
{
    Q_OBJECT

public:
    explicit SchemaEditorDialog(QWidget *parent = nullptr);

    // Replaces the shown catalogue; the first type becomes current.
    void setCatalog(const SchemaCatalog &catalog);
    const SchemaCatalog &catalog() const { return m_catalog; }
    bool loadFile(const QString &path, QString *error);
    bool saveFile(const QString &path, QString *error);
    // Loads as Open does: a file refused is reported in a "Load failed" box.
    bool openFile(const QString &path);
    void selectType(int index);
    int currentType() const { return m_current; }

    // Nodes of the current type are addressed by index paths: the top-level
    // index, then the index among that node's children, and so on.
    AttributeDefinition *resolve(const QList<int> &path);
    QList<int> selectedPath() const;
    void selectPath(const QList<int> &path);
    // Structural edits of the current type; each keeps every group that
    // shares the edited group's key equal to it and redraws the tree.
    void insertDefinition(const AttributeDefinition &definition, const QList<int> &target, bool intoGroup);
    void addNodeRelativeToSelection(bool group, bool asChild);
    void onDeleteNode();
    void onMoveUp();
    void onMoveDown();
    // Replaces the node's own fields (not its children) as the node form does.
    void editNodeFields(const QList<int> &path, const AttributeDefinition &fields);
    void propagateSharedFromPath(const QList<int> &path);

    QListWidget *typeList() const { return m_types; }
    QTreeWidget *attributeTree() const { return m_tree; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }
    QPlainTextEdit *behaviourEdit() const { return m_behaviour; }

protected:
    // Return or Enter finishes a field; it never closes the dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void storeEditedTexts();
    void showCurrentType();
    void rebuildTree(const QList<int> &select);
    void moveSelected(int step);
    std::vector<AttributeDefinition> *parentVectorOf(const QList<int> &path, int &index);
    // Propagates from `path`, redraws the tree and selects it.
    void finishEdit(const QList<int> &path);

    SchemaCatalog m_catalog;
    int m_current = -1;
    QListWidget *m_types = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPlainTextEdit *m_behaviour = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace VRO
