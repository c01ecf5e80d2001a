#pragma once

class QThread;

// Lets a worker go that may still be running: it is asked to end, and its object is deleted once
// its thread has ended (at once when it has). Null is ignored.
void retire_worker(QThread *worker);
