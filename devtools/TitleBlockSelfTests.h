#pragma once

namespace VRO::devtools {

// "--title-block-layout-test": the slot layout engine and the stored slots
// of a layout, on papers and layouts held in memory.
int runTitleBlockLayoutTest();

// "--title-block-sheet-test": title block instances on two sheets of a
// document held in memory: placement, fields, per-sheet overrides and a
// missing part.
int runTitleBlockSheetTest();

} // namespace VRO::devtools
