// What the files of the size-propagation pass share besides the pass's own
// members: the source name its checks report and its trace.
#pragma once

namespace KIVCG {
namespace prop {

// Every check of the pass reports this source name, whichever file of the
// pass makes it.
inline constexpr char kSrc[] = "utils\\kivcg_prop";

// The pass's debug trace.  Rules hand it their trace texts and arguments;
// nothing is printed, kept or returned, and no setting turns it on.
inline void trace(char const* /*aFormat*/, ...) {}

}  // namespace prop
}  // namespace KIVCG
