#pragma once

#include <functional>

// Polls done every 20 ms until it holds or timeout_ms have passed; true when it held.
bool wait_until(const std::function<bool()> &done, int timeout_ms);
