/*
 * Shows one toggle button for each known content type in a listing and decides, item by item,
 * whether the current toggles let it through. rebuild() creates the buttons and files them by type
 * id in a hash, which the filtering, theming and saving code then walks. A user's click restyles
 * its button, writes the settings and emits changed(); code that sets buttons itself blocks their
 * signals and takes care of those steps where they are wanted. What gets stored is the list of
 * unchecked ids, so a type with no stored state starts out shown.
 */
#include "library/LibraryTypeFilter.h"

#include "library/LibraryContentRegistry.h"
#include "library/LibraryItem.h"
#include "scene/data/organisation/ObjectTypeCatalog.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QLabel>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

// The order here is the order of the pills at the top of the column. Being in this list also makes
// addPill() put a plural "s" on the label.
const QStringList &genericKinds()
{
    static const QStringList kinds = {
        QStringLiteral("2d-object"),        QStringLiteral("3d-object"),   QStringLiteral("2d3d-object"),
        QStringLiteral("texture"),          QStringLiteral("gdtf"),        QStringLiteral("title-block-part"),
        QStringLiteral("title-block"),      QStringLiteral("data-tag-style"),
    };
    return kinds;
}

// Without a key nothing counts as hidden, so new pills start checked.
QStringList readHidden(const QString &key)
{
    if (key.isEmpty())
        return {};
    return QSettings().value(key).toStringList();
}

// Turns an sRGB component of 0 to 255 into linear light of 0 to 1, as a luminance sum needs: 128
// gives about 0.216, not 0.5.
double linear(int component)
{
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// baseShare is the part kept from base, from 0 to 1, and the tint fills the rest. With 0.70, a
// base channel of 1.0 and a tint channel of 0.0 give 0.70. The result is opaque whatever alpha the
// inputs had.
QColor mix(const QColor &base, double baseShare, const QColor &tint)
{
    const double t = 1.0 - baseShare;
    return QColor::fromRgbF(float(baseShare * base.redF() + t * tint.redF()),
                            float(baseShare * base.greenF() + t * tint.greenF()),
                            float(baseShare * base.blueF() + t * tint.blueF()), 1.0f);
}

// Keeps the toggled handler of makePill() from running, so the caller has to restyle the button
// itself. The earlier blocking state is put back rather than assumed to be off.
void setCheckedQuietly(QToolButton *button, bool checked)
{
    const bool wasBlocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(wasBlocked);
}

} // namespace

LibraryTypeFilter::LibraryTypeFilter(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 2, 6, 2);
    outer->setSpacing(4);
    auto *header = new QLabel(tr("Filters"), this);
    header->setObjectName(QStringLiteral("vro-section-header"));
    outer->addWidget(header);
    // The pills get a layout of their own so that rebuild() can empty it without touching the
    // header or the stretch below.
    pillLayout = new QVBoxLayout;
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->setSpacing(4);
    outer->addLayout(pillLayout, 0);
    outer->addStretch(1);
}

void LibraryTypeFilter::rebuild(const QStringList &present)
{
    // The states on screen are read before the pills go. They win over the settings in addPill(),
    // which keeps the user's choices even when there is no settings key.
    QHash<QString, bool> remembered;
    for (auto it = pills.cbegin(); it != pills.cend(); ++it)
        if (it.value())
            remembered.insert(it.key(), it.value()->isChecked());
    // Emptied before the buttons are scheduled for deletion, so the hash is not left pointing at
    // dead widgets.
    pills.clear();
    while (QLayoutItem *item = pillLayout->takeAt(0)) {
        // A pill may be the sender that led here, so it goes later; hidden
        // now, or a box opened before the next turn shows it floating over
        // the new column.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller; deleting it does not delete the widget it
        // held.
        delete item;
    }
    const QStringList hidden = readHidden(settingsKey);
    for (const QString &kind : genericKinds())
        if (present.contains(kind))
            addPill(kind, hidden, remembered);
    const auto &catalog = objectTypeCatalog();
    // A category heading is made only when its first present type turns up, so a category with
    // none gets no heading. A present type that is neither generic nor in the catalog gets no
    // pill, and passes() lets its items through.
    for (const QString &category : objectTypeCategories()) {
        bool labelled = false;
        for (const ObjectTypeCatalogEntry &entry : catalog) {
            if (entry.category != category || !present.contains(entry.name))
                continue;
            if (!labelled) {
                auto *label = new QLabel(category, this);
                label->setObjectName(QStringLiteral("vro-small-label"));
                pillLayout->addWidget(label);
                labelled = true;
            }
            addPill(entry.name, hidden, remembered);
        }
    }
}

