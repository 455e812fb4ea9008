#pragma once

#include "view3d/CursorCalls.h"

namespace VRO::test {

// Keeps a middle orbit from moving the display's one real pointer, which
// other tests on the same display share; what the scene asked is kept.
struct RecordedCursor
{
    RecordedCursor() { recordCursorCalls(&calls); }
    ~RecordedCursor() { recordCursorCalls(nullptr); }
    RecordedCursor(const RecordedCursor &) = delete;
    RecordedCursor &operator=(const RecordedCursor &) = delete;
    CursorCalls calls;
};

} // namespace VRO::test
