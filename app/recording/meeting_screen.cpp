/*
 * Builds the meeting-by-link page and carries out its three actions. A typed link passes through
 * normaliseLink before MeetingLink opens it in a separate browser window. In refresh, opened_,
 * admin_, sampling_ and status_ decide which buttons show and what they say, and every change to
 * them is followed by refresh, directly or through showStatus. Recording goes to RecSession in the
 * wide layout and to the record page otherwise. The snapshot coroutine reads the meeting page
 * thirty times, writes the result through writeSnapshots and reports it in the status line,
 * holding the screen only through a QPointer that is checked after the wait.
 */
#include "app/recording/meeting_screen.h"

#include "app/data/delivery/rec_session.h"
#include "app/data/meeting/meeting_link.h"
#include "app/data/repo/repo.h"
#include "app/recording/meeting_style.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "app/ui/page_scroll.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcMeetingPage, "kelvora.meeting.page", QtCriticalMsg)

namespace s = meeting_style;
namespace m = kit::metrics;

namespace {

const char* const kIntro =
    "Вставьте ссылку на встречу Телемоста, Jitsi, Google Meet или Zoom. Встреча откроется в отдельном окне, а "
    "Келвора запишет разговор. В Телемосте и Jitsi Орви подпишет участников их именами.";
const char* const kOpened =
    "Встреча открыта в отдельном окне. В первый раз войдите там в свой аккаунт Яндекса — вход сохранится. Когда "
    "будете на встрече, нажмите «Начать запись»: Келвора запишет разговор и подпишет участников именами из "
    "Телемоста.";
const char* const kNoBrowser = "Не найден Microsoft Edge — он нужен для окна встречи.";
const char* const kNotALink = "Это не ссылка на встречу: нужен адрес, который начинается с http:// или https://";
const char* const kNoSound = "Нет доступа к микрофону или звуку компьютера";
const char* const kSampling =
    "Пишу снимки 60 секунд. Откройте в окне встречи экран звонка с плитками участников и говорите по очереди…";

// Thirty snapshots with a two-second pause after each take about 60 s, the length that the
// sampling text and the button label promise.
constexpr int kSnapshots = 30;
constexpr std::chrono::milliseconds kSnapshotGap(2000);

// A scheme as typed: letters first, then what a scheme may hold, and a colon not followed by a digit (that is a
// host with a port, "meet.example.org:8443/r").
const QRegularExpression& schemePrefix() {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(?!\\d)"));
    return re;
}

// Appends "skip_app=1" to the query as typed, before any fragment, so every other byte of the link stays.
QString withSkipApp(const QString& link) {
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    const QString base = hash < 0 ? link : link.left(hash);
    const QString fragment = hash < 0 ? QString() : link.mid(hash);
    QString joined;
    if (!base.contains(QLatin1Char('?')))
        joined = base + QStringLiteral("?skip_app=1");
    else if (base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&')))
        joined = base + QStringLiteral("skip_app=1");
    else
        joined = base + QStringLiteral("&skip_app=1");
    return joined + fragment;
}

// What takeSnapshots gathers: each page dump that parsed as a JSON object, in the order taken, and
// the text of the latest failed read, empty when no read failed.
struct Snapshots {
    QJsonArray taken;
    QString lastError;
};

// Thirty page snapshots two seconds apart; holds nothing of the screen, which may close meanwhile.
QCoro::Task<Snapshots> takeSnapshots() {
    Snapshots out;
    for (int n = 0; n < kSnapshots; ++n) {
        try {
            // Each read runs the page-dump script in the meeting window. The value counts only
            // when it is a string that parses as a JSON object; anything else is dropped without a
            // note.
            const QJsonValue value = co_await MeetingLink::i().eval(MeetingLink::pageDumpScript());
            if (value.isString()) {
                const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
                if (doc.isObject()) out.taken.append(doc.object());
            }
        } catch (...) {
            out.lastError = core::errorText(std::current_exception());
            // Only the last failure is shown, and only when no snapshot came at all.
            qCWarning(lcMeetingPage) << "a page snapshot failed:" << out.lastError;
        }
        // The pause follows every attempt, the last one included, whether the read succeeded or
        // threw, so a failure does not shorten the run.
        co_await core::delay(kSnapshotGap);
    }
    co_return out;
}

}  // namespace

std::optional<QString> MeetingScreen::normaliseLink(const QString& typed) {
    QString link = typed.trimmed();
    if (link.isEmpty()) return std::nullopt;
    const QRegularExpressionMatch scheme = schemePrefix().match(link);
    if (!scheme.hasMatch()) link.prepend(QStringLiteral("https://"));
    const QUrl url(link);
    const QString name = url.scheme();
    if (!url.isValid() || (name != QLatin1String("http") && name != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    // Only a host containing "telemost" gets the parameter, and only once: a link that already
    // carries skip_app is returned as typed.
    if (url.host().contains(QLatin1String("telemost")) &&
        !QUrlQuery(url.query(QUrl::FullyEncoded)).hasQueryItem(QStringLiteral("skip_app")))
        link = withSkipApp(link);
    return link;
}

QString MeetingScreen::writeSnapshots(const QJsonArray& snapshots) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents location nothing is written. Otherwise the Kelvora folder is made, with
    // any missing parents, before the file.
    if (documents.isEmpty()) throw core::Error(QStringLiteral("не найдена папка документов"));
    const QString folder = QDir(documents).filePath(QStringLiteral("Kelvora"));
    if (!QDir().mkpath(folder))
        throw core::Error(QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(
        QStringLiteral("meet_%1.json").arg(core::now().toMSecsSinceEpoch()));
    // QSaveFile writes to a temporary file and puts it at the path only on commit, so a failed
    // write leaves no partial file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw core::Error(file.errorString());
    // An empty array is still written, as "[]".
    const QByteArray body = QJsonDocument(snapshots).toJson(QJsonDocument::Compact);
    if (file.write(body) != body.size() || !file.commit()) throw core::Error(file.errorString());
    return QDir::toNativeSeparators(path);
}

MeetingScreen::MeetingScreen(QWidget* parent) : kit::Page(QStringLiteral("Встреча по ссылке"), parent) {
    setObjectName(QStringLiteral("meetingScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new kit::AppBar(QStringLiteral("Встреча по ссылке")));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m::pagePadding, m::spacing, m::pagePadding, s::kPageBottom);
    column->setSpacing(s::kGap);

    auto* intro = new kit::TextLabel(QString::fromUtf8(kIntro),
                                     kit::text(m::bodyPx, 400, kit::Role::Muted, s::kIntroLineHeight));
    intro->setObjectName(QStringLiteral("meetingIntro"));
    column->addWidget(intro);
    column->addSpacing(s::kIntroAfter);

    kit::TextFieldOptions options;
    options.hint = QStringLiteral("https://telemost.yandex.ru/j/12345678901234");
    options.iconName = QStringLiteral("link");
    field_ = new kit::TextField(options);
    field_->setObjectName(QStringLiteral("meetingLinkField"));
    // The field starts with the link MeetingLink keeps, so coming back to the page shows the
    // meeting opened earlier.
    field_->setText(MeetingLink::i().link().value_or(QString()));
    // A long link shows where it goes: its beginning.
    field_->lineEdit()->setCursorPosition(0);
    connect(field_, &kit::TextField::submitted, this, [this](const QString&) { open(); });
    column->addWidget(field_);

    // The text is left empty here because refresh sets it from opened_. The same goes for the
    // snapshot button's text.
    open_ = new kit::Button(QString());
    open_->setObjectName(QStringLiteral("meetingOpen"));
    open_->setIconName(QStringLiteral("open_in_new"));
    connect(open_, &QAbstractButton::clicked, this, [this] { open(); });
    column->addWidget(open_);

    record_ = new kit::Button(QStringLiteral("Начать запись"));
    record_->setObjectName(QStringLiteral("meetingRecord"));
    record_->setIconName(QStringLiteral("fiber_manual_record"));
    connect(record_, &QAbstractButton::clicked, this, [this] { startRecording(); });
    column->addWidget(record_);

    sample_ = new kit::Button(QString(), kit::Button::Kind::Outlined);
    sample_->setObjectName(QStringLiteral("meetingSample"));
    sample_->setIconName(QStringLiteral("radar"));
    // The longest label of the page: a size smaller keeps it whole at phone width.
    sample_->setLabelFont(s::kSampleLabelPx, s::kSampleLabelWeight);
    connect(sample_, &QAbstractButton::clicked, this, [this] {
        // A click during a run is ignored here, and sample checks sampling_ again itself.
        if (!sampling_) core::launch(this, sample(this), {});
    });
    column->addWidget(sample_);

    statusLabel_ = new kit::TextLabel(QString(), kit::text(m::smallPx, 400, kit::Role::Muted, s::kStatusLineHeight));
    statusLabel_->setObjectName(QStringLiteral("meetingStatus"));
    // Selectable, so a written file's path or an error text can be copied.
    statusLabel_->setSelectable(true);
    column->addWidget(statusLabel_);
    column->addStretch(1);

    box->addWidget(pageScroll(QStringLiteral("meetingScroll"), content), 1);

    // A meeting opened earlier in this run is still there to record.
    opened_ = MeetingLink::i().link().has_value();
    // Each profile change recomputes admin_ and redraws the buttons; a missing profile counts as
    // not admin.
    Repo::me().subscribe(this, [this](const std::optional<Profile>& me) {
        admin_ = me && me->isAdmin;
        refresh();
    });
    // The current profile is also read here, so the first refresh does not depend on when the
    // subscription first calls back.
    admin_ = Repo::me().value() && Repo::me().value()->isAdmin;
    refresh();
}

void MeetingScreen::refresh() {
    // Record appears only once a meeting has been opened, and snapshots only for an admin as well.
    // The snapshot button stays disabled during a run, and the status line stays hidden until some
    // status is set.
    open_->setText(opened_ ? QStringLiteral("Открыть ещё раз") : QStringLiteral("Открыть встречу"));
    record_->setVisible(opened_);
    sample_->setVisible(opened_ && admin_);
    sample_->setEnabled(!sampling_);
    sample_->setText(sampling_ ? QStringLiteral("Пишу снимки…") : QStringLiteral("Снимок страницы для разработчика (60 с)"));
    statusLabel_->setText(status_.value_or(QString()));
    statusLabel_->setVisible(status_.has_value());
}

void MeetingScreen::showStatus(const QString& text) {
    status_ = text;
    refresh();
}

void MeetingScreen::open() {
    const QString typed = field_->text().trimmed();
    // An empty field does nothing at all, and the status line keeps whatever it showed.
    if (typed.isEmpty()) return;
    const std::optional<QString> link = normaliseLink(typed);
    // Only a web address goes to the browser: anything else could make it open a local file or another program.
    if (!link) {
        showStatus(QString::fromUtf8(kNotALink));
        return;
    }
    MeetingLink& meeting = MeetingLink::i();
    // The link is stored before the browser check, so it stays remembered even when no window can
    // be opened.
    meeting.setLink(*link);
    if (!MeetingLink::edge()) {
        showStatus(QString::fromUtf8(kNoBrowser));
        return;
    }
    // When the window does not open, nothing changes on screen and opened_ stays as it was.
    if (!meeting.openWindow(*link)) return;
    opened_ = true;
    showStatus(QString::fromUtf8(kOpened));
}

void MeetingScreen::startRecording() {
    if (!Desk::isWide(this)) {
        // The phone layout's record page records without watching the meeting.
        routes::openRecordPage(this, QStringLiteral("auto"), std::nullopt);
        return;
    }
    // The desktop layout starts the recording session; a failure there comes back as a snack bar
    // from startSession.
    core::launch(this, startSession(this), {});
}

QCoro::Task<> MeetingScreen::startSession(QPointer<MeetingScreen> self) {
    bool ok = false;
    try {
        // The session starts the speaker watch on the opened meeting by itself.
        ok = co_await RecSession::i().start(QStringLiteral("auto"));
    } catch (...) {
        qCWarning(lcMeetingPage) << "the meeting's recording did not start:"
                                 << core::errorText(std::current_exception());
        ok = false;
    }
    // A start that throws counts as a failed one. The notice appears only when the start failed
    // and the screen still exists after the wait.
    if (ok || !self) co_return;
    kit::SnackArgs notice;
    notice.text = QString::fromUtf8(kNoSound);
    notice.durationMs = s::kNoSoundMs;
    kit::showSnack(self, notice);
}

QCoro::Task<> MeetingScreen::sample(QPointer<MeetingScreen> self) {
    // This guard repeats the button's check, so a second start during a run returns at once.
    if (!self || self->sampling_) co_return;
    self->sampling_ = true;
    self->showStatus(QString::fromUtf8(kSampling));
    const Snapshots shots = co_await takeSnapshots();
    QString path;
    std::optional<QString> writeFailure;
    try {
        // The file is written even if the screen closed during the run, because the snapshots hold
        // nothing of it; only the report needs the screen.
        path = writeSnapshots(shots.taken);
    } catch (...) {
        writeFailure = core::errorText(std::current_exception());
    }
    if (!self) co_return;
    self->sampling_ = false;
    // Order of the report: a write failure comes first, then the count and path when any snapshot
    // came, and otherwise the last read failure, though the file then still holds an empty array.
    if (writeFailure)
        self->showStatus(QStringLiteral("Не удалось записать снимки: ") + *writeFailure);
    else if (!shots.taken.isEmpty())
        self->showStatus(QStringLiteral("Готово (%1 снимков): %2").arg(QString::number(shots.taken.size()), path));
    else
        self->showStatus(QStringLiteral("Не удалось прочитать окно встречи: ") + shots.lastError);
}

}  // namespace app
