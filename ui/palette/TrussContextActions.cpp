#include "ui/palette/TrussContextActions.h"

#include "canvas/ModalStandAside.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/RigMemberObject.h"
#include "widgets/theme/ThemeManager.h"

#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace VRO {

TrussContextActions::TrussContextActions(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *button = new QPushButton(tr("Select Connected"), this);
    button->setObjectName(QStringLiteral("select-connected"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &TrussContextActions::onClicked);
    layout->addWidget(button);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &TrussContextActions::onThemeChanged);
    onThemeChanged();
    ModalStandAside::attach(this);
}

void TrussContextActions::setDocument(Document *doc)
{
    document = doc;
}

void TrussContextActions::setObjects(const QList<DocumentObject *> &list)
{
    objects = list;
    hasConnections = false;
    for (DocumentObject *object : list)
        if (auto *member = qobject_cast<RigMemberObject *>(object))
            if (!member->isFaceFree(0) || !member->isFaceFree(1)) {
                hasConnections = true;
                break;
            }
}

void TrussContextActions::onClicked()
{
    if (!document)
        return;
    QSet<UniqueId> found;
    for (DocumentObject *object : std::as_const(objects))
        if (auto *member = qobject_cast<RigMemberObject *>(object))
            for (const UniqueId &id : connectedSpanIds(document, member->id(), true))
                if (id != member->id())
                    found.insert(id);
    if (!found.isEmpty())
        emit selectConnectedRequested();
}

void TrussContextActions::onThemeChanged()
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %3; "
                                 "border-radius: 4px; padding: 4px 12px; font-size: 11px; }"
                                 "QPushButton:hover { background: %2; }")
                      .arg(UiTheme::rgba(palette.foreground), UiTheme::rgba(palette.subtle), UiTheme::rgba(palette.highlight)));
}

void TrussContextActions::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(palette.background);
    painter.setPen(QPen(palette.border, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRoundedRect(QRectF(1.0, 1.0, width() - 2.0, height() - 2.0), 8.0, 8.0, Qt::AbsoluteSize);
}

} // namespace VRO
