// Placeholder bodies of the result tabs until each tab is built in its own source.
#include "app/result/result_tabs.h"

namespace app {

struct SummaryTab::Impl {};
SummaryTab::SummaryTab(std::optional<Summary>, QString, SeekFn, QWidget* parent) : QWidget(parent), d(new Impl) {}
SummaryTab::~SummaryTab() { delete d; }

}  // namespace app
