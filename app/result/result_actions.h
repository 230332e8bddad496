#pragma once
// What a user does with a ready recording from its result view: share the summary or the transcript as text, put
// it on a shelf, get a new summary in another mode or with the board photos, rename it, delete it, and export the
// PDF. The view's own members (ReadyView::changeMode and the others) start these; they keep no data of their own
// and reach the view only through a guard, since the view may go while any of them waits.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/transcript.h"
#include "app/result/pdf_sheet.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace kit { class MenuButton; }

namespace app {

class ReadyView;

// "Title\n\nSummary\n" with the decisions and the open questions as bullet lists, and the sign-off with the
// product site's host name last; the empty text when there is no summary.
QString summaryShareText(const Recording& recording, const std::optional<Summary>& summary);
// One paragraph per turn, "[MM:SS] Name: the turn's texts", the turns apart by an empty line; empty without a
// transcript.
QString transcriptShareText(const Recording& recording, const QList<Segment>& segments);

// The app bar's three-dot menu of the view: its six entries, each running its action on the view.
kit::MenuButton* resultMenu(ReadyView* view);

namespace result_actions {

// Hands a text to the system's share facility; where it was copied to the clipboard, a snack bar says so.
QCoro::Task<> shareText(QPointer<QWidget> anchor, QString text, QString subject);
QCoro::Task<> changeMode(QPointer<ReadyView> view, QString mode);
QCoro::Task<> addPhotos(QPointer<ReadyView> view);
QCoro::Task<> rename(QPointer<ReadyView> view);
QCoro::Task<> remove(QPointer<ReadyView> view);
QCoro::Task<> pdf(QPointer<ReadyView> view);
// Builds the document in the chosen template and saves, shares or prints it.
QCoro::Task<> runPdf(QPointer<ReadyView> view, PdfChoice choice);

}  // namespace result_actions
}  // namespace app
