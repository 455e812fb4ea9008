#pragma once

#include <QImage>

namespace VRO {

class UserLibraryStore;

// The plan picture of one straight truss piece (two chords and their
// lacing), fitted into a transparent square of `side` pixels; null for a
// side below 8 or a piece without positive length and width.
QImage renderGenericTrussThumbnail(double length, double width, int side);

// Renders and stores a thumbnail for every "Straight Truss" row whose
// geometry is a truss profile; the number stored. A null store gives 0.
int generateGenericTrussThumbnails(UserLibraryStore *store, int side);

} // namespace VRO
