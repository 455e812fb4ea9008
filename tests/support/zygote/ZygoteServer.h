#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VRO::test {

// One test's request to a server, as ZygoteProtocol.h lays it out.
struct TestRequest {
    std::string cwd;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

// False for anything but one whole request with at least one argument.
bool parseTestRequest(const char *data, size_t size, TestRequest &out);

// When the program was started as a server (ZygoteProtocol.h), serves
// until idle and exits; it returns only in a child made for one test, with
// that test's arguments, environment, folder and streams in place. Without
// the server's variable it returns at once. Call first thing in main().
void serveTestsIfAsked(int &argc, char **&argv);

} // namespace VRO::test
