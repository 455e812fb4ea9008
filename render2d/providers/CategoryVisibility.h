#pragma once

#include "scene/data/document/ThreadMemo.h"

#include <QList>
#include <QObject>
#include <QString>

namespace VRO {

class DocumentObject;
class SceneObject;

// The per-user view modes of the three organisation categories: how objects
// outside the active design layer, object type or department are shown.
class CategoryFilterSettings : public QObject
{
    Q_OBJECT

public:
    enum Category : int { DesignLayers = 0, ObjectTypes = 1, Departments = 2 };
    enum Mode : int { ActiveOnly = 0, ActiveAndTranslucentOthers = 1, AllVisible = 2 };

    static CategoryFilterSettings *instance();

    int mode(Category c) const { return modes[c]; }
    void setMode(Category c, Mode m);
    void load();
    void save() const;

Q_SIGNALS:
    void changed();

private:
    CategoryFilterSettings() = default;

    int modes[3] = {AllVisible, AllVisible, AllVisible};
};

// While one lives on a thread, each anchor's composed opacity is kept as
// first worked out there: a walk over every object of a drawing works it
// out once for a composite, not again for each of its parts. Nothing may
// change the objects, their categories, the active items or the modes
// while it lives.
class CategoryOpacityMemo : public ThreadMemo<CategoryOpacityMemo, double>
{
public:
    using ThreadMemo::ThreadMemo;

    static ThreadMemo *&slot();
};

// The object whose categories decide for o: the outermost composite that
// encloses it, or o itself.
SceneObject *categoryVisibilityAnchor(const SceneObject *o);
double composedCategoryOpacity(const SceneObject *o);
bool categoryGreyedOut(const SceneObject *o);
QString categoryModeVisibilityWarning(const SceneObject *o);
QString categoryGreyedReason(const SceneObject *o);
// Organisation objects whose changes can change o's opacity; duplicates kept.
QList<DocumentObject *> categoryVisibilityDrivers(const SceneObject *o);

} // namespace VRO
