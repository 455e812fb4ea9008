/*
 * Builds UUID-to-row lookup tables over a scene's lists and counts or names its objects by kind. A
 * row stays right only while its list is unchanged, so take a new index after any edit.
 */
#include "exchange/mvr/MvrScene.h"

namespace VRO {

namespace {

template <typename Item>
QHash<QString, int> indexOf(const QList<Item> &list)
{
    QHash<QString, int> index;
    index.reserve(list.size());
    for (int i = 0; i < list.size(); ++i)
        index.insert(list[i].uuid, i);
    return index;
}

} // namespace

void MvrScene::countKinds(const std::vector<MvrObject> &objects, std::array<int, 8> &counts)
{
    forEachObject(objects, [&counts](const MvrObject &o) {
        const int k = int(o.kind);
        // The enum has a plain int base and can hold other values, so the range is checked before
        // it indexes the array.
        if (k >= 0 && k < 8)
            ++counts[std::size_t(k)];
    });
}

QHash<QString, int> MvrScene::classIndex() const
{
    return indexOf(classes);
}

QHash<QString, int> MvrScene::positionIndex() const
{
    return indexOf(positions);
}

QHash<QString, int> MvrScene::symdefIndex() const
{
    return indexOf(symdefs);
}

QString mvrKindElementName(MvrObject::Kind kind)
{
    // The order must follow the values of MvrObject::Kind.
    static const char *const names[] = {"SceneObject", "GroupObject", "FocusPoint", "Fixture",
                                        "Truss",       "Support",     "VideoScreen", "Projector"};
    const int k = int(kind);
    return QString::fromLatin1(k >= 0 && k < 8 ? names[k] : names[0]);
}

} // namespace VRO
