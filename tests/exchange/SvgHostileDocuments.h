#pragma once

// Hostile SVG documents the parser and the import source suites share.

#include <QByteArray>

namespace VRO::test {

// Ten levels of ten entities each: 10^11 characters if anyone expanded them.
inline QByteArray entityExpansionBomb(const QByteArray &shapes = QByteArray())
{
    QByteArray bomb = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
    for (char level = 'b'; level <= 'k'; ++level) {
        QByteArray ten;
        for (int i = 0; i < 10; ++i)
            ten += QByteArray("&") + char(level - 1) + ";";
        bomb += QByteArray("<!ENTITY ") + level + " '" + ten + "'>";
    }
    return bomb + "]><svg><text>&k;</text>" + shapes + "</svg>";
}

// One square inside depth nested groups.
inline QByteArray nestedGroups(int depth)
{
    QByteArray deep = "<svg xmlns='http://www.w3.org/2000/svg'>";
    for (int i = 0; i < depth; ++i)
        deep += "<g>";
    deep += "<rect width='1' height='1'/>";
    for (int i = 0; i < depth; ++i)
        deep += "</g>";
    return deep + "</svg>";
}

} // namespace VRO::test
