// The update queue of a Qt window: a worker's calls reach the window through
// one queued event per batch, on the thread of the window's context object.
#pragma once

#include "app/update_queue.h"

class QObject;

namespace qm {

class WorkerView final : public UpdateQueue {
 public:
  // `window` receives the calls on the thread of `context`; updates still
  // queued when `context` is destroyed are dropped with it.
  WorkerView(QObject& context, ResultsView& window);
};

}  // namespace qm
