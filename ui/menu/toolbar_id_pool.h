#pragma once

// The tool-bar resources of the Pocket PC menu bars. A live bar holds one resource id so that
// no two bars share one; the program carries five of each kind, so at most five bars of a kind
// exist at once. Ids are handed out last in, first out.
//
// Process-wide; UI thread only.

namespace vestro {

class ToolbarIdPool {
public:
    // The last free id of the kind's pool; a pool run dry is fatal.
    static int take(bool soft_buttons);
    static void give_back(bool soft_buttons, int id);
};

} // namespace vestro
