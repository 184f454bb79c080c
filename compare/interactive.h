// The interactive comparison: comparison passes, the screen, keys and mouse,
// help pages, block map, and the editor and shell started from it.
#pragma once

namespace vxr::compare {

struct CompareSession;

// Runs passes and the key loop until the program ends; returns the exit code.
int run_comparison(CompareSession& s);

// Option p's "Press any key to continue . . . " and its key, before the
// screen is up.
void pause_before_exit();

}  // namespace vxr::compare
