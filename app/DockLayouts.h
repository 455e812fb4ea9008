#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Built-in dock layouts (":/layouts/*.dat") and the arithmetic that fits one
// to the window it is restored in.
namespace VRO::DockLayouts {

// Plain or compressed dock state as XML; empty when it cannot be decoded.
QByteArray dockStateXml(const QByteArray &state);

// The window size the layout was authored for, from the shallowest splitter
// of each orientation in the docked container; (-1, -1) on malformed XML.
QSize dockStateAuthoredSize(const QByteArray &xml);

// The built-in layout whose authored width is closest to the target (the
// height breaks ties); empty when none can be read.
QString chooseBuiltInLayout(const QSize &target, const QString &folder = QStringLiteral(":/layouts"));

// Scales the docked splitters' sizes by fx side by side and fy stacked;
// floating containers are copied unchanged. Empty on malformed XML.
QByteArray rescaleDockState(const QByteArray &xml, double fx, double fy);

// The chosen layout's bytes fitted to target: rescaled XML, or the bytes as
// stored when they cannot be scaled. Empty when no layout exists.
QByteArray fittedBuiltInLayout(const QSize &target, QString *chosenFile = nullptr,
                               const QString &folder = QStringLiteral(":/layouts"));

} // namespace VRO::DockLayouts
