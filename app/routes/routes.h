#pragma once
// How one screen opens another. Every route takes the widget it is opened from: the shell decides where a page
// stands (the desktop centre pane or the whole window), and each feature fills the routes of its own screens in
// its folder, so a screen opens another feature's screen through this header alone.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace app::routes {

// ---- where pages stand (filled by shell/) ----

// Shows the page where the layout wants it: on the desktop centre pane's navigator in the desktop layout, so that
// the sidebar and the assistant panel stay visible, else over the whole window. Outside a home screen: on the
// nearest navigator above from.
void show(QWidget* from, QWidget* page);
// Shows the page over the whole window in either layout. Outside a home screen: on the outermost navigator above
// from.
void showOverWindow(QWidget* from, QWidget* page);
// The page on screen in the pane where show() would put a page opened from from (a page over the whole window
// covers the centre pane); nullptr when there is none.
QWidget* shownPage(QWidget* from);

// ---- screens ----

// The recording screen, opened with a recording id alone (result/). When that recording's screen is the page
// already on screen there, it stays as it is: no second copy.
void openRecording(QWidget* from, const QString& recordingId);
// Whether the page on screen where from opens pages is that recording's screen (result/).
bool showsRecording(QWidget* from, const QString& recordingId);

// What an assistant chat is about: one recording, one shelf, or (neither) the whole library.
struct ChatScope {
    std::optional<QString> recordingId;
    std::optional<QString> folderId;
};
// The assistant chat (assistant/).
void openChat(QWidget* from, const ChatScope& scope);
// The spoken English free talk over the whole window (assistant/); onClosed runs once it has been closed.
void openFreeTalk(QWidget* from, std::function<void()> onClosed);

// Preparation for a test or an exam from one recording (learning/).
void openPrepare(QWidget* from, const QString& recordingId);
// What a preparation is made from: one recording, one shelf, or (neither) the whole library.
struct PrepareSource {
    std::optional<QString> recordingId;
    std::optional<QString> folderId;
};
// Where a preparation opens: on the menu of kinds, or straight into one of them.
enum class PrepareStart { Menu, Quiz, Cards, Tickets, Drill };
// Preparation from a recording, a shelf or the whole library (learning/).
void openPrepareFor(QWidget* from, const PrepareSource& source, PrepareStart start = PrepareStart::Menu);
// The English practice as a page of its own, with a back bar that its tab does not need (learning/).
void openEnglish(QWidget* from);

// The phone record page, always over the whole window (recording/).
void openRecordPage(QWidget* from, const QString& mode, const std::optional<QString>& folderId);
// The meeting by link (recording/).
void openMeeting(QWidget* from);

// What an import of audio files makes: plain recordings, or call recordings.
enum class ImportKind { Audio, Call };
// Where imported files go and what they become: a shelf (none: no shelf), the mode of the new rows (none: the
// kind's default).
struct ImportTarget {
    std::optional<QString> mode;
    std::optional<QString> folderId;
    ImportKind kind = ImportKind::Audio;
};
// The import of audio files (library/).
void openImport(QWidget* from, const ImportTarget& target);

// The support chat (account/).
void openSupport(QWidget* from);

// The notification settings (organiser/).
void openNotificationSettings(QWidget* from);

// ---- the tab pages and onboarding: built by their features, placed by the shell or the root ----

// What the Today page hands back to the home screen.
struct TodayHooks {
    // Record with a proposed mode (through the start sheet).
    std::function<void(const QString& mode)> onRecord;
    // Ask the assistant about all recordings.
    std::function<void()> onAsk;
    // Import a call recording.
    std::function<void()> onImportCall;
};
QWidget* todayPage(TodayHooks hooks);  // library/
QWidget* recordingsPage();             // library/
// The desktop sidebar's shelf list; onShelf with the chosen id ("all", "inbox", "fav" or a shelf's). Its rows show
// the selection only while it is told that the recordings tab is shown (library/).
QWidget* deskShelves(std::function<void(const QString& id)> onShelf);
void setDeskShelvesActive(QWidget* shelves, bool active);
QWidget* tasksPage();                  // organiser/
QWidget* calendarPage();               // organiser/
QWidget* profilePage();                // account/ (settings)
QWidget* englishPage();                // learning/
// Onboarding of a profile that has not been through it; onDone when it is finished (account/).
QWidget* onboardingPage(std::function<void()> onDone);

}  // namespace app::routes
