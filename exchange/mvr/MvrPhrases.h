#pragma once

// The counted nouns and name lists that MVR import and export messages share.

#include "exchange/mvr/MvrScene.h"

#include <QLocale>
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

// A count in export texts: English thousands grouping whatever the user's
// locale, so a message reads the same on every machine (1234567 gives
// 1,234,567).
inline QString mvrCountText(long long n)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n);
}

// How a list of examples ends when it names only the first three.
enum class MvrExampleForm {
    // The import report: "A, B, C and 2 more"; empty names do not count.
    Report,
    // Export sentences: "A, B, C, and 2 more", the rest counted by mvrCountText.
    Sentence,
};

// Up to three names joined by ", ", then the number of the rest in `form`;
// an empty list gives an empty text.
inline QString mvrExamples(QStringList names, MvrExampleForm form)
{
    if (form == MvrExampleForm::Report)
        names.removeAll(QString());
    const QString shown = names.mid(0, 3).join(QStringLiteral(", "));
    const qsizetype rest = names.size() - 3;
    if (rest <= 0)
        return shown;
    if (form == MvrExampleForm::Report)
        // One call: a "%1" inside a file name is not a placeholder.
        return QStringLiteral("%1 and %2 more").arg(shown, QString::number(rest));
    return shown + QStringLiteral(", and %1 more").arg(mvrCountText(rest));
}

} // namespace VRO
