#pragma once
// What the recording screen shows once a recording is ready: header, actions, banners, the pinned tabs, the player
// bar when the audio is on this device and the ask button. The screen keeps one view per processing time and hands
// it every later row of that time.
#include "app/data/records/models.h"

#include <QWidget>

namespace app {

class ReadyView : public QWidget {
    Q_OBJECT
public:
    explicit ReadyView(Recording recording, QWidget* parent = nullptr);
    ~ReadyView() override;

    [[nodiscard]] const Recording& recording() const;
    // A later row with the same processing time: header, heart and transcript names follow; tab and scroll stay.
    void setRecording(const Recording& recording);
    // The app bar actions of the view (the heart; the menu later); owned by the view, placed by the screen.
    [[nodiscard]] QList<QWidget*> appBarActions() const;

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
