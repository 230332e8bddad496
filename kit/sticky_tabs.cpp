#include "kit/sticky_tabs.h"

#include "kit/choice.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kit {

// The scrolled column: header, the tab bar's gap and the current tab. It has no layout of its own; a child that
// changes its size hint asks it for a layout, and the scroll places everything.
class StickyTabsScroll::Content : public QWidget {
public:
    explicit Content(StickyTabsScroll* owner) : owner_(owner) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) owner_->relayout();
        return QWidget::event(e);
    }

private:
    StickyTabsScroll* owner_;
};

// The tab bar on the page background, over the view rather than in the scrolled column, so it can stay at the top.
class StickyTabsScroll::Pin : public QWidget {
public:
    explicit Pin(QWidget* parent) : QWidget(parent) {
        styleRevision().subscribe(this, [this](int) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color(Role::Bg));
    }
};

StickyTabsScroll::StickyTabsScroll(QWidget* parent)
    : QScrollArea(parent), content_(new Content(this)), pin_(nullptr), bar_(new TabBar) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    setWidget(content_);

    pin_ = new Pin(viewport());
    auto* box = new QVBoxLayout(pin_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar_);
    pin_->raise();

    connect(bar_, &OptionRow::currentChanged, this, [this](int i) { switchTo(i); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeBar(); });
}

StickyTabsScroll::~StickyTabsScroll() = default;

void StickyTabsScroll::setHeader(QWidget* header) {
    if (header_ == header) return;
    delete header_;
    header_ = header;
    if (header) {
        header->setParent(content_);
        header->installEventFilter(this);
        header->show();
    }
    relayout();
}

int StickyTabsScroll::addTab(const QString& label, QWidget* page) { return append(label, Tab{page, 0, {}}); }

int StickyTabsScroll::addTab(const QString& label, PageFactory make) { return append(label, Tab{nullptr, 0, std::move(make)}); }

int StickyTabsScroll::append(const QString& label, Tab tab) {
    tabs_.append(std::move(tab));
    QStringList labels = bar_->labels();
    labels.append(label);
    const int keep = tabs_.size() == 1 ? 0 : bar_->current();
    {
        // Relabelling is no change of tab.
        const QSignalBlocker quiet(bar_);
        bar_->setLabels(labels);
        bar_->setCurrent(keep);
    }
    const int index = int(tabs_.size()) - 1;
    if (tabs_[index].page) adopt(index);
    relayout();
    return index;
}

void StickyTabsScroll::adopt(int index) {
    QWidget* page = tabs_[index].page;
    page->setParent(content_);
    page->installEventFilter(this);
    page->setVisible(index == current());
}

QWidget* StickyTabsScroll::ensure(int index) {
    Tab& tab = tabs_[index];
    if (!tab.page && tab.make) {
        PageFactory make = std::move(tab.make);
        tab.make = nullptr;
        tab.page = make();
        if (tab.page) adopt(index);
    }
    return tab.page;
}

QWidget* StickyTabsScroll::page(int index) {
    if (index < 0 || index >= tabs_.size()) return nullptr;
    QWidget* made = tabs_[index].page;
    if (made || !tabs_[index].make) return made;
    made = ensure(index);
    relayout();
    return made;
}

QWidget* StickyTabsScroll::madePage(int index) const {
    return index >= 0 && index < tabs_.size() ? tabs_[index].page : nullptr;
}

int StickyTabsScroll::current() const { return tabs_.isEmpty() ? -1 : bar_->current(); }

void StickyTabsScroll::setCurrent(int index) {
    if (index < 0 || index >= tabs_.size()) return;
    bar_->setCurrent(index);  // a real change comes back through currentChanged
}

int StickyTabsScroll::offset() const { return verticalScrollBar()->value(); }

void StickyTabsScroll::setOffset(int y) { verticalScrollBar()->setValue(y); }

bool StickyTabsScroll::pinned() const { return offset() >= headerH_; }

int StickyTabsScroll::pageTop() const { return headerH_ + bar_->sizeHint().height(); }

int StickyTabsScroll::heightOf(const QWidget* w, int width) {
    if (!w) return 0;
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return std::max({0, h, w->minimumHeight()});
}

void StickyTabsScroll::switchTo(int index) {
    if (index < 0 || index >= tabs_.size()) return;
    const int before = offset();
    for (int i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].page && !tabs_[i].page->isHidden() && i != index) {
            tabs_[i].inner = std::max(0, before - headerH_);
            tabs_[i].page->hide();
        }
    }
    if (QWidget* page = ensure(index)) page->show();
    relayout();
    // The header stays where it is, unless this tab was scrolled into: then it stands where it was left.
    const int inner = tabs_[index].inner;
    setOffset(inner > 0 ? headerH_ + inner : std::min(before, headerH_));
    placeBar();
    emit currentChanged(index);
}

void StickyTabsScroll::relayout() {
    if (relaying_) return;
    relaying_ = true;
    const int w = viewport()->width();
    const int oldHeader = headerH_;
    const bool wasPinned = oldHeader > 0 && offset() >= oldHeader;
    const int before = offset();

    headerH_ = heightOf(header_, w);
    const int barH = bar_->sizeHint().height();
    // The current page is made once it can be seen; before that the scroll lays out without it.
    const int cur = current();
    QWidget* page = cur < 0 ? nullptr : isVisible() ? ensure(cur) : madePage(cur);
    const int pageH = heightOf(page, w);
    if (header_) header_->setGeometry(0, 0, w, headerH_);
    if (page) page->setGeometry(0, headerH_ + barH, w, pageH);
    // Always room to scroll the header away, so the tab bar can be pinned over a short tab too.
    content_->resize(w, std::max(headerH_ + barH + pageH, headerH_ + viewport()->height()));
    // A header that grew or shrank while the tab bar was pinned keeps the tab's content where it stood.
    if (wasPinned && headerH_ != oldHeader) setOffset(before + headerH_ - oldHeader);
    placeBar();
    relaying_ = false;
}

void StickyTabsScroll::placeBar() {
    const int barH = bar_->sizeHint().height();
    pin_->setGeometry(0, std::max(0, headerH_ - offset()), viewport()->width(), barH);
    pin_->raise();
}

void StickyTabsScroll::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    if (current() >= 0 && !madePage(current())) relayout();
}

bool StickyTabsScroll::viewportEvent(QEvent* e) {
    const bool handled = QScrollArea::viewportEvent(e);
    if (e->type() == QEvent::Resize) relayout();
    return handled;
}

bool StickyTabsScroll::eventFilter(QObject* o, QEvent* e) {
    // A header or tab whose own layout changed: its height for the width may have changed with it. The scroll
    // looks again once that layout has run.
    if (e->type() == QEvent::LayoutRequest && o != content_ && !pending_) {
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                relayout();
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(o, e);
}

}  // namespace kit
