#pragma once

namespace VRO::test {

// When the program was started as a server (ZygoteProtocol.h), serves
// until idle and exits; it returns only in a child made for one test, with
// that test's arguments, environment, folder and streams in place. Without
// the server's variable it returns at once. Call first thing in main().
void serveTestsIfAsked(int &argc, char **&argv);

} // namespace VRO::test
