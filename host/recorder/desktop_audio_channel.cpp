/*
 * Routes each call of the desktop audio channel to its recorder through a queue stored in the
 * recorder's attachment, made on the first call, which also points the capture core's log at a Qt
 * category. A "start" that launches holds the queue: calls arriving later wait in arrival order
 * while a timer polls the recorder for the capture thread's verdict. Once the verdict is settled
 * the start is answered, and the waiting calls are dispatched one by one until another start holds
 * the queue again.
 */
#include "host/recorder/desktop_audio_channel.h"

#include "host/recorder-core/recorder_log.h"

#include <QCborMap>
#include <QLoggingCategory>
#include <QTimer>
#include <deque>

namespace kelvora {
namespace {

// At most 500 polls of 10 ms: a start is settled after about 5000 ms whether or not its verdict
// has come.
constexpr int kPollMs = 10;
constexpr int kMaxPolls = 500;

// Silent unless switched on with QT_LOGGING_RULES, as the host's own category is.
Q_LOGGING_CATEGORY(lcCapture, "kelvora.capture", QtCriticalMsg)

// The capture core's lines (the sound system's and the encoder's reasons behind a code), from any thread.
void logOnCaptureCategory(RecorderLogLevel level, const char* message) {
    const QString text = QString::fromUtf8(message);
    switch (level) {
    case RecorderLogLevel::warning:
        qCWarning(lcCapture).noquote() << text;
        break;
    case RecorderLogLevel::info:
        qCInfo(lcCapture).noquote() << text;
        break;
    case RecorderLogLevel::debug:
        qCDebug(lcCapture).noquote() << text;
        break;
    }
}

// The calls of one recorder's channel: a start waiting for its verdict holds the queue.
class CallQueue final : public RecorderAttachment {
public:
    explicit CallQueue(DesktopAudioRecorder& recorder) : recorder_(recorder) {
        // Each new queue installs the same function, so setting it again stores the same pointer.
        setRecorderLogSink(&logOnCaptureCategory);
        timer_.setInterval(kPollMs);
        // The timer is the connection's context, so the poll can no longer be called once the
        // timer is destroyed with the queue.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
    }

    // A start still waiting when the recorder goes gets its answer: it did not start.
    ~CallQueue() override {
        timer_.stop();
        if (pendingStart_) pendingStart_->error(QStringLiteral("audio"), QStringLiteral("start"));
    }

    void handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
        // The call keeps its own result and is answered only after the pending start settles.
        if (pendingStart_) {
            waiting_.emplace_back(call, std::move(result));
            return;
        }
        dispatch(call, std::move(result));
    }

private:
    void dispatch(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
        const QString& m = call.method;
        if (m == QLatin1String("start")) {
            std::string path;
            // Without a boolean "loopback" the system sound is recorded; a path that is absent or
            // not a string stays empty.
            bool loopback = true;
            if (call.arguments.isMap()) {
                const QCborMap args = call.arguments.toMap();
                const QCborValue p = args.value(QStringLiteral("path"));
                if (p.isString()) path = p.toString().toStdString();
                const QCborValue l = args.value(QStringLiteral("loopback"));
                if (l.isBool()) loopback = l.toBool();
            }
            std::string reason;
            // A launch refused at once answers with its reason and leaves the queue free; an
            // accepted one keeps the result and starts polling.
            if (!recorder_.launch(path, loopback ? SystemSound::recorded : SystemSound::skipped, &reason)) {
                result->error(QStringLiteral("audio"), QString::fromStdString(reason));
                return;
            }
            pendingStart_ = std::move(result);
            // Counted afresh for each start, so every start gets its own kMaxPolls.
            polls_ = 0;
            timer_.start();
        } else if (m == QLatin1String("stop")) {
            recorder_.stop();
            result->success(QCborValue(QCborValue::Null));
        } else if (m == QLatin1String("pause")) {
            // Pause and resume only set the recorder's atomic flag and answer null at once.
            recorder_.paused.store(true);
            result->success(QCborValue(QCborValue::Null));
        } else if (m == QLatin1String("resume")) {
            recorder_.paused.store(false);
            result->success(QCborValue(QCborValue::Null));
        } else if (m == QLatin1String("level")) {
            // A capture that ended by itself says why at the next poll; "stop" then still hands over its file.
            if (const char* why = recorder_.endedBy())
                result->error(QStringLiteral("audio"), QString::fromLatin1(why));
            else
                result->success(QCborValue(recorder_.level()));
        } else {
            result->notImplemented();
        }
    }

    void poll() {
        ++polls_;
        // Keeps waiting while the verdict is pending and fewer than kMaxPolls have run; at the
        // 500th poll it settles whatever state the verdict is in.
        if (recorder_.verdictPending() && polls_ < kMaxPolls) return;
        timer_.stop();
        std::string reason;
        const bool ok = recorder_.settle(&reason);
        // Taken out before answering, so the loop below finds the queue free.
        auto result = std::move(pendingStart_);
        pendingStart_.reset();
        if (ok)
            result->success(QCborValue(true));
        else
            result->error(QStringLiteral("audio"), QString::fromStdString(reason));
        // Dispatches in order until one of them is a start that holds the queue again; the rest
        // stay queued for its verdict.
        while (!pendingStart_ && !waiting_.empty()) {
            auto [call, next] = std::move(waiting_.front());
            waiting_.pop_front();
            dispatch(call, std::move(next));
        }
    }

    DesktopAudioRecorder& recorder_;
    QTimer timer_;
    int polls_ = 0;
    std::shared_ptr<engine::MethodResult> pendingStart_;
    std::deque<std::pair<engine::MethodCall, std::shared_ptr<engine::MethodResult>>> waiting_;
};

}  // namespace

void handleDesktopAudioCall(DesktopAudioRecorder& recorder, const engine::MethodCall& call,
                            std::shared_ptr<engine::MethodResult> result) {
    // An attachment of any other kind, or none, is replaced by a new queue; the one found is
    // reused, keeping its waiting calls.
    auto* queue = dynamic_cast<CallQueue*>(recorder.attachment.get());
    if (!queue) {
        recorder.attachment = std::make_unique<CallQueue>(recorder);
        queue = static_cast<CallQueue*>(recorder.attachment.get());
    }
    queue->handle(call, std::move(result));
}

}  // namespace kelvora
