#pragma once

namespace VRO {

class MainWindow;

// Run before a truss picker opens: a user library without the generic trusses
// gets them, so a new user has something to place; the library panel then
// lists them too. A library that cannot take them is told in the status bar.
void offerGenericTrusses(MainWindow &window);

// The same for the fixture types of the shipped example, before a fixture
// picker or the library browser opens.
void offerExampleFixtures(MainWindow &window);

// The same for the starter tag styles and the "Standard" title block, the
// first time in a session a user searches the library (in its panel or from a
// script), so that they are found by their names.
void offerStarterPaperwork(MainWindow &window);

} // namespace VRO
