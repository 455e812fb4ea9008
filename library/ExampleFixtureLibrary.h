#pragma once

#include <QString>

namespace VRO {

class UserLibraryStore;

// What the pickers offer a new user beside the generic trusses: the fixture
// types the shipped example carries, written into a user library that holds
// none of them yet. The rows written; 0 when the library has one already,
// or there is no example or it carries none (a user's own edits and
// removals stay); -1 when the store is null or closed, the example is
// damaged, or a row is refused (the reason in `error` when given).
int ensureExampleFixtureTypes(UserLibraryStore *store, const QString &examplePath, QString *error = nullptr);

} // namespace VRO
