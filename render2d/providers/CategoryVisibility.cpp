/*
 * Works out how visible an object is from its design layer, object type and department, and
 * explains in words when a view mode fades or hides it. Questions about an object are first passed
 * to its anchor, the outermost composite around it, so the members of a composite fade together.
 * The anchor's three factors combine the items' own visibility with the view modes held by
 * CategoryFilterSettings, and visibility set further up the parent chain can lower them. The modes
 * are loaded from QSettings on first use and written back on change.
 */
#include "render2d/providers/CategoryVisibility.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/CompositeObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace VRO {

namespace {

// Bounds the walks up the parent links, so links that form a loop cannot hang them.
constexpr int kMaxAncestors = 64;
// An upper limit, not a multiplier: an item at 0.8 drops to about 0.167, while one at 0.1 stays at
// 0.1.
constexpr double kTranslucentCap = 1.0 / 6.0;

// Indexed by category like the modes array, so the order must follow the Category values;
// otherwise a stored mode would be loaded into the wrong category.
const char *const kKeys[3] = {"CategoryFilter/designLayer", "CategoryFilter/objectType",
                              "CategoryFilter/department"};

// The bits follow the order in which kindsOf lists the classes, so the two have to change
// together.
enum : unsigned { kSceneObjectKind = 1u << 0, kCompositeKind = 1u << 1 };

// Told by C++ type, not qobject_cast: the anchor walks run once per
// ancestor of every object a pass looks at, and the cast reads each
// ancestor's cold private data.
unsigned kindsOf(const QObject *object)
{
    thread_local ClassKinds<2> kinds({&SceneObject::staticMetaObject, &CompositeObject::staticMetaObject});
    return kinds.of(object);
}

// Null at the top of the chain or when the parent is not a scene object, which is what ends the
// walks below.
SceneObject *parentSceneObject(const SceneObject *o)
{
    DocumentObject *parent = o->parentGroupLink().linkedObject();
    return kindsOf(parent) & kSceneObjectKind ? ClassKinds<2>::as<SceneObject>(parent) : nullptr;
}

bool isComposite(const SceneObject *o)
{
    return kindsOf(o) & kCompositeKind;
}

// The object a category link of o holds, when it is of the category's class.
DocumentObject *categoryItem(const SceneObject *o, int category)
{
    switch (category) {
    case CategoryFilterSettings::DesignLayers:
        return qobject_cast<DesignLayer *>(o->designLayerLink().linkedObject());
    case CategoryFilterSettings::ObjectTypes:
        return qobject_cast<ObjectType *>(o->objectTypeLink().linkedObject());
    default:
        return qobject_cast<Department *>(o->departmentLink().linkedObject());
    }
}

// Null or an object of another class counts as fully visible. Types use their effective
// visibility, the other two their plain one.
double ownVisibility(const DocumentObject *item)
{
    if (const auto *layer = qobject_cast<const DesignLayer *>(item))
        return layer->visibility();
    if (const auto *type = qobject_cast<const ObjectType *>(item))
        return type->effectiveVisibility();
    if (const auto *department = qobject_cast<const Department *>(item))
        return department->visibility();
    return 1.0;
}

DocumentObject *activeItem(const Document *document, int category)
{
    if (!document)
        return nullptr;
    switch (category) {
    case CategoryFilterSettings::DesignLayers:
        return document->activeDesignLayer();
    case CategoryFilterSettings::ObjectTypes:
        return document->activeObjectType();
    default:
        return document->activeDepartment();
    }
}

// Whether the item is outside the active one of its category while a mode
// other than "All Visible" is on.
bool outsideActive(const SceneObject *anchor, const DocumentObject *item, int category, int mode)
{
    if (!item || mode == CategoryFilterSettings::AllVisible)
        return false;
    // With no active item nothing is outside. The test is for identity, so a child type of the
    // active type counts as outside it.
    const DocumentObject *active = activeItem(anchor->document(), category);
    return active && active != item;
}

// An anchor with no item in the category yields 1.0, so even "Active Only" does not hide it. For
// an item at 0.8 outside the active one, "Active Only" gives 0 and the translucent mode gives 1/6.
double categoryFactor(const SceneObject *anchor, int category)
{
    const DocumentObject *item = categoryItem(anchor, category);
    if (!item)
        return 1.0;
    const double v = ownVisibility(item);
    const int mode = CategoryFilterSettings::instance()->mode(CategoryFilterSettings::Category(category));
    if (!outsideActive(anchor, item, category, mode))
        return v;
    return mode == CategoryFilterSettings::ActiveOnly ? 0.0 : std::min(v, kTranslucentCap);
}

QString itemName(const DocumentObject *item)
{
    if (const auto *layer = qobject_cast<const DesignLayer *>(item))
        return layer->name();
    if (const auto *type = qobject_cast<const ObjectType *>(item))
        return type->displayPath();
    if (const auto *department = qobject_cast<const Department *>(item))
        return department->name();
    return QString();
}

} // namespace

