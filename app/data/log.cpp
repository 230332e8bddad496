/*
 * Defines the logging categories that the header declares, giving each its name and its default
 * threshold.
 */
#include "app/data/log.h"

namespace app {

// With QtCriticalMsg as the third argument, debug, info and warning messages are off by default;
// only critical ones show until a logging rule turns a level on.
Q_LOGGING_CATEGORY(lcRepo, "kelvora.repo", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRepoRec, "kelvora.repo.recordings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStorage, "kelvora.storage", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRecorder, "kelvora.recorder", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSession, "kelvora.session", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcOutbox, "kelvora.outbox", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUpload, "kelvora.upload", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcNotify, "kelvora.notify", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUpdate, "kelvora.update", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcRecords, "kelvora.records", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcMeeting, "kelvora.meeting", QtCriticalMsg)

}  // namespace app
