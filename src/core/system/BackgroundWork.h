#pragma once

#include <functional>
#include <future>

namespace platform {

// Runs work on a thread of its own at a lower priority than the interface: for work that the user
// does not wait for yet, which should not slow down what they do see. Without a thread to be had,
// the work runs here and now. The future is ready when the work is done; destroying it waits.
std::future<void> runInBackground(const std::function<void()>& work);

} // namespace platform
