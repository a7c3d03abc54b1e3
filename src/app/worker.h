// The one worker thread a results window runs its scan or clean on: started
// after the last one has returned, stopped by asking through the window's
// update queue and waiting for its next check. Both window sets use these.
#pragma once

#include <functional>
#include <thread>

#include "app/update_queue.h"

namespace qm {

// Waits for the worker started last, then runs `pass` on a new one.
void StartWorker(std::thread& worker, std::function<void()> pass);
// Waits for the worker started last to return.
void JoinWorker(std::thread& worker);
// Asks the worker to return at its next check and waits for it. The worker
// never waits on the window's thread, so this cannot deadlock.
void StopWorker(std::thread& worker, UpdateQueue& updates);

}  // namespace qm
