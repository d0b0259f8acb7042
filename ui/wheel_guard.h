// The wheel scrolls the form; it turns a chooser (a combo box, a spin box or date edit, a slider)
// only while that control has the keyboard focus. Otherwise a pass of the wheel over a chooser
// on its way down a long form would change the report under the pointer and stop the scrolling.
// One filter on the whole application holds this for every such control, those made later too.
#pragma once

namespace cw {

// Installs the filter on the running application; later calls do nothing.
void guardWheelForChoosers();

}  // namespace cw
