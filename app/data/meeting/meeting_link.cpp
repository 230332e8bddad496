#include "app/data/meeting/meeting_link.h"

#include "app/data/delivery/rec_session.h"
#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "backend/transport.h"
#include "core/error.h"
#include "core/launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorowebsocket.h>

namespace app {
namespace {

std::optional<MeetingLink::TestLaunch>& testLaunch() {
    static std::optional<MeetingLink::TestLaunch> launch;
    return launch;
}

QString resourceText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcMeeting) << "script missing from the resources:" << path;
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

QString droppedText() { return QStringLiteral("окно встречи закрылось"); }
QString silentText() { return QStringLiteral("окно встречи не ответило"); }

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Whatever answers on the debugging port names the address to connect to: only the browser's own endpoint on
// this machine and this port is taken, never a page elsewhere.
bool isOwnDebugger(const QUrl& url, quint16 port) {
    const QString host = url.host().toLower();
    return url.isValid() && url.scheme() == QLatin1String("ws") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) && url.port() == port &&
           url.userInfo().isEmpty();
}

QString sourceOf(const QString& link) {
    return QUrl(link).host().contains(QLatin1String("telemost"), Qt::CaseInsensitive) ? QStringLiteral("telemost")
                                                                                        : QStringLiteral("jitsi");
}

// A name as the page gives it, made fit to be shown and to be part of a key: every control character (the key's
// separator among them), tab and line break becomes a space; then trimmed and cut, never inside a pair.
QString cleanName(QString name) {
    for (QChar& c : name) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    name = name.trimmed();
    if (name.size() > MeetingLink::kMaxNameLength) {
        name.truncate(MeetingLink::kMaxNameLength);
        if (name.back().isHighSurrogate()) name.chop(1);
        name = name.trimmed();
    }
    return name;
}

// A list of the page's names, or none when it is not a list of strings.
std::optional<QStringList> names(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString()) return std::nullopt;
        const QString name = cleanName(item.toString());
        if (!name.isEmpty() && out.size() < MeetingLink::kMaxPeople) out << name;
    }
    return out;
}

QJsonArray entry(qint64 ms, const QStringList& speakers) { return QJsonArray{ms, QJsonArray::fromStringList(speakers)}; }

qsizetype compactSize(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact).size(); }

// Takes an evaluation out of the waiting list however the wait ends. Its reply object goes later: the wait may
// end inside that object's own signal.
struct PendingEntry {
    QMap<int, QPointer<MeetingReply>>& pending;
    int id;
    MeetingReply* reply;
    ~PendingEntry() {
        pending.remove(id);
        reply->deleteLater();
    }
};

}  // namespace

bool SpeakerTimeline::add(qint64 ms, const QStringList& speakers) {
    const QString key = speakers.join(QChar(0x0001));
    if (key == lastKey_) return true;
    if (full_) return false;
    const QJsonArray e = entry(ms, speakers);
    const qsizetype size = compactSize(e) + 1;  // and its comma
    if (entries_.size() + 1 >= kMaxEntries || bytes_ + size + kClosingBytes > kMaxBytes) {
        // Once full, always full: a later, smaller entry would leave a gap where speakers went unnoted.
        full_ = true;
        qCWarning(lcMeeting) << "speaker timeline full at" << entries_.size() << "entries; later changes are not noted";
        return false;
    }
    lastKey_ = key;
    bytes_ += size;
    entries_.append(e);
    return true;
}

void SpeakerTimeline::close(qint64 ms) { entries_.append(entry(ms, {})); }

void SpeakerTimeline::clear() { *this = SpeakerTimeline(); }

MeetingLink& MeetingLink::i() {
    static MeetingLink* link = new MeetingLink;
    return *link;
}

MeetingLink::MeetingLink() {
    RecSession::MeetingWatch watch;
    watch.start = [](std::function<std::chrono::microseconds()> elapsed, std::function<bool()> paused) {
        MeetingLink::i().startWatching(std::move(elapsed), std::move(paused));
    };
    watch.stop = []() -> QCoro::Task<std::optional<QJsonObject>> { co_return MeetingLink::i().stopWatching(); };
    RecSession::setMeetingWatch(std::move(watch));
    // The meeting and its participants belong to the user who opened it: the next account's recordings do not
    // watch it. A recording still running is stopped by the session, which takes the watch's result itself.
    connect(&Repo::account(), &AccountEvents::signedOut, this, &MeetingLink::forget);
}

void MeetingLink::setTestLaunch(std::optional<TestLaunch> launch) {
    testLaunch() = std::move(launch);
    // A connection to the browser on the previous port says nothing about the one on the next.
    i().dropSocket();
}

