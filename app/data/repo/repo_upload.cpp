/*
 * Hands a recording's local audio to Uploader::start and finishes when that call does.
 */
#include "app/data/delivery/uploader.h"
#include "app/data/repo/repo.h"

namespace app {

QCoro::Task<> Repo::uploadAndQueue(QString recordingId, QString localAudioPath) {
    co_await Uploader::start(std::move(recordingId), std::move(localAudioPath));
}

}  // namespace app
