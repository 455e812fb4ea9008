#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace VRO::convertedmodel {

// A converted model is shown by loading its component as QML, and QML runs
// whatever script it holds. Conversions come back from the user library,
// from downloaded catalogue bundles and from the converter, so each passes
// here first: only the form the model converter writes is let through.
//
// That form: imports of QtQuick, QtQuick3D and QtQuick.Timeline; one tree of
// the scene, material, texture, light, camera and keyframe elements; each
// member an `id`, a property (or `group.property`) bound to a number, a
// string, true/false, a `Qt.vector3d`-like call of numbers, an enum, an id
// (with member or index steps), a list of those or an element. No script,
// handler, declaration, other call or operator. Strings are colours, plain
// words or paths into the conversion's own meshes, maps or animations.
// Pure, linear in the size, nesting bounded; safe on any thread.
inline constexpr qsizetype kMaxComponentBytes = qsizetype(64) << 20;
inline constexpr int kMaxNesting = 256;
inline constexpr int kMaxFiles = 100000;

// Why the text is not such a component, or empty. ownType is the type its
// file name would declare in its folder; using it would load the file again.
QString componentProblem(const QByteArray &qml, const QString &ownType = QString());

// Why files to be placed in a conversion folder (paths relative to it) may
// not be: a name the converter does not write (a second component, a qmldir,
// a script, anything outside meshes, maps and animations) or a component
// that fails the check above. Empty when they may.
QString filesProblem(const QHash<QString, QByteArray> &files);

// The same over a conversion folder on disk, which may also hold the
// converter's source file; links and special files are refused. Sets
// component to the folder's component when it passes.
QString folderProblem(const QString &folder, QString *component);

} // namespace VRO::convertedmodel
