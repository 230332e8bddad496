#include "app/recording/record_take.h"

#include "app/data/delivery/outbox.h"
#include "app/data/delivery/recorder.h"
#include "app/data/repo/repo.h"
#include "core/error.h"
#include "core/launch.h"

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcRecordTake, "kelvora.record.page", QtCriticalMsg)

RecordTake::RecordTake() : recorder_(new Recorder(this)) {}

QCoro::Task<bool> RecordTake::start() {
    if (state_ != State::Idle) co_return state_ == State::Recording;
    state_ = State::Starting;
    owner_ = Repo::signedInUid();
    bool ok = false;
    try {
        ok = co_await recorder_->start();
    } catch (...) {
        // No host on the channel is, for the user, the same as a microphone that cannot be opened.
        qCWarning(lcRecordTake) << "the recorder could not be asked to start:" << core::errorText(std::current_exception());
    }
    if (ok && released_) {
        // The user left before the recording was shown to have begun: nothing of it is wanted.
        try {
            co_await recorder_->cancel();
        } catch (...) {
            qCWarning(lcRecordTake) << "a recording started after its page had gone was not removed:"
                                    << core::errorText(std::current_exception());
        }
        ok = false;
    }
    if (!ok) {
        co_await releaseRecorder();
        over();
        co_return false;
    }
    path_ = recorder_->path;
    if (path_) Outbox::recordingStarted(*path_);
    state_ = State::Recording;
    co_return true;
}

QCoro::Task<TakeEnd> RecordTake::stop(TakeDetails details, TakeStop how) {
    TakeEnd end;
    if (state_ != State::Recording && state_ != State::Stopped) co_return end;
    state_ = State::Stopping;
    QCoro::Task<std::optional<QString>> handing = handOver(std::move(details), how, &end.kept);
    end.outcome = co_await outcomeOf(std::move(handing));
    if (end.outcome.failure && !end.kept) {
        // The file stays on the device and in this take, so "Завершить" can try again.
        state_ = State::Stopped;
        endIfReleased();
        co_return end;
    }
    over();
    co_return end;
}

QCoro::Task<std::optional<QString>> RecordTake::handOver(TakeDetails details, TakeStop how, bool* kept) {
    std::optional<RecordedFile> file;
    if (recorder_) file = co_await recorder_->stop();
    co_await releaseRecorder();
    if (!file) co_return std::nullopt;
    // Judged after the waits: the account may have changed meanwhile.
    if (how == TakeStop::Keep || (!owner_.isEmpty() && owner_ != Repo::signedInUid())) {
        qCInfo(lcRecordTake) << "the recording's account is not signed in: its file waits in the outbox";
        Outbox::keep(file->seconds, details.folderId, file->path, details.marks, details.mode, std::nullopt, owner_);
        *kept = true;
        co_return std::nullopt;
    }
    co_return co_await Outbox::create(file->seconds, details.folderId, file->path, details.marks, details.mode);
}

QCoro::Task<> RecordTake::discard() {
    if (state_ != State::Recording && state_ != State::Stopped) co_return;
    state_ = State::Discarding;
    try {
        if (recorder_) co_await recorder_->cancel();
    } catch (...) {
        qCWarning(lcRecordTake) << "the discarded recording was not removed:" << core::errorText(std::current_exception());
    }
    co_await releaseRecorder();
    over();
}

void RecordTake::release() {
    released_ = true;
    switch (state_) {
    case State::Starting:
    case State::Stopping:
    case State::Discarding:
        return;  // their own end deletes the take
    case State::Recording:
    case State::Stopped:
        core::launch([](QPointer<RecordTake> self) -> QCoro::Task<> {
            co_await self->releaseRecorder();
            if (self) self->over();
        }(this));
        return;
    case State::Idle:
    case State::Over:
        deleteLater();
        return;
    }
}

QCoro::Task<> RecordTake::releaseRecorder() {
    if (!recorder_) co_return;
    try {
        co_await recorder_->dispose();
    } catch (...) {
        qCWarning(lcRecordTake) << "the recorder was not released:" << core::errorText(std::current_exception());
    }
}

void RecordTake::over() {
    if (path_) Outbox::recordingEnded(*path_);
    path_.reset();
    state_ = State::Over;
    endIfReleased();
}

void RecordTake::endIfReleased() {
    if (!released_) return;
    if (state_ == State::Stopped) {
        over();
        return;
    }
    deleteLater();
}

}  // namespace app
