#pragma once
// The meeting opened by its link: the meeting browser (Microsoft Edge on Windows, a Chromium-family browser on
// Linux) started as an application window with a debugging port on loopback, and the speaker watcher that reads
// the meeting page over the browser's debugging protocol every 400 ms while a desktop recording runs, so that the
// recording goes out with who spoke when. Telemost and Jitsi Meet pages are understood; any other page yields no
// timeline.
//
// The speaker timeline is {"source": "telemost" | "jitsi", "me": own name or null, "people": every name seen in
// first-seen order, "tl": [[t, speakers], …]}: t in whole milliseconds of recorded time (pauses excluded),
// speakers sorted, one entry each time the set changes and a closing [t, []] at the stop. The page is the page's
// word, not ours: names are cleaned and cut, an entry names only people the page showed, and a recording's
// timeline has a bounded number of entries and size.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebSocket;

namespace app {

// The "tl" list of one recording: an entry each time the set of speakers changes, until the list is full; the
// closing entry always has its room.
class SpeakerTimeline {
public:
    // A meeting whose speakers change every two seconds fills it in about three hours.
    static constexpr int kMaxEntries = 5000;
    // Compact JSON bytes of the whole list.
    static constexpr qsizetype kMaxBytes = 256 * 1024;

    // Notes the speakers from ms on when they differ from the last entry's; false when there is no room left.
    bool add(qint64 ms, const QStringList& speakers);
    // The closing [ms, []].
    void close(qint64 ms);
    void clear();
    [[nodiscard]] const QJsonArray& entries() const { return entries_; }

private:
    // Room kept for the closing entry: its time and an empty list.
    static constexpr qsizetype kClosingBytes = 32;

    QJsonArray entries_;
    qsizetype bytes_ = 2;  // "[]"
    // The speakers of the last entry joined by U+0001, which no cleaned name holds.
    QString lastKey_;
    bool full_ = false;
};

// One evaluation waiting for its reply: settled once, with the whole reply or with the failure's text.
class MeetingReply : public QObject {
    Q_OBJECT
signals:
    void settled(const QJsonObject& reply, const QString& error);
};

class MeetingLink : public QObject {
    Q_OBJECT
public:
    // The single instance, created at first use; from then on every desktop recording asks it to watch.
    static MeetingLink& i();

    static constexpr int kProbeMs = 400;
    static constexpr int kEvalMs = 3000;
    static constexpr int kListMs = 2000;
    // What the page hands back is the page's word, not ours: names beyond these are cut.
    static constexpr int kMaxNameLength = 200;
    static constexpr int kMaxPeople = 100;
    // What the debugging endpoint may answer: the target list, and one reply (a page snapshot is the largest).
    static constexpr qint64 kMaxListBytes = 1024 * 1024;
    static constexpr qint64 kMaxMessageBytes = 8 * 1024 * 1024;
    static QString noWindowText() { return QStringLiteral("окно встречи не найдено"); }

    // The normalised meeting link: none until a meeting was opened in this run. A new link leaves the page of the
    // previous one, so the next probe looks for the new page.
    [[nodiscard]] const std::optional<QString>& link() const { return link_; }
    void setLink(const QString& link);
    // No meeting any more (sign-out): later recordings watch nothing until a meeting is opened again.
    void forget();

    // The meeting browser's program: on Windows the first Edge found in its two install folders; on Linux the
    // first of microsoft-edge, microsoft-edge-stable, chromium and chromium-browser on PATH.
    [[nodiscard]] static std::optional<QString> edge();
    // The browser's own profile (it keeps the sign-in to the meeting service between meetings).
    [[nodiscard]] static QString profileDir();
    // The browser chooses its debugging port and writes it, with the path of its browser endpoint, into the
    // profile once it listens. Only what that file names is spoken to: anything else on loopback, whatever port
    // it holds, is not the browser this program started.
    struct Endpoint {
        quint16 port = 0;
        QString browserPath;
    };
    [[nodiscard]] static std::optional<Endpoint> announcedEndpoint();
    // Starts the browser detached on an http(s) link, the profile created private to the user first. False when
    // there is no browser, the profile cannot be made or the program does not start.
    bool openWindow(const QString& link);

