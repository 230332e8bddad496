// Placeholder body of the result view until it is built in its own source.
#include "app/result/ready_view.h"

namespace app {

struct ReadyView::Impl {
    Recording recording;
};
ReadyView::ReadyView(Recording recording, QWidget* parent) : QWidget(parent), d(new Impl{std::move(recording)}) {}
ReadyView::~ReadyView() { delete d; }
const Recording& ReadyView::recording() const { return d->recording; }
void ReadyView::setRecording(const Recording& recording) { d->recording = recording; }
QList<QWidget*> ReadyView::appBarActions() const { return {}; }

}  // namespace app
