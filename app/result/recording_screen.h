#pragma once
// The page of one recording, opened with its id alone. It follows the recording's row live and shows a waiting
// page while no row is known, the processing view while the recording is uploaded and processed, and the result
// view once it is ready: one result view per processing time, so a renamed or re-shelved recording keeps its open
// tab and scroll, while a new result (another mode, added photos) loads afresh.
#include "app/data/records/recording.h"
#include "kit/navigator.h"

#include <QPointer>
#include <optional>

class QHBoxLayout;
class QStackedWidget;

namespace kit {
class AppBar;
}

namespace app {

class LiveSubscription;
class ProcessingView;
class ReadyView;

class RecordingScreen : public kit::Page {
    Q_OBJECT
public:
    explicit RecordingScreen(QString recordingId, QWidget* parent = nullptr);
    ~RecordingScreen() override;

    [[nodiscard]] const QString& recordingId() const { return id_; }

    // A value of the row's stream: the row, or none while it does not exist.
    void showRecording(const std::optional<Recording>& recording);

    // What is shown (tests).
    [[nodiscard]] kit::AppBar* appBar() const { return bar_; }
    [[nodiscard]] bool waiting() const;
    [[nodiscard]] ProcessingView* processingView() const;
    [[nodiscard]] ReadyView* readyView() const;

private:
    void showBody(QWidget* body);
    // The result view's app bar actions go back to it before it goes, so they go with it.
    void takeBackActions();
    void dropReady();

    QString id_;
    kit::AppBar* bar_;
    QWidget* actions_;
    QHBoxLayout* actionsRow_;
    QStackedWidget* body_;
    QWidget* waiting_;
    ProcessingView* processing_ = nullptr;
    QPointer<ReadyView> ready_;
    // The actions of the result view, placed in the app bar while it is shown.
    QList<QPointer<QWidget>> placed_;
    LiveSubscription* stream_ = nullptr;
};

}  // namespace app
