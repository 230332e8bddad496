// Placeholder bodies of the result tabs until each tab is built in its own source.
#include "app/result/result_tabs.h"

namespace app {

struct TranscriptTab::Impl {};
TranscriptTab::TranscriptTab(Recording, QList<Segment>, SeekFn, QWidget* parent) : QWidget(parent), d(new Impl) {}
TranscriptTab::~TranscriptTab() { delete d; }
void TranscriptTab::setRecording(const Recording&) {}

struct TasksTab::Impl {};
TasksTab::TasksTab(QString, QWidget* parent) : QWidget(parent), d(new Impl) {}
TasksTab::~TasksTab() { delete d; }

}  // namespace app
