#pragma once
#include "kit/style.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <qcoro/qcorotask.h>

namespace kit {

class ProgressRing;

// A scroll area with a refresh action: pulling past the top (wheel or drag) or pressing F5 runs the refresh
// coroutine once, with a spinner at the top while it runs. A refresh asked for while one runs is ignored.
class RefreshArea : public QScrollArea {
    Q_OBJECT
public:
    explicit RefreshArea(QWidget* parent = nullptr);
    void setOnRefresh(std::function<QCoro::Task<>()> fn);
    // Runs the refresh (what a pull does); finishes when the refresh has.
    QCoro::Task<> refresh();
    [[nodiscard]] bool refreshing() const { return running_; }

signals:
    void refreshed();

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    static QCoro::Task<> run(QPointer<RefreshArea> self);
    // A refresh asked for by the user: its failure has no one to go to but the log.
    void startRefresh();
    void placeSpinner();
    std::function<QCoro::Task<>()> fn_;
    ProgressRing* spinner_;
    bool running_ = false;
    int pull_ = 0;
    std::optional<int> dragFrom_;
};

}  // namespace kit