// The first call reads QSettings, which takes its location from the application's organisation and
// name, so those must be set before then.
CategoryFilterSettings *CategoryFilterSettings::instance()
{
    static CategoryFilterSettings *settings = [] {
        auto *s = new CategoryFilterSettings; // lives until the process ends
        s->load();
        return s;
    }();
    return settings;
}

void CategoryFilterSettings::setMode(Category c, Mode m)
{
    // Setting the present mode again neither writes nor signals. Otherwise the mode is stored
    // before changed() goes out, so listeners that ask for it get the new one.
    if (modes[c] == m)
        return;
    modes[c] = m;
    save();
    emit changed();
}

void CategoryFilterSettings::load()
{
    QSettings settings;
    for (int c = 0; c < 3; ++c) {
        bool ok = false;
        const int value = settings.value(QLatin1String(kKeys[c]), AllVisible).toInt(&ok);
        // A stored value that is not a number, or lies outside 0 to 2, falls back to AllVisible,
        // so modes holds valid values after loading.
        modes[c] = ok && value >= 0 && value <= 2 ? value : int(AllVisible);
    }
}

void CategoryFilterSettings::save() const
{
    QSettings settings;
    for (int c = 0; c < 3; ++c)
        settings.setValue(QLatin1String(kKeys[c]), modes[c]);
}

// Keeps climbing after the first composite, because the outermost one decides: for an object in
// composite A, itself in a plain group inside composite B, the anchor is B. Without a composite
// above it the object is its own anchor.
SceneObject *categoryVisibilityAnchor(const SceneObject *o)
{
    if (!o)
        return nullptr;
    const SceneObject *anchor = o;
    const SceneObject *current = o;
    for (int step = 0; step < kMaxAncestors; ++step) {
        const SceneObject *parent = parentSceneObject(current);
        if (!parent)
            break;
        if (isComposite(parent))
            anchor = parent;
        current = parent;
    }
    return const_cast<SceneObject *>(anchor);
}

// One slot per thread, empty at first, so threads do not see each other's memo. It is returned by
// reference so that it can be set as well as read.
ThreadMemo<CategoryOpacityMemo, double> *&CategoryOpacityMemo::slot()
{
    thread_local ThreadMemo *current = nullptr;
    return current;
}

namespace {

// Within a category the lowest value along the chain wins, so a layer shared by anchor and parent
// is not applied twice; the three categories are then multiplied. Layer 0.8 under a parent's layer
// 0.5, type 0.5 and department 1 give 0.5 * 0.5 * 1 = 0.25. View modes count for the anchor's own
// items, not for those of its ancestors.
double anchorOpacity(const SceneObject *anchor)
{
    double factors[3];
    for (int c = 0; c < 3; ++c)
        factors[c] = categoryFactor(anchor, c);
    const SceneObject *current = anchor;
    for (int step = 0; step < kMaxAncestors; ++step) {
        current = parentSceneObject(current);
        if (!current)
            break;
        for (int c = 0; c < 3; ++c) {
            if (const DocumentObject *item = categoryItem(current, c))
                factors[c] = std::min(factors[c], ownVisibility(item));
        }
    }
    return factors[0] * factors[1] * factors[2];
}

} // namespace

double composedCategoryOpacity(const SceneObject *o)
{
    const SceneObject *anchor = categoryVisibilityAnchor(o);
    if (!anchor)
        return 1.0;
    // Keyed by the anchor rather than the object, so members of one composite share an entry.
    return CategoryOpacityMemo::get(anchor, [anchor] { return anchorOpacity(anchor); });
}

