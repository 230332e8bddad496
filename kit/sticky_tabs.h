#pragma once
#include "kit/style.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

namespace kit {

class TabBar;

// One scroll for a header, a tab bar and the current tab: the header scrolls away, the tab bar then stays pinned
// at the top on the page background, and the current tab's widget follows below it. Tabs are plain columns that
// report their height for a width (or a size hint); they never scroll themselves. Each tab keeps its own place
// under the tab bar: switching tabs keeps the header where it is, unless the new tab had been scrolled into, and
// then the header is collapsed and that tab stands where it was left. A header that changes its height keeps the
// tab's content in place while the tab bar is pinned.
class StickyTabsScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit StickyTabsScroll(QWidget* parent = nullptr);
    ~StickyTabsScroll() override;

    // The part above the tab bar (owned by the scroll; a new one replaces and deletes the old one).
    void setHeader(QWidget* header);
    [[nodiscard]] QWidget* header() const { return header_; }
    // Appends a tab; its index.
    int addTab(const QString& label, QWidget* page);
    // Appends a tab whose widget is made on demand: when it is first current while the scroll is shown, or when
    // page() asks for it. A view with costly tabs pays only for the one it opens on.
    using PageFactory = std::function<QWidget*()>;
    int addTab(const QString& label, PageFactory make);
    [[nodiscard]] int count() const { return int(tabs_.size()); }
    // The tab's widget, made now if it was not yet.
    [[nodiscard]] QWidget* page(int index);
    // The tab's widget if it has been made; never makes it.
    [[nodiscard]] QWidget* madePage(int index) const;
    [[nodiscard]] TabBar* tabBar() const { return bar_; }
    [[nodiscard]] int current() const;
    void setCurrent(int index);

    // How far the content is scrolled (0 = the header's top at the top).
    [[nodiscard]] int offset() const;
    void setOffset(int y);
    // The tab bar stands at the top of the view (the header is scrolled away).
    [[nodiscard]] bool pinned() const;
    // The top of the current tab in content coordinates (the header's and the tab bar's height).
    [[nodiscard]] int pageTop() const;

signals:
    void currentChanged(int index);

protected:
    void showEvent(QShowEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    class Content;
    class Pin;
    struct Tab {
        QPointer<QWidget> page;
        // How far it was scrolled below the tab bar when it was left; none before it was scrolled into.
        int inner = 0;
        // Until the page is made.
        PageFactory make;
    };
    int append(const QString& label, Tab tab);
    void adopt(int index);
    QWidget* ensure(int index);
    void relayout();
    void placeBar();
    void switchTo(int index);
    [[nodiscard]] static int heightOf(const QWidget* w, int width);

    Content* content_;
    Pin* pin_;
    TabBar* bar_;
    QPointer<QWidget> header_;
    QList<Tab> tabs_;
    int headerH_ = 0;
    bool relaying_ = false;
    bool pending_ = false;
};

}  // namespace kit
