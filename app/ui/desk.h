#pragma once
// The process-wide desktop state that the shell and the screens read: the wanted pane widths and their storage,
// the selected shelf, the recording open in the centre pane, and the width test for the desktop layout.
#include "app/data/records/recording.h"
#include "core/observable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace app {

// The recording whose result view is open in the centre pane. The pointer itself is the identity: a result view
// that is rebuilt for the same recording publishes a fresh one, so an older view's clearing cannot undo it.
using DeskRecording = std::shared_ptr<const Recording>;

class Desk {
public:
    Desk() = delete;

    static constexpr int kWideFrom = 1100;
    static constexpr double kSideMin = 190, kSideMax = 380, kSideDefault = 232;
    static constexpr double kChatMin = 320, kChatMax = 720, kChatDefault = 400;
    static constexpr double kCentreFree = 460;
    static constexpr int kCentreMax = 880;
    static constexpr int kGrip = 7;
    static constexpr const char* kSideKey = "desk_side_w";
    static constexpr const char* kChatKey = "desk_chat_w";

    // Wanted widths (what the user set); the widths used come from sideFor/chatFor.
    static core::Observable<double>& sideW();
    static core::Observable<double>& chatW();
    // "all", "inbox", "fav" or a shelf id.
    static core::Observable<QString>& shelf();
    static core::Observable<DeskRecording>& recording();
    // The widths have been read from preferences in this run.
    static bool sizesLoaded_;

    // The logical width of the window that holds context (not the widget's own: the home screen may sit in the
    // desktop frame's column).
    static int winWidth(const QWidget* context);
    static bool isWide(const QWidget* context);
    static bool isWideWidth(int windowWidth) { return windowWidth >= kWideFrom; }
    static double chatFor(double w);
    static double sideFor(double w);
    // The wanted widths a splitter drag by dx gives at window width w.
    static double dragSide(double w, double dx);
    static double dragChat(double w, double dx);

    // Reads the widths once per run (the flag is set before anything else, so a second call does nothing).
    static QCoro::Task<> loadSizes();
    // Writes both widths; a failure is not reported.
    static QCoro::Task<> saveSizes();
    // Tests and sign-out: back to the defaults of a fresh run.
    static void reset();
};

// Keeps Desk::recording on the recording a view shows while the view is on screen: published after each frame in
// which the view comes into sight, again at once with every new value of the recording while it is in sight, and
// cleared after the frame in which the view leaves sight or goes, unless another view has published meanwhile.
class DeskShown : public QObject {
public:
    DeskShown(QWidget* view, Recording recording);
    ~DeskShown() override;
    void setRecording(Recording recording);
    // What this view published last (none while it is out of sight).
    [[nodiscard]] const DeskRecording& published() const { return mine_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void publish();
    void withdraw();
    QPointer<QWidget> view_;
    Recording recording_;
    DeskRecording mine_;
};

}  // namespace app
