#pragma once
// What the recording screen shows once a recording is ready: header, actions, banners, the pinned tabs, the player
// bar when the audio is on this device and the ask button. The screen keeps one view per processing time and hands
// it every later row of that time.
#include "app/data/records/recording.h"
#include "app/data/records/summary.h"
#include "app/data/records/transcript.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace kit {
class MenuButton;
class StickyTabsScroll;
}  // namespace kit

namespace app {

class ReadyHeader;

class ReadyView : public QWidget {
    Q_OBJECT
public:
    explicit ReadyView(Recording recording, QWidget* parent = nullptr);
    ~ReadyView() override;

    [[nodiscard]] const Recording& recording() const;
    // A later row with the same processing time: header, heart and transcript names follow; tab and scroll stay.
    void setRecording(const Recording& recording);
    // The app bar actions of the view (the heart, the menu); owned by the view, placed by the screen.
    [[nodiscard]] QList<QWidget*> appBarActions() const;
    [[nodiscard]] kit::MenuButton* menu() const;
    // What the load has brought: the transcript so far (whole once transcriptComplete()), and the summary (none
    // before the first load, and for a recording without one).
    [[nodiscard]] const QList<Segment>& segments() const;
    [[nodiscard]] bool transcriptComplete() const;
    [[nodiscard]] const std::optional<Summary>& summary() const;
    // Runs then once the whole transcript is in: at once when it is, else when its last page has arrived. An
    // action that reads the transcript waits so, and never sees a part of it. A second ask with the same name
    // while waiting takes the first one's place (one share, one dialog, the PDF last chosen); a failed load or
    // the view's going drops what waits, and after a failed load (the failure and its retry on screen) nothing
    // is kept.
    void afterTranscript(const QString& name, std::function<void()> then);

    // Loads the summary and the transcript again; the waiting text shows until the summary is in and the tabs
    // show then, the transcript arriving page by page into its tab; the failure of either shows the failure with
    // a retry. A result that arrives after the view has gone is dropped. Ends with the transcript.
    QCoro::Task<> reload();
    // Waiting for a load or for an action that ends in one; the text shown then (empty: "Открываю…").
    [[nodiscard]] bool loading() const;
    void setBusy(const QString& text);
    // Test API: the content once loaded (none while waiting or after a failure), its header, and whether the tabs
    // were given a way to play from a moment (only with the audio file on this device).
    [[nodiscard]] kit::StickyTabsScroll* tabs() const;
    [[nodiscard]] ReadyHeader* header() const;
    [[nodiscard]] bool seeks() const;

    // The result actions on this view (result_actions.cpp): the share texts, and the actions of the menu, of the
    // action row and of the photos banner, each started without waiting. The PDF sheet opens only once a summary
    // is loaded.
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString transcriptText() const;
    void changeMode();
    void addPhotos();
    void rename();
    void remove();
    void pdf();

signals:
    // A load has its content shown: the header, the tabs and the summary (the transcript may still be arriving).
    void loaded();
    // The whole transcript of the load is in, and in its tab when that tab is made.
    void transcriptLoaded();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
