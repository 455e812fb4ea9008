/*
 * Builds a small translucent card whose labels show three counts. The constructor lays out the
 * labels, then themes them and connects applyTheme to the theme manager's change signal. The
 * setters rewrite the number texts and resize the card to fit, while paintEvent reads the palette
 * afresh to draw the rounded background.
 */
#include "library/AssetStatsCard.h"

#include "widgets/theme/ThemeManager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace VRO {

namespace {

QString colourRule(const QColor &c)
{
    return QStringLiteral("color: rgba(%1,%2,%3,%4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

} // namespace

AssetStatsCard::AssetStatsCard(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    m_title = boldLabel(tr("Asset Stats"), this);
    grid->addWidget(m_title, 0, 0, 1, 2);
    // Values and captions are paired by position, so both arrays must keep the same order. Row 0
    // holds the title, hence row + 1 below.
    QLabel **values[] = {&m_copies, &m_objects, &m_drawCalls};
    const QString captions[] = {tr("Copies in document"), tr("Objects in asset"), tr("Rendering impact")};
    for (int row = 0; row < 3; ++row) {
        auto *caption = new QLabel(captions[row], this);
        QLabel *value = boldLabel(QStringLiteral("0"), this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, row + 1, 0);
        grid->addWidget(value, row + 1, 1);
        m_captions << caption;
        *values[row] = value;
    }
    m_captions.last()->setToolTip(tr("Draw calls"));
    m_drawCalls->setToolTip(tr("Draw calls"));
    // Sizes the card itself to its layout; the setters repeat this because a longer number needs
    // more width.
    adjustSize();
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &AssetStatsCard::applyTheme);
}

void AssetStatsCard::setCounts(int copies, int objects)
{
    m_copies->setText(QString::number(copies));
    m_objects->setText(QString::number(objects));
    adjustSize();
}

void AssetStatsCard::setDrawCalls(int count)
{
    m_drawCalls->setText(QString::number(count));
    adjustSize();
}

void AssetStatsCard::applyTheme()
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const QString main = colourRule(palette.text);
    for (QLabel *label : {m_title, m_copies, m_objects, m_drawCalls})
        label->setStyleSheet(main);
    const QString secondary = colourRule(palette.textSecondary);
    for (QLabel *label : std::as_const(m_captions))
        label->setStyleSheet(secondary);
    update();
}

void AssetStatsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor base = ThemeManager::instance().palette().base;
    // Alpha 128 of 255 lets about half of what lies beneath show through.
    base.setAlpha(128);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    // The half-pixel inset keeps the antialiased edge inside the widget: at width 200 the shape
    // spans 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 6, 6);
}

} // namespace VRO
