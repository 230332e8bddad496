#pragma once
// The services' logging categories, one per service. All are silent unless switched on with QT_LOGGING_RULES
// (e.g. "kelvora.*=true"): the application writes no log of its own, but a failure a service absorbs must still
// be findable. Nothing logged here carries a token, a one-time code or a password.
#include <QLoggingCategory>

namespace app {

Q_DECLARE_LOGGING_CATEGORY(lcRepo)       // kelvora.repo
Q_DECLARE_LOGGING_CATEGORY(lcRepoRec)    // kelvora.repo.recordings
Q_DECLARE_LOGGING_CATEGORY(lcStorage)    // kelvora.storage
Q_DECLARE_LOGGING_CATEGORY(lcRecorder)   // kelvora.recorder
Q_DECLARE_LOGGING_CATEGORY(lcSession)    // kelvora.session
Q_DECLARE_LOGGING_CATEGORY(lcOutbox)     // kelvora.outbox
Q_DECLARE_LOGGING_CATEGORY(lcUpload)     // kelvora.upload
Q_DECLARE_LOGGING_CATEGORY(lcNotify)     // kelvora.notify
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)     // kelvora.update
Q_DECLARE_LOGGING_CATEGORY(lcRecords)    // kelvora.records
Q_DECLARE_LOGGING_CATEGORY(lcMeeting)    // kelvora.meeting

}  // namespace app