void LibraryTypeFilter::addPill(const QString &typeId, const QStringList &hidden, const QHash<QString, bool> &remembered)
{
    const ContentTypeDescriptor *descriptor = LibraryContentRegistry::instance().descriptor(typeId);
    QString label = descriptor ? descriptor->label : typeId;
    if (genericKinds().contains(typeId))
        label += QLatin1Char('s');
    const QString tooltip = tr("Show %1 (click to hide)").arg(label.toLower());
    QToolButton *button = makePill(typeId, label, tooltip);
    const auto known = remembered.constFind(typeId);
    // Order of precedence: the state before the rebuild, then the saved hidden list, then checked.
    setCheckedQuietly(button, known != remembered.cend() ? known.value() : !hidden.contains(typeId));
    stylePill(typeId, button);
    pills.insert(typeId, button);
    pillLayout->addWidget(button);
}

// Returns an unchecked, unstyled button that is not yet in the hash or the layout; addPill() does
// the rest. Only buttons in the hash count for filtering and saving.
QToolButton *LibraryTypeFilter::makePill(const QString &typeId, const QString &label, const QString &tooltip)
{
    auto *button = new QToolButton(this);
    button->setText(label);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(button, &QToolButton::toggled, this, [this, typeId, button] {
        stylePill(typeId, button);
        saveState();
        emit changed();
    });
    return button;
}

// With texture checked and gdtf unchecked, a texture passes, a gdtf item fails, and an item whose
// type has no pill passes.
bool LibraryTypeFilter::passes(const LibraryItem &item) const
{
    if (pills.isEmpty())
        return true;
    bool anyChecked = false;
    for (auto it = pills.cbegin(); it != pills.cend(); ++it) {
        if (!it.value() || !it.value()->isChecked())
            continue;
        anyChecked = true;
        if (it.key() == item.contentType)
            return true;
    }
    // Nothing checked means no filter, not an empty listing.
    if (!anyChecked)
        return true;
    return !pills.contains(item.contentType);
}

// Toggles are set quietly so that the whole change costs one save and one signal instead of one
// for each pill that flips. An id without a pill unchecks them all, which passes() treats as
// showing everything.
void LibraryTypeFilter::showOnly(const QString &typeId)
{
    for (auto it = pills.cbegin(); it != pills.cend(); ++it) {
        if (!it.value())
            continue;
        setCheckedQuietly(it.value(), it.key() == typeId);
        stylePill(it.key(), it.value());
    }
    saveState();
    emit changed();
}

// The style sheets contain colours worked out from the palette, so they have to be built again
// when it changes.
void LibraryTypeFilter::applyTheme()
{
    for (auto it = pills.cbegin(); it != pills.cend(); ++it)
        stylePill(it.key(), it.value());
}

void LibraryTypeFilter::saveState() const
{
    if (settingsKey.isEmpty())
        return;
    QSettings settings;
    // Starts from the stored list so that types missing from this listing keep their state. Stored
    // gdtf and texture, with pills for a checked texture and an unchecked title-block, become gdtf
    // and title-block.
    QStringList hidden = settings.value(settingsKey).toStringList();
    for (auto it = pills.cbegin(); it != pills.cend(); ++it) {
        if (!it.value())
            continue;
        // Removing first keeps a type that stays hidden from being listed twice.
        hidden.removeAll(it.key());
        if (!it.value()->isChecked())
            hidden.append(it.key());
    }
    settings.setValue(settingsKey, hidden);
}

void LibraryTypeFilter::stylePill(const QString &typeId, QToolButton *button)
{
    if (!button)
        return;
    QColor c = LibraryContentRegistry::instance().defaultColour(typeId);
    if (!c.isValid())
        c = QColor(120, 120, 120);
    // Relative luminance picks white text on dark fills and near-black on light ones. The fallback
    // grey of 120 comes to about 0.188, just over the limit, and gets dark text.
    const double luminance = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    const QString checkedText = luminance < 0.18 ? QStringLiteral("#ffffff") : QStringLiteral("#1a1a1a");
    const QColor b = ThemeManager::instance().palette().background;
    // The checked:hover rule is needed because the plain hover rule follows the checked one and
    // would otherwise give a checked pill the pale hover fill.
    const QString sheet =
        QStringLiteral("QToolButton {  border: 1px solid %1;  border-radius: 9px;  padding: 2px 10px;  color: %2;  "
                       "background: %3;  font-weight: bold;}QToolButton:checked {  background: %4;  color: %5;  "
                       "border-color: %6;}QToolButton:hover {  background: %7;}QToolButton:checked:hover {  "
                       "background: %8;}")
            .arg(UiTheme::rgba(mix(b, 0.70, c)), UiTheme::rgba(mix(b, 0.45, c)), UiTheme::rgba(mix(b, 0.95, c)),
                 UiTheme::rgba(c), checkedText, UiTheme::rgba(c), UiTheme::rgba(mix(b, 0.88, c)),
                 UiTheme::rgba(c.darker(115)));
    button->setStyleSheet(sheet);
}

} // namespace VRO
