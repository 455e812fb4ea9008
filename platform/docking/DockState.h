#pragma once

#include "platform/docking/ads_globals.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// The saved arrangement of a dock manager as plain data: reading it never
// touches a widget, so a damaged state can be rejected before the live
// layout is taken apart.
namespace ads::state {

struct Widget {
    QString name;
    bool closed = false;
};

struct Item {
    enum Kind { Splitter, Area };
    Kind kind = Area;
    // Splitter
    Qt::Orientation orientation = Qt::Horizontal;
    std::vector<Item> children;
    QList<int> sizes;
    // Area
    QList<Widget> widgets;
    QString current;
    DockWidgetAreas allowedAreas = AllDockAreas;
};

struct Container {
    bool floating = false;
    // Window geometry of a floating container: "x y width height" of its
    // client area, or (read only) the bytes of QWidget::saveGeometry.
    QRect geometry;
    QByteArray savedGeometry;
    Item root;
};

struct State {
    int userVersion = 0;
    std::vector<Container> containers;
};

// Limits that keep a hostile state from taking unbounded time or memory.
inline constexpr qsizetype kMaxXmlBytes = 4 * 1024 * 1024;
inline constexpr int kMaxDepth = 64;
inline constexpr int kMaxItems = 4096;
inline constexpr int kMaxSplitterSize = 1000000;

// The XML form: root "QtAdvancedDockingSystem", "Container", "Splitter",
// "Area", "Widget", "Sizes", "Geometry".
QByteArray writeXml(const State &state);

// Parses the XML form; on any damage returns nothing and says why.
std::optional<State> readXml(const QByteArray &xml, int userVersion, QString *error = nullptr);

// Turns stored bytes (plain XML, or the XML compressed as qCompress does it)
// into XML, refusing anything that would inflate beyond kMaxXmlBytes.
std::optional<QByteArray> decode(const QByteArray &bytes, QString *error = nullptr);

// Compresses the XML the way qCompress does (4-byte big-endian length, zlib stream).
QByteArray compress(const QByteArray &xml);

} // namespace ads::state
