#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <glm/vec3.hpp>

#include <array>
#include <vector>

// Meshes of a stage deck assembly in the stage's local frame (plan x and y,
// z up from the floor). Pure functions, safe on any thread. An outline with a
// non-finite coordinate, or a non-finite size the builder needs, gives empty
// geometry.
namespace VRO::StageMesh {

struct Params
{
    QList<QPointF> outline;            // either winding
    double height = 6000;              // z of the deck top
    double deckThickness = 500;        // slab spans height − deckThickness … height
    bool legs = true;
    double legSpacing = 12000;         // 1e-6 or less: automatic
    double legDiameter = 483;
    std::array<bool, 4> railings{};    // by side: 0 front, 1 back, 2 left, 3 right
    double railingHeight = 11000;      // top rail above the deck top
    double railingDiameter = 420;
    double postSpacing = 15000;        // 1e-6 or less: 15000
    double railingInset = 500;
    bool facade = false;
    double facadeThickness = 180;
};

// 1.0 for a counter-clockwise outline (or an empty one), −1.0 for clockwise.
double windingSign(const QList<QPointF> &outline);

// Unit normal of the edge a → b pointing out of an outline of the given
// winding sign; (0, 0) for an edge shorter than 1e-9.
QPointF outwardNormal(const QPointF &a, const QPointF &b, double sign);

// Side index of an outward normal: 0 front (+y), 1 back (−y), 2 left (−x),
// 3 right (+x); x wins only when it dominates strictly.
int railingSide(const QPointF &normal);

// Counter-clockwise outline centred on the origin for "Triangular",
// "Circular" (any case) or, for any other name, a rectangle. Half sizes below
// 250 are raised to 250.
QList<QPointF> deckOutline(const QString &shape, double width, double depth, int segments);

// The most places the leg layout tries (corners, points along the edges, the
// grid inside), and the most posts a railing gets between its corners: a
// document can hold a deck of any size, and its open has to end. A deck
// whose legs need more places gets none; one whose railings need more
// posts gets its rails and corner posts alone.
inline constexpr int kMaxLegPlaces = 20000;

// True when the deck would stand on legs but is past the bound above, so
// buildLegs gives none.
bool legsLeftOut(const Params &params);

std::vector<glm::dvec3> buildDeck(const Params &params);
std::vector<glm::dvec3> buildDeckEdges(const Params &params);
std::vector<glm::dvec3> buildLegs(const Params &params);
std::vector<glm::dvec3> buildRailings(const Params &params);
std::vector<glm::dvec3> buildFacade(const Params &params);
std::vector<glm::dvec3> buildFacadeEdges(const Params &params);

} // namespace VRO::StageMesh