namespace {

// The first category (layer, type, department) that greys the anchor out, or -1.
int greyingCategory(const SceneObject *anchor, const DocumentObject **itemOut)
{
    for (int c = 0; c < 3; ++c) {
        const DocumentObject *item = categoryItem(anchor, c);
        const int mode = CategoryFilterSettings::instance()->mode(CategoryFilterSettings::Category(c));
        // "Active Only" is left out, since it hides the object instead of greying it. The item is
        // handed out only on a match, and callers that need just the answer pass null.
        if (mode == CategoryFilterSettings::ActiveAndTranslucentOthers && outsideActive(anchor, item, c, mode)) {
            if (itemOut)
                *itemOut = item;
            return c;
        }
    }
    return -1;
}

} // namespace

bool categoryGreyedOut(const SceneObject *o)
{
    const SceneObject *anchor = categoryVisibilityAnchor(o);
    return anchor && greyingCategory(anchor, nullptr) >= 0;
}

// Looks at the object type alone; an empty string means there is nothing to warn about. Once
// outsideActive has ruled out "All Visible", the last message can only stand for the translucent
// mode.
QString categoryModeVisibilityWarning(const SceneObject *o)
{
    const SceneObject *anchor = categoryVisibilityAnchor(o);
    if (!anchor)
        return QString();
    const int mode = CategoryFilterSettings::instance()->mode(CategoryFilterSettings::ObjectTypes);
    const DocumentObject *type = categoryItem(anchor, CategoryFilterSettings::ObjectTypes);
    if (!outsideActive(anchor, type, CategoryFilterSettings::ObjectTypes, mode))
        return QString();
    const QString path = itemName(type);
    if (mode == CategoryFilterSettings::ActiveOnly)
        return QCoreApplication::translate("QObject", "New object is on object type \"%1\", which is hidden by the "
                                                      "\"Active Only\" object type view mode.")
            .arg(path);
    return QCoreApplication::translate("QObject", "New object is on object type \"%1\", which is faded out by the "
                                                  "\"Active & Translucent Others\" object type view mode.")
        .arg(path);
}

QString categoryGreyedReason(const SceneObject *o)
{
    const SceneObject *anchor = categoryVisibilityAnchor(o);
    if (!anchor)
        return QString();
    const DocumentObject *item = nullptr;
    const int c = greyingCategory(anchor, &item);
    if (c < 0)
        return QString();
    // Only marked for translation here and translated when the message is built, because the
    // static array is set up once and would otherwise keep the language of the first call.
    static const char *const kWords[3] = {QT_TRANSLATE_NOOP("QObject", "design layer"),
                                          QT_TRANSLATE_NOOP("QObject", "object type"),
                                          QT_TRANSLATE_NOOP("QObject", "department")};
    // Both values go into a single arg call, so a "%1" or "%2" inside an item's name is not taken
    // for a placeholder.
    return QCoreApplication::translate("QObject",
                                       "Not selectable: %1 \"%2\" is faded out by the \"Active & Translucent "
                                       "Others\" view mode. Right-click it and choose Force Select to make that "
                                       "organization active and select it.")
        .arg(QCoreApplication::translate("QObject", kWords[c]), itemName(item));
}

// Lists the items whose visibility feeds composedCategoryOpacity, along the same chain from the
// anchor up, with the parents of each type included. An item linked at several levels appears more
// than once. The view modes and active items also affect the result but are not in the list, so a
// caller has to follow those separately.
QList<DocumentObject *> categoryVisibilityDrivers(const SceneObject *o)
{
    QList<DocumentObject *> drivers;
    const SceneObject *current = categoryVisibilityAnchor(o);
    for (int step = 0; current && step <= kMaxAncestors; ++step) {
        if (DocumentObject *layer = current->designLayerLink().linkedObject())
            drivers.append(layer);
        ObjectType *type = qobject_cast<ObjectType *>(current->objectTypeLink().linkedObject());
        for (int up = 0; type && up <= kMaxAncestors; ++up) {
            drivers.append(type);
            type = type->parentType();
        }
        if (DocumentObject *department = current->departmentLink().linkedObject())
            drivers.append(department);
        current = parentSceneObject(current);
    }
    return drivers;
}

} // namespace VRO
