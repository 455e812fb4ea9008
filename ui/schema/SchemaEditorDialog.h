#pragma once

#include "scene/data/document/SchemaCatalog.h"
#include "widgets/theme/ThemedDialog.h"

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
    void selectType(int index);
    int currentType() const { return m_current; }

    QListWidget *typeList() const { return m_types; }
    QTreeWidget *attributeTree() const { return m_tree; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }
    QPlainTextEdit *behaviourEdit() const { return m_behaviour; }

private:
    void storeEditedTexts();
    void showCurrentType();

    SchemaCatalog m_catalog;
    int m_current = -1;
    QListWidget *m_types = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QPlainTextEdit *m_behaviour = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace VRO
