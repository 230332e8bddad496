#pragma once
// The phone layout: the tab stack filling the screen, the bottom bar floating over its lower edge so the pages
// show through it.
#include <QWidget>

class QStackedWidget;

namespace app {

class GlassNav;

class PhoneShell : public QWidget {
    Q_OBJECT
public:
    // Takes both widgets as its children.
    PhoneShell(QStackedWidget* tabs, GlassNav* nav, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QStackedWidget* tabs_;
    GlassNav* nav_;
};

}  // namespace app
