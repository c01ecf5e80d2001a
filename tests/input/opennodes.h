#pragma once

#include <QString>

// How many descriptors of this process refer to the device node: tells a test when a worker
// thread has opened it, so that the events it writes next are sure to reach that worker.
int open_count(const QString &node);

// Polls (bounded) until at least count descriptors of this process refer to node.
bool wait_open_count(const QString &node, int count, int timeout_ms = 5000);

// Descriptors of this process: all of them, and those that refer to an input device node (one
// whose node has gone included).
int open_descriptors();
int input_descriptors();
