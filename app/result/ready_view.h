#pragma once
// What the recording screen shows once a recording is ready: header, actions, banners, the pinned tabs, the player
// bar when the audio is on this device and the ask button. The screen keeps one view per processing time and hands
// it every later row of that time.
#include "app/data/records/models.h"

#include <QWidget>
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
    // What the last load brought: the transcript, and the summary (none before the first load, and for a
    // recording without one).
    [[nodiscard]] const QList<Segment>& segments() const;
    [[nodiscard]] const std::optional<Summary>& summary() const;

    // Loads the transcript and the summary again (both at once); the waiting text shows until both are in, or
    // the failure with a retry when either fails. A result that arrives after the view has gone is dropped.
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
    [[nodiscard]] QString _summaryText() const;
    [[nodiscard]] QString _transcriptText() const;
    void _changeMode();
    void _addPhotos();
    void _rename();
    void _delete();
    void _pdf();

signals:
    // A load has ended with content shown.
    void loaded();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
