#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <array>

class QLineEdit;
class QTableWidget;

namespace VRO {

class Document;

// Edits the document's project information: seven standard fields and any
// number of named custom fields. OK writes them as one undo step.
class ProjectInfoDialog : public ThemedDialog
{
    Q_OBJECT

public:
    ProjectInfoDialog(Document *document, QWidget *parent = nullptr);

    // Runs the dialog modally over `parent`.
    static void edit(Document *document, QWidget *parent);

    void loadFromDocument();
    void applyToDocument();
    void addCustomRow(const QString &name, const QString &value);
    void removeSelectedCustomRow();

    QLineEdit *field(int index) const { return m_fields.at(std::size_t(index)); }
    QTableWidget *customTable() const { return m_table; }

private:
    Document *m_document = nullptr;
    std::array<QLineEdit *, 7> m_fields{};
    QTableWidget *m_table = nullptr;
};

} // namespace VRO