QString MeetingLink::launchProfile() {
    return testLaunch() && !testLaunch()->profileDir.isEmpty() ? testLaunch()->profileDir : profileDir();
}

std::optional<MeetingLink::Endpoint> MeetingLink::announcedEndpoint() {
    // Two short lines: the port, and the browser endpoint's path.
    QFile f(QDir(launchProfile()).filePath(QStringLiteral("DevToolsActivePort")));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = f.read(4096).split('\n');
    bool ok = false;
    const uint port = lines.value(0).trimmed().toUInt(&ok);
    const QString path = QString::fromLatin1(lines.value(1).trimmed());
    if (!ok || port == 0 || port > 65535 || !path.startsWith(QLatin1String("/devtools/browser/")) ||
        path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('#')))
        return std::nullopt;
    return Endpoint{static_cast<quint16>(port), path};
}

const QString& MeetingLink::speakerProbe() {
    static const QString script = resourceText(QStringLiteral(":/meeting/probe.js"));
    return script;
}

const QString& MeetingLink::pageDumpScript() {
    static const QString script = resourceText(QStringLiteral(":/meeting/page_dump.js"));
    return script;
}

void MeetingLink::setLink(const QString& link) {
    if (link_ == link) return;
    link_ = link;
    dropSocket();
}

void MeetingLink::forget() {
    link_.reset();
    dropSocket();
}

// ---- the browser ----

std::optional<QString> MeetingLink::edge() {
#ifdef Q_OS_WIN
    for (const char* path : {"C:/Program Files (x86)/Microsoft/Edge/Application/msedge.exe",
                             "C:/Program Files/Microsoft/Edge/Application/msedge.exe"}) {
        if (QFileInfo(QString::fromLatin1(path)).isFile()) return QDir::toNativeSeparators(QString::fromLatin1(path));
    }
#else
    for (const char* name : {"microsoft-edge", "microsoft-edge-stable", "chromium", "chromium-browser"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
#endif
    return std::nullopt;
}

QString MeetingLink::profileDir() {
    QString base;
#ifdef Q_OS_WIN
    base = qEnvironmentVariable("LOCALAPPDATA");
#endif
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::toNativeSeparators(QDir(base).filePath(QStringLiteral("Kelvora/meeting-browser")));
}

QStringList MeetingLink::browserArguments(const QString& profile, const QString& link) {
    // No argument admits other web origins to the debugging endpoint: our socket sends no Origin header.
    // Port 0: the browser takes a free port and names it in its profile, which is ours alone.
    return {QStringLiteral("--remote-debugging-port=0"),
            QStringLiteral("--user-data-dir=") + profile,
            QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-features=msImplicitSignin,msEdgeSyncConsent"),
            QStringLiteral("--window-size=1280,800"),
            QStringLiteral("--app=") + link};
}

bool MeetingLink::openWindow(const QString& link) {
    if (!isHttp(QUrl(link))) {
        qCWarning(lcMeeting) << "not an http(s) meeting link; the browser is not started";
        return false;
    }
    const std::optional<QString> program = edge();
    if (!program) return false;
    const QString profile = launchProfile();
    // The profile keeps the sign-in to the meeting service: the user's alone from its first moment.
    const QFileInfo where(profile);
    const auto own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!where.isDir() && !(QDir().mkpath(where.absolutePath()) && QDir().mkdir(profile, own))) {
        qCWarning(lcMeeting) << "the meeting browser's profile folder cannot be made:" << profile;
        return false;
    }
#ifndef Q_OS_WIN
    if (!QFile::setPermissions(profile, own)) {
        qCWarning(lcMeeting) << "the meeting browser's profile folder cannot be made private:" << profile;
        return false;
    }
#endif
    QStringList args = browserArguments(profile, link);
    if (testLaunch()) args << testLaunch()->extraArgs;
    QProcess process;
    process.setProgram(*program);
    process.setArguments(args);
    // The browser outlives us; it must not hold our output open (a caller reading it would wait for the browser).
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcMeeting) << "the meeting browser did not start:" << *program;
        return false;
    }
    browserPid_ = pid;
    return true;
}

// ---- the connection ----

QCoro::Task<QWebSocket*> MeetingLink::pageSocket() {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) co_return socket_.data();
    if (connecting_) {
        const QString error = co_await qCoro(this, &MeetingLink::connectSettled);
        if (!error.isEmpty()) throw core::Error(error);
        if (!socket_) throw core::Error(noWindowText());
        co_return socket_.data();
    }
    connecting_ = true;
    QWebSocket* socket = nullptr;
    QString error;
    try {
        socket = co_await openPage();
    } catch (...) {
        error = core::errorText(std::current_exception());
        if (error.isEmpty()) error = noWindowText();
    }
    connecting_ = false;
    emit connectSettled(error);
    if (!error.isEmpty()) throw core::Error(error);
    co_return socket;
}

