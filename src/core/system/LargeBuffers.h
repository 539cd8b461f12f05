#pragma once

namespace platform {

// Keeps the memory of freed frame-sized buffers (decoded backgrounds, composed pictures, encoded
// files, a few megabytes each) in the process for the next one, instead of returning it to the
// system and faulting it in again page by page. Call once, first thing in main().
void keepLargeBuffersMapped();

// One heap for every thread of the process. By default each thread that allocates gets a heap of
// its own, whose free memory no other thread reuses, so the frames of the window's worker threads
// (the live preview, the page headers) and of its own thread add up. Call before any thread starts.
void shareOneHeapBetweenThreads();

// Hands the heap's free memory back to the system, whatever keepLargeBuffersMapped keeps: for a
// process that stays for weeks between its drawings.
void returnFreeMemory();

} // namespace platform
