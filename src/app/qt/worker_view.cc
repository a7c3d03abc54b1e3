#include "app/qt/worker_view.h"

#include <QMetaObject>
#include <QObject>

namespace qm {

WorkerView::WorkerView(QObject& context, ResultsView& window)
    : UpdateQueue(window, [this, &context] {
        QMetaObject::invokeMethod(&context, [this] { ApplyQueued(); }, Qt::QueuedConnection);
      }) {}

}  // namespace qm