QCoro::Task<QWebSocket*> MeetingLink::openPage() {
    const std::optional<Endpoint> endpoint = announcedEndpoint();
    if (!endpoint) {
        qCDebug(lcMeeting) << "the browser has named no debugging port in its profile";
        throw core::Error(noWindowText());
    }
    const quint16 debugPort = endpoint->port;
    const quint64 connection = connection_;
    QByteArray body;
    {
        QNetworkAccessManager network;
        // A system proxy must never carry loopback traffic.
        network.setProxy(QNetworkProxy::NoProxy);
        const QString root = QStringLiteral("http://127.0.0.1:%1").arg(debugPort);
        // The port file may be left from a browser that has gone, and its port taken by another program since:
        // only the browser that wrote the file knows the endpoint path written beside the port.
        const backend::Reply version = co_await backend::send(&network, "GET", QNetworkRequest(QUrl(root + QStringLiteral("/json/version"))), {},
                                                              std::chrono::milliseconds(kListMs), kMaxListBytes);
        const QString browserSocket =
            version.json().toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString();
        const QUrl browserUrl(browserSocket);
        if (version.status != 200 || !isOwnDebugger(browserUrl, debugPort) || browserUrl.path() != endpoint->browserPath) {
            qCDebug(lcMeeting) << "the debugging port is not the started browser's:" << version.errorString;
            throw core::Error(noWindowText());
        }
        const backend::Reply list = co_await backend::send(&network, "GET", QNetworkRequest(QUrl(root + QStringLiteral("/json/list"))), {},
                                                           std::chrono::milliseconds(kListMs), kMaxListBytes);
        if (list.status != 200) {
            qCDebug(lcMeeting) << "no target list:" << list.errorString;
            throw core::Error(noWindowText());
        }
        body = list.body;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QList<QJsonObject> pages;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject target = v.toObject();
        if (target.value(QStringLiteral("type")).toString() == QLatin1String("page") &&
            target.value(QStringLiteral("url")).toString().startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            pages << target;
    }
    if (pages.isEmpty()) throw core::Error(noWindowText());
    // The meeting's own page when it is listed; the service may have moved on to another host, and then the
    // newest page, which the browser lists first.
    const QString host = link_ ? QUrl(*link_).host() : QString();
    QJsonObject chosen = pages.first();
    if (!host.isEmpty()) {
        for (const QJsonObject& page : pages) {
            if (page.value(QStringLiteral("url")).toString().contains(host, Qt::CaseInsensitive)) {
                chosen = page;
                break;
            }
        }
    }
    const QUrl address(chosen.value(QStringLiteral("webSocketDebuggerUrl")).toString());
    if (!isOwnDebugger(address, debugPort)) {
        qCWarning(lcMeeting) << "refused a debugger address off this machine or port:" << address.host() << address.port();
        throw core::Error(noWindowText());
    }

    QPointer<QWebSocket> socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setProxy(QNetworkProxy::NoProxy);
    // A reply past this closes the socket; the next probe connects again.
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket_ == socket) onMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket && socket_ == socket)
            dropSocket();
        else if (socket)
            socket->deleteLater();
    });
    const bool open = co_await qCoro(socket.data()).open(address, std::chrono::milliseconds(kListMs));
    // A meeting opened meanwhile has a page of its own: the next call looks for it.
    if (!open || !socket || socket->state() != QAbstractSocket::ConnectedState || connection != connection_) {
        if (socket) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        throw core::Error(noWindowText());
    }
    socket_ = socket;
    co_return socket.data();
}

