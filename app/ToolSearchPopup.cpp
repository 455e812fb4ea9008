/*
 * Builds a popup list from named actions and narrows it as the user types. The text field keeps
 * the keyboard focus, and its keys pass through an event filter that moves the list's highlight or
 * runs the highlighted action. Every list row stores its entry's index in the unfiltered list, so
 * a shown row still finds the right action after filtering.
 */
#include "app/ToolSearchPopup.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace VRO {

namespace {

QString plainName(QString name)
{
    name.remove(QLatin1Char('&'));
    return name.trimmed();
}

} // namespace

ToolSearchPopup::ToolSearchPopup(QList<Entry> entries, QWidget *parent)
    : QDialog(parent, Qt::Popup)
    , m_entries(std::move(entries))
{
    setWindowTitle(tr("Find Tool"));
    auto *layout = new QVBoxLayout(this);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(tr("Type a tool name\u2026"));
    m_filter->setClearButtonEnabled(true);
    m_filter->installEventFilter(this);
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    connect(m_filter, &QLineEdit::textChanged, this, &ToolSearchPopup::setFilter);
    connect(m_list, &QListWidget::itemActivated, this, [this] { chooseCurrent(); });
    setFilter(QString());
    m_filter->setFocus();
}

void ToolSearchPopup::setFilter(const QString &text)
{
    // An empty text gives no words, and a test over no words succeeds, so every entry with a name
    // is shown. The words may match in any order: "line dr" finds "Draw Line".
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_list->clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString name = plainName(m_entries[i].name);
        const bool match = std::all_of(words.begin(), words.end(),
                                       [&](const QString &word) { return name.contains(word, Qt::CaseInsensitive); });
        if (!match || name.isEmpty())
            continue;
        auto *item = new QListWidgetItem(name, m_list);
        item->setData(Qt::UserRole, i);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

QStringList ToolSearchPopup::shownNames() const
{
    QStringList names;
    for (int row = 0; row < m_list->count(); ++row)
        names << m_list->item(row)->text();
    return names;
}

bool ToolSearchPopup::chooseCurrent()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return false;
    const int index = item->data(Qt::UserRole).toInt();
    // Copied out before the popup closes, so the action runs after the dialog is dismissed and
    // without reading its entries again.
    const std::function<void()> activate = m_entries.value(index).activate;
    accept();
    if (activate)
        activate();
    return true;
}

bool ToolSearchPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseCurrent();
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            // Stays inside the list: with three rows, Down on row 2 gives 3, which is cut back to
            // 2. The inner maximum keeps the upper bound at 0 for an empty list.
            const int row = std::clamp(m_list->currentRow() + step, 0, std::max(0, m_list->count() - 1));
            m_list->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace VRO
