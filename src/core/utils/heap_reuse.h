#pragma once

namespace velora {

// Keeps memory the program frees for its next allocations instead of handing
// it back to the system at once. A whole catalogue read allocates and frees
// tens of megabytes on the reader threads; returned at once, every next read
// faults the same pages in again, which can cost it more than the reading
// itself. Called once at start-up, before the database opens. Where the C library offers no such
// setting it does nothing.
void keepFreedMemoryForReuse();

}  // namespace velora
