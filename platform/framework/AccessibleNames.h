#pragma once
// The names a screen reader hears for a dialog's controls, as Windows' accessibility layer gives
// them: a control's own text without the '&' of an access key; a control without text of its own
// (an IP address control, a list box, a progress bar, a blank check box, a static that shows a
// value) takes the text of the label in front of it, trailing ':' dropped.

#include <set>
#include <string>
#include <vector>

#include "DialogTemplate.h"

/// One name per template item, in template order. `valueIds` are the statics that show a value
/// (exchanged with a member): they are named after their label, never used as one. "In front" is
/// read from the layout: the nearest label on the control's row to its left or above it, in the
/// same group box. Where several labels stand equally near (column headings over a list), none
/// names it alone and the control takes the name of its group box. An icon has no name.
std::vector<std::string> AccessibleNames(const DialogTemplate& dialogTemplate,
                                         const std::set<int>& valueIds);
