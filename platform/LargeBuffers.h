#pragma once

namespace platform {

// Keeps the memory of freed frame-sized buffers (decoded backgrounds, composed pictures, encoded
// files, a few megabytes each) in the process for the next one, instead of returning it to the
// system and faulting it in again page by page. Call once, first thing in main().
void keepLargeBuffersMapped();

} // namespace platform
