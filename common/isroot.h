#pragma once

// True when the process runs with effective user id 0.
bool is_root();
