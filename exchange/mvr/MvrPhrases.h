#pragma once

// The counted nouns and name lists that MVR import messages share.

#include "exchange/mvr/MvrScene.h"

#include <QString>
#include <QStringList>

namespace VRO {

// How messages name an object kind: a title for lists and the counted forms.
struct MvrKindNames
{
    const char *title;
    const char *singular;
    const char *plural;
};

// The names of an MvrObject kind; "object" for one outside the eight.
inline const MvrKindNames &mvrKindNames(int kind)
{
    static_assert(MvrObject::SceneObject == 0 && MvrObject::GroupObject == 1 && MvrObject::FocusPoint == 2
                  && MvrObject::Fixture == 3 && MvrObject::Truss == 4 && MvrObject::Support == 5
                  && MvrObject::VideoScreen == 6 && MvrObject::Projector == 7);
    static const MvrKindNames names[] = {
        {"Scene Objects", "scene object", "scene objects"}, {"Groups", "group", "groups"},
        {"Focus Points", "focus point", "focus points"},    {"Fixtures", "fixture", "fixtures"},
        {"Trusses", "truss", "trusses"},                    {"Hoists", "hoist", "hoists"},
        {"Video Screens", "video screen", "video screens"}, {"Projectors", "projector", "projectors"},
    };
    static const MvrKindNames other{"Objects", "object", "objects"};
    return kind >= 0 && kind < 8 ? names[kind] : other;
}

// "1 fixture", "0 fixtures", "3 fixtures".
inline QString mvrCountPhrase(int n, const char *singular, const char *plural)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? singular : plural));
}

// Up to three names joined by ", ", else the first three and "and N more";
// empty names do not count.
inline QString mvrExamples(QStringList names)
{
    names.removeAll(QString());
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more").arg(names.mid(0, 3).join(QStringLiteral(", "))).arg(names.size() - 3);
}

} // namespace VRO
