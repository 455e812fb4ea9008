#pragma once

#include <QString>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

// Geometry of truss and pipe members in the member frame: X along the member
// (centred, -L/2 to +L/2), Y across, Z up. Triangle lists hold three points
// per triangle, counter-clockwise seen from outside; edge lists two points per
// segment. Pure functions, safe on any thread.
namespace VRO::RigMesh {

enum Shape : int {
    Square = 0,
    Triangular = 1,
    Flat = 2,
    Circular = 3,
    Ladder = 4,
};

struct BraceInstance
{
    glm::dvec3 from{0.0, 0.0, 0.0};
    glm::dvec3 to{0.0, 0.0, 0.0};
    double radius = 0.0;
};

// "Square" for any value outside 1 to 4.
QString shapeName(Shape shape);
// Case-insensitive; anything unknown (the empty text included) is Square.
Shape shapeFromName(const QString &name);

// Chord centres as (y, z); braces join consecutive chords in this order.
std::vector<glm::dvec2> chordLayout(Shape shape, double width, double height);

// Appends a tube of `segments` sides from a to b (6n points, 12n with caps);
// nothing for a length below 1e-9, a radius not above 1e-9 or fewer than 3
// segments.
void appendTube(std::vector<glm::dvec3> &out, const glm::dvec3 &a, const glm::dvec3 &b, double radius,
                int segments, bool caps);

std::vector<glm::dvec3> buildPipe(double length, double diameter);
std::vector<glm::dvec3> buildPipeEdges(double length, double diameter);

std::vector<glm::dvec3> buildTrussRails(Shape shape, double length, double width, double height,
                                        double chordDiameter);
std::vector<glm::dvec3> buildTrussRailEdges(Shape shape, double length, double width, double height,
                                            double chordDiameter);
std::vector<BraceInstance> trussBraceInstances(Shape shape, double length, double width, double height,
                                               double chordDiameter);
std::vector<glm::dvec3> buildTrussBraces(Shape shape, double length, double width, double height,
                                         double chordDiameter);
// Chords and braces in one list.
std::vector<glm::dvec3> buildTruss(Shape shape, double length, double width, double height, double chordDiameter);
// Chord centre lines and one segment per brace.
std::vector<glm::dvec3> buildTrussEdges(Shape shape, double length, double width, double height);

} // namespace VRO::RigMesh
