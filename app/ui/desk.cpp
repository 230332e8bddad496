#include "app/ui/desk.h"

#include "app/data/repo/repo.h"
#include "core/error.h"
#include "core/preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonValue>
#include <QTimer>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcDesk, "kelvora.desk", QtCriticalMsg)

bool Desk::sizesLoaded_ = false;

namespace {
// The selected shelf and the open recording are the signed-in account's: the next account starts afresh.
void watchSignOut() {
    static const bool hooked = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] { Desk::reset(); });
        return true;
    }();
    Q_UNUSED(hooked);
}
}  // namespace

core::Observable<double>& Desk::sideW() {
    static core::Observable<double> v(kSideDefault);
    return v;
}
core::Observable<double>& Desk::chatW() {
    static core::Observable<double> v(kChatDefault);
    return v;
}
core::Observable<QString>& Desk::shelf() {
    static core::Observable<QString> v(QStringLiteral("all"));
    watchSignOut();
    return v;
}
core::Observable<DeskRecording>& Desk::recording() {
    static core::Observable<DeskRecording> v;
    watchSignOut();
    return v;
}

int Desk::winWidth(const QWidget* context) {
    if (!context) return 0;
    // Qt's widget sizes are already logical pixels (physical size over the device pixel ratio).
    return context->window()->width();
}

bool Desk::isWide(const QWidget* context) { return isWideWidth(winWidth(context)); }

double Desk::chatFor(double w) { return std::clamp(chatW().value(), kChatMin, std::max(kChatMin, w - kSideMin - kCentreFree)); }

double Desk::sideFor(double w) {
    return std::clamp(sideW().value(), kSideMin, std::max(kSideMin, w - chatFor(w) - kCentreFree));
}

double Desk::dragSide(double w, double dx) {
    return std::clamp(sideFor(w) + dx, kSideMin, std::max(kSideMin, std::min(kSideMax, w - chatFor(w) - kCentreFree)));
}

double Desk::dragChat(double w, double dx) {
    return std::clamp(chatFor(w) - dx, kChatMin, std::max(kChatMin, std::min(kChatMax, w - sideFor(w) - kCentreFree)));
}

namespace {
// A stored width: a finite number, else the default; then clamped. A NaN would survive a clamp and break the row.
double storedWidth(const char* key, double fallback, double lo, double hi) {
    const QJsonValue v = core::Preferences::instance().value(QString::fromLatin1(key));
    double d = v.isDouble() ? v.toDouble() : fallback;
    if (!std::isfinite(d)) d = fallback;
    return std::clamp(d, lo, hi);
}
}  // namespace

QCoro::Task<> Desk::loadSizes() {
    if (sizesLoaded_) co_return;
    sizesLoaded_ = true;
    try {
        const double side = storedWidth(kSideKey, kSideDefault, kSideMin, kSideMax);
        const double chat = storedWidth(kChatKey, kChatDefault, kChatMin, kChatMax);
        sideW().set(side);
        chatW().set(chat);
    } catch (...) {
        // The defaults stay for the rest of the run.
        qCWarning(lcDesk) << "the pane widths could not be read:" << core::errorText(std::current_exception());
    }
    co_return;
}

QCoro::Task<> Desk::saveSizes() {
    try {
        core::Preferences::instance().set(QString::fromLatin1(kSideKey), sideW().value());
        core::Preferences::instance().set(QString::fromLatin1(kChatKey), chatW().value());
    } catch (...) {
        // The widths in memory stay as set.
        qCWarning(lcDesk) << "the pane widths could not be stored:" << core::errorText(std::current_exception());
    }
    co_return;
}

void Desk::reset() {
    sizesLoaded_ = false;
    sideW().setIfChanged(kSideDefault);
    chatW().setIfChanged(kChatDefault);
    shelf().setIfChanged(QStringLiteral("all"));
    if (recording().value()) recording().set(nullptr);
}

// ---- the recording on screen ----

DeskShown::DeskShown(QWidget* view, Recording recording) : QObject(view), view_(view), recording_(std::move(recording)) {
    view->installEventFilter(this);
    if (view->isVisible()) QTimer::singleShot(0, this, [this] { publish(); });
}

DeskShown::~DeskShown() { withdraw(); }

void DeskShown::setRecording(Recording recording) {
    recording_ = std::move(recording);
    if (mine_) publish();
}

bool DeskShown::eventFilter(QObject* o, QEvent* e) {
    if (o == view_ && e->type() == QEvent::Show) {
        // After the frame: the page that covers this one may be on its way in.
        QTimer::singleShot(0, this, [this] {
            if (view_ && view_->isVisible()) publish();
        });
    } else if (o == view_ && e->type() == QEvent::Hide) {
        withdraw();
    }
    return false;
}

void DeskShown::publish() {
    mine_ = std::make_shared<const Recording>(recording_);
    Desk::recording().set(mine_);
}

void DeskShown::withdraw() {
    if (!mine_) return;
    const DeskRecording mine = std::exchange(mine_, nullptr);
    // After the frame, so a view coming into sight in the same frame publishes first and keeps its recording.
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [mine] {
            if (Desk::recording().value() == mine) Desk::recording().set(nullptr);
        });
}

}  // namespace app
