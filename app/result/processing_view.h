#pragma once
// What the recording screen shows while a recording is uploaded and processed: the orb, where it stands, the four
// steps with their progress and, for a failed upload or processing, the way to send the audio again. Everything
// shown is derived from the latest row and the uploader's state, so reopening the screen shows the same picture.
#include "app/data/delivery/uploader.h"
#include "app/data/records/recording.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace kit {
class Button;
class Card;
class Icon;
class ProgressBar;
class TextLabel;
}  // namespace kit

namespace app {

enum class StepState { Waiting, Active, Done };

// One step card as the rules give it.
struct ProcessingStep {
    QString title;
    StepState state = StepState::Waiting;
    // At the card's right end; empty for none.
    QString trailing;
    // The bar while active: its value, or none for an indeterminate one. Never shown otherwise.
    std::optional<double> bar;
    bool operator==(const ProcessingStep&) const = default;
};

// The four steps "Загрузка", "Расшифровка", "Спикеры", "Итог и задачи" of a recording in this status and stage,
// with its upload's state, if any, and its length, if known.
QList<ProcessingStep> processingSteps(const QString& status, const std::optional<QString>& stage,
                                      const std::optional<UploadState>& upload, std::optional<qint64> durationSec);
// Minutes that transcription takes about: 0.3 of the length, rounded up, held within 1 and 120.
qint64 transcriptionMinutes(qint64 durationSec);
// "примерно N мин".
QString transcriptionEstimate(qint64 durationSec);

// One step: its icon, title, trailing text and, while active, its bar.
class StepCard : public QWidget {
    Q_OBJECT
public:
    explicit StepCard(QWidget* parent = nullptr);
    void setStep(const ProcessingStep& step);
    [[nodiscard]] const ProcessingStep& step() const { return step_; }
    [[nodiscard]] kit::ProgressBar* bar() const { return bar_; }
    [[nodiscard]] kit::Icon* icon() const { return icon_; }

private:
    ProcessingStep step_;
    kit::Card* card_;
    kit::Icon* icon_;
    kit::TextLabel* title_;
    kit::TextLabel* trailing_;
    kit::ProgressBar* bar_;
};

class ProcessingView : public QWidget {
    Q_OBJECT
public:
    explicit ProcessingView(Recording recording, QWidget* parent = nullptr);
    ~ProcessingView() override;

    [[nodiscard]] const Recording& recording() const { return recording_; }
    // A new row of the recording: shown in place.
    void setRecording(const Recording& recording);

    // Sends the local audio file again, or says that it is not on this device.
    QCoro::Task<> retry();

    // What is shown (tests).
    [[nodiscard]] QList<StepCard*> stepCards() const { return steps_; }
    [[nodiscard]] bool showsErrorCard() const;
    [[nodiscard]] kit::TextLabel* titleLabel() const { return title_; }
    [[nodiscard]] kit::TextLabel* hintLabel() const { return hint_; }
    [[nodiscard]] kit::TextLabel* uploadErrorLabel() const { return uploadError_; }
    [[nodiscard]] kit::Button* uploadRetryButton() const { return uploadRetry_; }
    [[nodiscard]] kit::TextLabel* queuedNote() const { return queued_; }
    [[nodiscard]] kit::TextLabel* errorTextLabel() const { return errorText_; }
    [[nodiscard]] kit::TextLabel* errorUploadLabel() const { return errorUpload_; }
    [[nodiscard]] kit::Button* errorRetryButton() const { return errorRetry_; }

private:
    static QCoro::Task<> sendAgain(QPointer<ProcessingView> self);
    void refresh();
    void retryClicked();
    void buildProgress(QVBoxLayout* column);
    void buildError(QVBoxLayout* column);

    Recording recording_;
    class DeskShown* shown_ = nullptr;
    std::optional<UploadState> upload_;
    bool retrying_ = false;

    QWidget* progress_ = nullptr;
    kit::TextLabel* title_ = nullptr;
    kit::TextLabel* hint_ = nullptr;
    QWidget* uploadBox_ = nullptr;
    kit::TextLabel* uploadError_ = nullptr;
    kit::Button* uploadRetry_ = nullptr;
    QList<StepCard*> steps_;
    kit::TextLabel* queued_ = nullptr;
    kit::Card* errorCard_ = nullptr;
    kit::TextLabel* errorText_ = nullptr;
    kit::TextLabel* errorUpload_ = nullptr;
    kit::Button* errorRetry_ = nullptr;
};

}  // namespace app
