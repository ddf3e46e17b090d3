#pragma once
// The discovery run: probe every interface, listen for three seconds, keep one row per unit
// interface.

#include "NetObserver.h"
#include "Sockets.h"
#include "UnitRow.h"

namespace quernet {

inline constexpr int FIND_PASSES = 30;
/// The pause after each receive pass, in milliseconds.
inline constexpr int FIND_PASS_MS = 100;
/// The find progress bar: one step per pass fills it once.
inline constexpr int FIND_PROGRESS_STEP = 100;
inline constexpr int FIND_PROGRESS_MAX = FIND_PASSES * FIND_PROGRESS_STEP;

/// Results of FindUnits.
inline constexpr int FIND_UNITS_FOUND = 0;
inline constexpr int FIND_FAILED = 1;
inline constexpr int FIND_NO_UNITS = 2;

/// Broadcasts the probe from every local interface and collects the replies into `found`,
/// ordered. The user has been told whatever went wrong by the time it returns. `found` is left
/// as it was when the run fails before it listens.
int FindUnits(Sockets& sockets, NetObserver& observer, UnitList& found);

}  // namespace quernet
