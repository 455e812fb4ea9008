#include "library/DataTagsWindow.h"

#include "scene/data/Document.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

DataTagsWindow::DataTagsWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("data-tags-window"));
    setWindowTitle(tr("Data Tags"));
    setModal(false);
    auto *column = new QVBoxLayout(this);
    auto *tagAll = new QPushButton(tr("Tag All"), this);
    connect(tagAll, &QPushButton::clicked, this, &DataTagsWindow::tagAllRequested);
    column->addWidget(tagAll);
    detachedLabel = new QLabel(this);
    column->addWidget(detachedLabel);
    auto *selectDetached = new QPushButton(tr("Select Detached"), this);
    connect(selectDetached, &QPushButton::clicked, this, &DataTagsWindow::selectDetachedRequested);
    column->addWidget(selectDetached);
    setDetachedCount(0);
}

void DataTagsWindow::setContext(Document *document)
{
    boundDocument = document;
}

void DataTagsWindow::setDetachedCount(int count)
{
    detached = std::max(0, count);
    detachedLabel->setText(tr("Detached tags: %1").arg(detached));
}

void DataTagsWindow::selectStyle(const UniqueId &style)
{
    selected = style;
}

} // namespace VRO
