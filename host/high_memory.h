// A test aid for 64-bit Windows, where long is 32 bits wide: a pointer or
// handle squeezed through a long or an int loses its upper half, which goes
// unseen while every address happens to lie below 4 GiB, as the heap's do
// under wine. With VARNOXEL_HOST_HIGH_MEMORY set, a tool takes all free
// address space below 4 GiB and the heap's free room there before it loads
// a plug-in, so that what the plug-in allocates lies above it and such a
// pointer breaks at once.
#pragma once

#include <string>

namespace host {

// Does what VARNOXEL_HOST_HIGH_MEMORY asks; empty when nothing was asked or
// the heap now gives addresses above 4 GiB, else why not (also on every
// build but 64-bit Windows, where the request means nothing).
std::string applyHighMemoryRequest();

}  // namespace host
