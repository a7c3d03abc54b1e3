/*
 * Runs a window's passes one at a time on one std::thread: each start and each stop joins the
 * previous pass first.
 */
#include "app/worker.h"

#include <utility>

namespace qm {

void StartWorker(std::thread& worker, std::function<void()> pass) {
  // Assigning over a joinable std::thread calls std::terminate, so the last pass must have
  // returned first.
  JoinWorker(worker);
  worker = std::thread(std::move(pass));
}

void JoinWorker(std::thread& worker) {
  if (worker.joinable()) worker.join();
}

void StopWorker(std::thread& worker, UpdateQueue& updates) {
  updates.RequestStop();
  JoinWorker(worker);
}

}  // namespace qm