void MeetingLink::dropSocket() {
    ++connection_;
    QPointer<QWebSocket> socket = std::exchange(socket_, nullptr);
    // Whoever waits for a reply on it learns at once that none will come.
    failPending(droppedText());
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void MeetingLink::failPending(const QString& error) {
    const auto waiting = std::exchange(pending_, {});
    for (const QPointer<MeetingReply>& reply : waiting)
        if (reply) emit reply->settled(QJsonObject(), error);
}

void MeetingLink::onMessage(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue idValue = message.value(QStringLiteral("id"));
    // Protocol events carry no id; a late reply's id is no longer waited for.
    if (!idValue.isDouble()) return;
    const double number = idValue.toDouble();
    const int id = static_cast<int>(number);
    if (static_cast<double>(id) != number) return;
    const QPointer<MeetingReply> reply = pending_.take(id);
    if (reply) emit reply->settled(message, QString());
}

QCoro::Task<QJsonValue> MeetingLink::eval(QString expression) {
    QWebSocket* socket = co_await pageSocket();
    const int id = ++nextId_;
    auto* reply = new MeetingReply;
    pending_.insert(id, reply);
    const PendingEntry entry{pending_, id, reply};
    QJsonObject params;
    params.insert(QStringLiteral("expression"), expression);
    params.insert(QStringLiteral("returnByValue"), true);
    QJsonObject request;
    request.insert(QStringLiteral("id"), id);
    request.insert(QStringLiteral("method"), QStringLiteral("Runtime.evaluate"));
    request.insert(QStringLiteral("params"), params);
    const QString text = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (socket->sendTextMessage(text) <= 0) throw core::Error(droppedText());
    const auto settled = co_await qCoro(reply, &MeetingReply::settled, std::chrono::milliseconds(kEvalMs));
    if (!settled) throw core::Error(silentText());
    const auto& [message, error] = *settled;
    if (!error.isEmpty()) throw core::Error(error);
    const QJsonValue outer = message.value(QStringLiteral("result"));
    const QJsonValue inner = outer.toObject().value(QStringLiteral("result"));
    const QJsonValue value = inner.toObject().value(QStringLiteral("value"));
    co_return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// ---- the watch ----

MeetingLink::Probe MeetingLink::readProbe(const QJsonValue& value) {
    const QJsonObject o = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    const std::optional<QStringList> speaking = names(o.value(QStringLiteral("sp")));
    const std::optional<QStringList> all = names(o.value(QStringLiteral("all")));
    const QJsonValue me = o.value(QStringLiteral("me"));
    if (!speaking || !all || !me.isString()) return {};
    Probe p;
    // Only someone the page shows can be speaking.
    for (const QString& name : *speaking)
        if (all->contains(name)) p.speaking << name;
    // Sorted by UTF-16 code units, as the page sorts them, so one set of speakers always gives one key.
    std::sort(p.speaking.begin(), p.speaking.end());
    p.speaking.erase(std::unique(p.speaking.begin(), p.speaking.end()), p.speaking.end());
    p.all = *all;
    p.me = cleanName(me.toString());
    return p;
}

void MeetingLink::startWatching(std::function<std::chrono::microseconds()> elapsed, std::function<bool()> paused) {
    if (timer_) stopWatching();
    if (!link_) return;
    ++generation_;
    elapsed_ = std::move(elapsed);
    paused_ = std::move(paused);
    watched_ = *link_;
    timeline_.clear();
    people_.clear();
    peopleSeen_.clear();
    me_.reset();
    ticks_ = 0;
    busy_ = false;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(kProbeMs);
    connect(timer_.get(), &QTimer::timeout, this, [this] { core::launch(tick()); });
    timer_->start();
}

std::optional<QJsonObject> MeetingLink::stopWatching() {
    const bool wasWatching = timer_ != nullptr;
    timer_.reset();
    ++generation_;
    busy_ = false;
    std::optional<QJsonObject> result;
    if (wasWatching && ticks_ > 0 && !people_.isEmpty()) {
        if (elapsed_) timeline_.close(static_cast<qint64>(elapsed_().count() / 1000));
        QJsonObject t;
        t.insert(QStringLiteral("source"), sourceOf(watched_));
        t.insert(QStringLiteral("me"), me_ ? QJsonValue(*me_) : QJsonValue());
        t.insert(QStringLiteral("people"), QJsonArray::fromStringList(people_));
        t.insert(QStringLiteral("tl"), timeline_.entries());
        result = t;
    }
    elapsed_ = {};
    paused_ = {};
    return result;
}

QCoro::Task<> MeetingLink::tick() {
    if (busy_ || !timer_ || (paused_ && paused_())) co_return;
    busy_ = true;
    const quint64 generation = generation_;
    QJsonValue value;
    try {
        value = co_await eval(speakerProbe());
    } catch (...) {
        // The window may be closed or busy; the next tick tries again and the recording goes on.
        qCDebug(lcMeeting) << "probe failed:" << core::errorText(std::current_exception());
    }
    // A probe sent during an earlier watch says nothing about this one.
    if (generation != generation_) co_return;
    busy_ = false;
    if (!value.isString()) co_return;
    const Probe probe = readProbe(value);
    ++ticks_;
    for (const QString& name : probe.all) {
        if (people_.size() >= kMaxPeople) break;
        if (!peopleSeen_.contains(name)) {
            peopleSeen_.insert(name);
            people_ << name;
        }
    }
    if (!probe.me.isEmpty()) me_ = probe.me;
    // Names past the cap of people are in no list of the recording, so no entry names them either.
    QStringList speaking;
    for (const QString& name : probe.speaking)
        if (peopleSeen_.contains(name)) speaking << name;
    const qint64 ms = elapsed_ ? static_cast<qint64>(elapsed_().count() / 1000) : 0;
    timeline_.add(ms, speaking);
}

}  // namespace app
