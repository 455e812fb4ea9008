#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;

namespace VRO {

// "Find Tool": a filter field over the names of the available tools; Enter
// or a double click activates the highlighted one and closes the popup.
class ToolSearchPopup : public QDialog
{
    Q_OBJECT

public:
    struct Entry
    {
        QString name;
        std::function<void()> activate;
    };

    ToolSearchPopup(QList<Entry> entries, QWidget *parent = nullptr);

    // Shows the entries whose name holds every word of `text`, ignoring case
    // and mnemonic marks; the first becomes current.
    void setFilter(const QString &text);
    QStringList shownNames() const;
    // Activates the current entry; false when none is shown.
    bool chooseCurrent();

    QLineEdit *filterField() const { return m_filter; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Entry> m_entries;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace VRO
