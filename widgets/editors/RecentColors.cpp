/*
 * Keeps two short colour lists in an INI file and shows one of them as a row of buttons. add()
 * changes a list, saves both and emits changed(), on which every RecentColorsBar rebuilds its row
 * from the shared store. A click on a swatch only emits colorPicked(); the lists stay as they are
 * until add() is called.
 */
#include "widgets/editors/RecentColors.h"

#include "widgets/theme/ThemeManager.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>

namespace VRO {

namespace {

const QString k_group = QStringLiteral("RecentColours");
const QString k_key = QStringLiteral("color");

// Far beyond any list this store writes; a damaged size must not make the
// loader walk millions of entries.
constexpr int k_maxLoadedEntries = 1000;

QList<QColor> readArray(QSettings &settings, const QString &name)
{
    QList<QColor> list;
    const int size = std::min(settings.beginReadArray(name), k_maxLoadedEntries);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        // A missing or malformed entry becomes an invalid QColor that keeps its place in the list,
        // so add() tests isValid() before comparing.
        list.append(QColor::fromString(settings.value(k_key).toString()));
    }
    settings.endArray();
    return list;
}

void writeArray(QSettings &settings, const QString &name, const QList<QColor> &list)
{
    // Giving the size up front records it even for an empty list, and entries left over from a
    // longer one lie beyond it, unread.
    settings.beginWriteArray(name, int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(k_key, list.at(i).name(QColor::HexArgb));
    }
    settings.endArray();
}

} // namespace

RecentColors::RecentColors()
{
    load();
}

RecentColors &RecentColors::instance()
{
    static RecentColors store;
    return store;
}

QString RecentColors::configFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // QStandardPaths names the folder without creating it.
    QDir().mkpath(dir);
    return dir + QStringLiteral("/config.ini");
}

QList<QColor> RecentColors::colors(int slot) const
{
    return slot == Stroke ? m_stroke : m_fill;
}

void RecentColors::add(Slot slot, const QColor &color)
{
    if (!color.isValid())
        return;
    QList<QColor> &list = slot == Stroke ? m_stroke : m_fill;
    // Alpha is masked out of the comparison, so a half-transparent red replaces an opaque red
    // instead of standing beside it. The new entry keeps its own alpha.
    const QRgb rgb = color.rgb() & 0xffffff;
    list.removeIf([rgb](const QColor &entry) { return entry.isValid() && (entry.rgb() & 0xffffff) == rgb; });
    list.prepend(color);
    if (list.size() > k_maxColours)
        list.resize(k_maxColours);
    save();
    emit changed();
}

void RecentColors::load()
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(k_group);
    m_stroke = readArray(settings, QStringLiteral("Stroke"));
    m_fill = readArray(settings, QStringLiteral("Fill"));
    settings.endGroup();
}

void RecentColors::save() const
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(k_group);
    writeArray(settings, QStringLiteral("Stroke"), m_stroke);
    writeArray(settings, QStringLiteral("Fill"), m_fill);
    settings.endGroup();
}

RecentColorsBar::RecentColorsBar(RecentColors::Slot slot, QWidget *parent)
    : QWidget(parent)
    , m_slot(slot)
{
    setFocusPolicy(Qt::NoFocus);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    connect(&RecentColors::instance(), &RecentColors::changed, this, &RecentColorsBar::rebuild);
    rebuild();
}

void RecentColorsBar::rebuild()
{
    // takeAt() hands over the layout item but not its widget, so both need deleting. deleteLater()
    // matters when a colorPicked() handler calls add(): this then runs inside the clicked swatch's
    // own signal.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<QColor> colours = RecentColors::instance().colors(m_slot);
    if (colours.isEmpty()) {
        hide();
        return;
    }
    show();
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 4;
    const QString border = UiTheme::rgba(ThemeManager::instance().palette().border);
    for (const QColor &colour : colours) {
        auto *swatch = new QPushButton(this);
        swatch->setFlat(true);
        swatch->setFixedSize(side, side);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setCursor(Qt::PointingHandCursor);
        const QString name = colour.name(QColor::HexRgb);
        swatch->setToolTip(name);
        swatch->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 2px;").arg(name, border));
        // The colour is captured by value with its alpha, which the tooltip and background leave
        // out.
        connect(swatch, &QPushButton::clicked, this, [this, colour] { emit colorPicked(colour); });
        m_layout->addWidget(swatch);
    }
    m_layout->addStretch();
}

} // namespace VRO