    // Starts a watch of the page of link() with readers of the recorded time and of the paused state; a watch
    // still running is stopped first and its result dropped. Without a link nothing is watched.
    void startWatching(std::function<std::chrono::microseconds()> elapsed, std::function<bool()> paused);
    // Ends the watch: the timeline, or none when nothing was watched, no probe answered or nobody was seen.
    std::optional<QJsonObject> stopWatching();

    // The value that a page's expression returns (null when it returns none or throws). Fails with the text of
    // noWindowText() when no meeting page can be reached, and when no reply comes within 3 s or the page goes.
    QCoro::Task<QJsonValue> eval(QString expression);

    // The probe and the developers' page snapshot script, as kept in the resources.
    static const QString& speakerProbe();
    static const QString& pageDumpScript();

    // A probe's answer as far as it can be trusted: "sp" and "all" lists of strings and "me" a string; names
    // cleaned (control characters, tabs and line breaks become spaces, ends trimmed) and cut to kMaxNameLength,
    // lists to kMaxPeople, speakers sorted, without repeats and only among "all". Anything else: nobody speaks.
    struct Probe {
        QStringList speaking;
        QStringList all;
        QString me;
    };
    [[nodiscard]] static Probe readProbe(const QJsonValue& value);

    // The state of the watch (tests, the meeting screen).
    [[nodiscard]] bool watching() const { return timer_ != nullptr; }
    [[nodiscard]] int ticks() const { return ticks_; }
    [[nodiscard]] const QJsonArray& timeline() const { return timeline_.entries(); }
    [[nodiscard]] QString me() const { return me_.value_or(QString()); }

    // Tests: a profile of their own and extra browser arguments (--headless=new); none puts the real values back.
    struct TestLaunch {
        QString profileDir;
        QStringList extraArgs;
    };
    static void setTestLaunch(std::optional<TestLaunch> launch);
    // The process id of the last browser started (tests end it); 0 before any.
    [[nodiscard]] qint64 browserPid() const { return browserPid_; }
    // The argument list for a link, in the browser's order.
    [[nodiscard]] static QStringList browserArguments(const QString& profile, const QString& link);

signals:
    // Ends one connection attempt: empty on success, else the failure's text. Every caller that arrived while the
    // attempt ran waits for this one.
    void connectSettled(const QString& error);

private:
    MeetingLink();
    // The open connection to the meeting page, shared with everyone who asks while it is being made.
    QCoro::Task<QWebSocket*> pageSocket();
    QCoro::Task<QWebSocket*> openPage();
    // One probe.
    QCoro::Task<> tick();
    void onMessage(const QString& text);
    void dropSocket();
    void failPending(const QString& error);
    static QString launchProfile();

    std::optional<QString> link_;
    QPointer<QWebSocket> socket_;
    bool connecting_ = false;
    // Grows each time the connection is given up (a new link, another port, sign-out): a connection made for
    // what was given up is not kept.
    quint64 connection_ = 0;
    int nextId_ = 0;
    QMap<int, QPointer<MeetingReply>> pending_;
    std::unique_ptr<QTimer> timer_;
    bool busy_ = false;
    // Grows with every start and stop of a watch: a probe that returns into a later watch is dropped.
    quint64 generation_ = 0;
    std::function<std::chrono::microseconds()> elapsed_;
    std::function<bool()> paused_;
    // The link being watched: its host names the source, whatever is opened meanwhile.
    QString watched_;
    SpeakerTimeline timeline_;
    QStringList people_;
    QSet<QString> peopleSeen_;
    std::optional<QString> me_;
    int ticks_ = 0;
    qint64 browserPid_ = 0;
};

}  // namespace app
