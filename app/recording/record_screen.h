#pragma once
// The phone layout's record page: a full-screen page of its own, with its own recorder. It checks the free
// space, records, shows the time and the sound level, pauses, marks moments as important or unclear and adds
// photos of the board; a stop hands the file to the outbox and the page gives way to the recording screen.
// Leaving it early discards the recording after a confirmation; the back gesture (Esc) never pops it by itself.
#include "app/recording/record_take.h"
#include "kit/navigator.h"

#include <QJsonArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace kit {
class Button;
class Chip;
class Dialog;
class ProgressRing;
class SnackBar;
class SnackHost;
class TextLabel;
}  // namespace kit

namespace app {

class LevelBars;
class MarkButton;
class OrviOrb;
class RecState;
class RecordTime;

class RecordScreen : public kit::Page {
    Q_OBJECT
public:
    RecordScreen(QString mode, std::optional<QString> folderId, QWidget* parent = nullptr);
    ~RecordScreen() override;

    // What the page was opened with.
    const QString mode;
    const std::optional<QString> folderId;

    // Its state. The recording itself is a take of its own, which outlives the page once its stop has begun.
    [[nodiscard]] const QString& currentMode() const { return mode_; }
    [[nodiscard]] const QList<double>& levels() const { return levels_; }
    [[nodiscard]] const QJsonArray& marks() const { return marks_; }
    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool stopping() const { return stopping_; }
    [[nodiscard]] bool paused() const;
    [[nodiscard]] int ticks() const { return ticks_; }
    [[nodiscard]] bool ticking() const { return tick_ != nullptr; }
    // The recorder's file, while there is one.
    [[nodiscard]] std::optional<QString> recordingPath() const;

    // What it shows (tests, screenshots).
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QString statusText() const;
    // The chip's whole label (it shows as much as fits).
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] QAbstractButton* collapseButton() const;
    [[nodiscard]] QAbstractButton* modeChip() const;
    // "Фото доски", "Важно!", "Не понял".
    [[nodiscard]] QList<MarkButton*> markButtons() const { return markButtons_; }
    [[nodiscard]] kit::Button* pauseButton() const { return pause_; }
    [[nodiscard]] kit::Button* finishButton() const { return finish_; }
    [[nodiscard]] kit::ProgressRing* progress() const { return progress_; }
    [[nodiscard]] LevelBars* levelBars() const { return bars_; }
    [[nodiscard]] OrviOrb* orb() const { return orb_; }

    // The page's operations, as its controls and timers call them.
    void togglePause();
    void mark(const QString& type, const std::optional<QString>& path = std::nullopt);
    void addPhoto();
    // With TakeStop::Keep (the account signed out), the file waits in the outbox for the account that made it.
    void stop(TakeStop how = TakeStop::HandOver);
    void confirmDiscard();
    // One turn of the one-second tick: the time is redrawn and the free space watched.
    void onTick();
    // A level from the host, in dBFS.
    void onLevel(double dBFS);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    static QCoro::Task<> start(QPointer<RecordScreen> self);
    static QCoro::Task<> checkSpace(QPointer<RecordScreen> self);
    static QCoro::Task<> freeSpace(QPointer<RecordScreen> self);
    static QCoro::Task<> watchSpace(QPointer<RecordScreen> self);
    static QCoro::Task<> photo(QPointer<RecordScreen> self);
    static QCoro::Task<> discard(QPointer<RecordScreen> self, QPointer<RecordTake> take);
    static QCoro::Task<> finishStop(QPointer<RecordScreen> self, QPointer<RecordTake> take,
                                    QPointer<kit::SnackHost> host, TakeDetails details, TakeStop how);
    void settleStop(const TakeEnd& end, QPointer<kit::SnackHost> host);
    void recordingBegan();
    void endedByItself(const QString& reason);
    void stopListening();
    void leave();
    void replaceByRecording(const QString& id);
    void rebuild();
    void rebuildChip();
    void fitChip();
    kit::SnackBar* say(const QString& text, int ms);

    // The state.
    QString mode_;
    QPointer<RecordTake> take_;
    std::unique_ptr<QTimer> tick_;
    QMetaObject::Connection levelSub_;
    QList<double> levels_;
    QJsonArray marks_;
    bool started_ = false;
    bool stopping_ = false;
    int ticks_ = 0;
    bool opened_ = false;
    bool asking_ = false;
    QPointer<kit::SnackBar> markNotice_;
    QPointer<kit::Dialog> discardQuestion_;
    QString chipLabel_;

    // The view.
    QAbstractButton* collapse_;
    RecState* state_;
    kit::Chip* chip_;
    RecordTime* time_;
    OrviOrb* orb_;
    LevelBars* bars_;
    kit::TextLabel* status_;
    QList<MarkButton*> markButtons_;
    kit::Button* pause_;
    kit::Button* finish_;
    kit::ProgressRing* progress_;
    QWidget* controls_;
};

}  // namespace app
