#pragma once

// Where the Library panel has been: the places opened in order, the one
// shown, and the steps back and forward through them.
#include <QList>
#include <QString>

#include <functional>

namespace VRO {

// A place in the library: a source and a folder in it.
struct LibraryPlace
{
    QString sourceId;
    QString folder;
    bool operator==(const LibraryPlace &other) const = default;
};

class LibraryNavigation
{
public:
    static constexpr int k_historyLimit = 64;

    // Appends the place opened, dropping the places ahead of the current
    // one and the oldest beyond the limit. Records nothing for the current
    // place, nor while a step opens its place; false when nothing changed.
    bool record(const LibraryPlace &here);
    // Opens the place `step` away from the current one; false (and nothing
    // opened) beyond either end.
    bool step(int step, const std::function<void(const LibraryPlace &)> &open);

    const QList<LibraryPlace> &history() const { return places; }
    int index() const { return current; }
    bool canGoBack() const { return current > 0; }
    bool canGoForward() const { return current < places.size() - 1; }

private:
    QList<LibraryPlace> places;
    int current = -1;
    bool stepping = false;
};

} // namespace VRO
