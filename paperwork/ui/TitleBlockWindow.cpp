#include "paperwork/ui/TitleBlockWindow.h"

#include "scene/data/Document.h"
#include "scene/data/PaperProperties.h"
#include "scene/data/TitleBlockLayout.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

TitleBlockWindow::TitleBlockWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("title-block-window"));
    setWindowTitle(tr("Title Block"));
    setModal(false);
    auto *column = new QVBoxLayout(this);
    layoutBox = new QComboBox(this);
    column->addWidget(layoutBox);
    auto *row = new QHBoxLayout;
    auto *edit = new QPushButton(tr("Edit Layout\u2026"), this);
    edit->setAutoDefault(false);
    // Editing needs a layout; "None" has nothing to edit.
    connect(edit, &QPushButton::clicked, this, [this] {
        if (TitleBlockLayout *layout = layoutForApply())
            emit editLayoutRequested(layout);
    });
    auto *create = new QPushButton(tr("New Layout\u2026"), this);
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, [this] { emit editLayoutRequested(nullptr); });
    auto *info = new QPushButton(tr("Project Info\u2026"), this);
    connect(info, &QPushButton::clicked, this, &TitleBlockWindow::projectInfoRequested);
    auto *apply = new QPushButton(tr("Apply to Current Sheet"), this);
    connect(apply, &QPushButton::clicked, this, &TitleBlockWindow::applyToCurrentSheetRequested);
    row->addWidget(edit);
    row->addWidget(create);
    row->addWidget(info);
    row->addWidget(apply);
    column->addLayout(row);
    status = new QLabel(this);
    column->addWidget(status);
}

void TitleBlockWindow::setContext(Document *document, PaperProperties *sheet)
{
    const bool otherDocument = boundDocument.data() != document;
    boundDocument = document;
    activeSheet = sheet;
    if (otherDocument || layouts.isEmpty())
        populate(sheet ? qobject_cast<TitleBlockLayout *>(sheet->titleBlockLayout().linkedObject()) : nullptr);
}

void TitleBlockWindow::populate(TitleBlockLayout *selected)
{
    layouts.clear();
    layoutBox->clear();
    layoutBox->addItem(tr("None"));
    layouts << nullptr;
    if (Document *doc = boundDocument.data())
        for (const auto &object : doc->objects())
            if (auto *layout = qobject_cast<TitleBlockLayout *>(object.get())) {
                layoutBox->addItem(layout->name().isEmpty() ? tr("Layout") : layout->name());
                layouts << layout;
            }
    const int index = selected ? int(layouts.indexOf(selected)) : -1;
    // Without a choice the first layout is offered: a click should apply one.
    layoutBox->setCurrentIndex(index >= 0 ? index : std::min(1, int(layouts.size()) - 1));
}

TitleBlockLayout *TitleBlockWindow::layoutForApply() const
{
    if (!boundDocument)
        return nullptr;
    const int index = layoutBox->currentIndex();
    return index >= 0 && index < layouts.size() ? layouts.at(index).data() : nullptr;
}

void TitleBlockWindow::showStatus(const QString &text)
{
    status->setText(text);
}

QString TitleBlockWindow::statusText() const
{
    return status->text();
}

} // namespace VRO
