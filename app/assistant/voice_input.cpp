#include "app/assistant/voice_input.h"

#include "core/clock.h"
#include "core/error.h"
#include "plugins/audio_playback.h"
#include "plugins/audio_recording.h"
#include "plugins/permissions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <utility>

namespace app {
namespace {

constexpr int kRate = 16000;
constexpr int kLevelSamples = kRate / 10;  // one level event for every 100 ms of audio
constexpr int kWavHeaderBytes = 44;
constexpr double kSpeechDbfs = -38.0;
constexpr qint64 kQuietAfterSpeechMs = 1200;
constexpr qint64 kNoSpeechMs = 8000;
constexpr qint64 kLongestMs = 28000;

QString noMicrophone() { return QStringLiteral("Микрофон недоступен"); }
QString noRecording() { return QStringLiteral("Не удалось записать голос"); }
QString cannotPlay() { return QStringLiteral("Не удалось воспроизвести ответ"); }

// The RIFF header of 16-bit mono PCM at 16 kHz followed by dataBytes of samples.
QByteArray wavHeader(quint32 dataBytes) {
    QByteArray header(kWavHeaderBytes, '\0');
    char* p = header.data();
    const auto tag = [p](int at, const char* fourCc) { std::memcpy(p + at, fourCc, 4); };
    const auto u16 = [p](int at, quint16 v) { qToLittleEndian(v, p + at); };
    const auto u32 = [p](int at, quint32 v) { qToLittleEndian(v, p + at); };
    tag(0, "RIFF");
    u32(4, 36 + dataBytes);
    tag(8, "WAVE");
    tag(12, "fmt ");
    u32(16, 16);           // size of the format chunk
    u16(20, 1);            // PCM
    u16(22, 1);            // channels
    u32(24, kRate);        // samples per second
    u32(28, kRate * 2);    // bytes per second
    u16(32, 2);            // bytes per sample frame
    u16(34, 16);           // bits per sample
    tag(36, "data");
    u32(40, dataBytes);
    return header;
}

// The peak of a block in dBFS: speech is told from quiet by its peaks, and an RMS would read a few decibels lower
// on speech and so move the threshold. Digital silence reads -160.
double peakDbfs(int peak) { return peak == 0 ? -160.0 : 20.0 * std::log10(peak / 32768.0); }

// A new file of the voice folder, created exclusively under an unpredictable name (pattern with XXXXXX).
std::unique_ptr<QTemporaryFile> createVoiceFile(const QString& pattern) {
    const QString folder = voiceFolder();
    if (folder.isEmpty()) return nullptr;
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(pattern));
    if (!file->open()) return nullptr;
    return file;
}

// The one-shot end of one playback: finished, failed or stopped, whichever comes first. Its listener resumes from
// the event loop, never inside the call that ended it, so that a stop or a new play runs to its end first.
class PlaybackEnd : public QObject {
    Q_OBJECT
public:
    void finish(QString error = {}) {
        if (done_) return;
        done_ = true;
        error_ = std::move(error);
        QMetaObject::invokeMethod(this, [this] { emit ended(); }, Qt::QueuedConnection);
    }
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] const QString& error() const { return error_; }

signals:
    void ended();

private:
    bool done_ = false;
    QString error_;
};

std::shared_ptr<PlaybackEnd> newPlaybackEnd() {
    // Released from the event loop: the last owner may let go while the end's own signal is being delivered.
    return {new PlaybackEnd, [](PlaybackEnd* end) { end->deleteLater(); }};
}

}  // namespace

QString voiceFolder() {
    // The shared temporary folder on Linux, so the folder gets a name no one can guess and rights for this user
    // alone; it lives as long as the process.
    static const QTemporaryDir dir(QDir(QDir::tempPath()).filePath(QStringLiteral("kelvora-voice-XXXXXX")));
    return dir.isValid() ? dir.path() : QString();
}

// ---- VoiceInput ----

struct VoiceInput::Impl {
    explicit Impl(VoiceInput* owner) : q(owner) {}

    VoiceInput* q;
    QPointer<plugins::AudioCapture> recorder;
    QMetaObject::Connection levelSub;
    QMetaObject::Connection failureSub;
    std::unique_ptr<QTemporaryFile> path;  // the utterance's WAV; null when not recording
    bool heardSpeech = false;
    QDateTime lastSpeechAt;
    QDateTime startedAt;
    std::function<void()> onEnd;
    bool ended = false;
    quint64 utterance = 0;  // counts utterances, so that an end queued for one never reaches the next
    qint64 dataBytes = 0;
    bool writeFailed = false;
    int blockPeak = 0;
    int blockSamples = 0;
    QByteArray oddByte;  // half a sample left by the last delivery

    void ensureRecorder() {
        if (recorder) return;
        if (const auto recording = plugins::audioRecording()) recorder = recording->createCapture(q);
    }

    void begin(std::unique_ptr<QTemporaryFile> file, std::function<void()> callback) {
        path = std::move(file);
        heardSpeech = false;
        startedAt = lastSpeechAt = core::now();
        onEnd = std::move(callback);
        ended = false;
        ++utterance;
        dataBytes = 0;
        writeFailed = false;
        blockPeak = blockSamples = 0;
        oddByte.clear();
        levelSub = QObject::connect(recorder, &plugins::AudioCapture::samples, q,
                                    [this](const QByteArray& pcm) { take(pcm); });
        // A device that stops delivering ends the utterance: no level would ever end it otherwise.
        failureSub = QObject::connect(recorder, &plugins::AudioCapture::failed, q, [this] { end(); });
    }

    // Ends the recording; the file, if any, is the caller's (and removed with it).
    std::unique_ptr<QTemporaryFile> halt() {
        auto file = std::move(path);
        QObject::disconnect(levelSub);
        QObject::disconnect(failureSub);
        ++utterance;
        if (recorder) recorder->stop();
        return file;
    }

    void take(const QByteArray& pcm) {
        if (!path) return;
        if (path->write(pcm) != pcm.size()) writeFailed = true;
        dataBytes += pcm.size();
        const QByteArray bytes = oddByte.isEmpty() ? pcm : oddByte + pcm;
        const quint64 current = utterance;
        const char* p = bytes.constData();
        const qsizetype whole = bytes.size() & ~qsizetype(1);
        for (qsizetype i = 0; i < whole; i += 2) {
            blockPeak = std::max(blockPeak, std::abs(int(qFromLittleEndian<qint16>(p + i))));
            if (++blockSamples < kLevelSamples) continue;
            const int peak = std::exchange(blockPeak, 0);
            blockSamples = 0;
            level(peakDbfs(peak));
            if (utterance != current) return;  // the level callback stopped the utterance
        }
        oddByte = bytes.mid(whole);
    }

    void level(double dbfs) {
        if (q->onLevel) q->onLevel(std::clamp((55.0 + dbfs) / 45.0, 0.0, 1.0));
        const QDateTime now = core::now();
        if (dbfs > kSpeechDbfs) {
            heardSpeech = true;
            lastSpeechAt = now;
        }
        const qint64 sinceStart = startedAt.msecsTo(now);
        if ((heardSpeech && lastSpeechAt.msecsTo(now) > kQuietAfterSpeechMs) || (!heardSpeech && sinceStart > kNoSpeechMs) ||
            sinceStart > kLongestMs)
            end();
    }

    void end() {
        if (ended) return;
        ended = true;
        // The caller's answer to an end is to stop, which must not run inside the device's delivery.
        QTimer::singleShot(0, q, [this, current = utterance] {
            if (utterance != current || !onEnd) return;
            const auto callback = onEnd;
            callback();
        });
    }
};

VoiceInput::VoiceInput(QObject* parent) : QObject(parent), d(new Impl(this)) { d->ensureRecorder(); }

VoiceInput::~VoiceInput() {
    d->halt();
    delete d;
}

QCoro::Task<bool> VoiceInput::start(std::function<void()> onEnd) { return startIn(this, std::move(onEnd)); }

QCoro::Task<bool> VoiceInput::startIn(QPointer<VoiceInput> self, std::function<void()> onEnd) {
    if (self->recording()) co_return true;
    // Without a permissions plugin the platform has nothing to ask: the device itself tells at its start.
    if (const auto permissions = plugins::permissions()) {
        const bool granted = co_await permissions->requestMicrophone();
        if (!self || !granted) co_return false;
        if (self->recording()) co_return true;  // another start got there meanwhile
    }
    Impl* d = self->d;
    d->ensureRecorder();
    if (!d->recorder) throw core::Error(noMicrophone());
    auto file = createVoiceFile(QStringLiteral("orvi_voice_XXXXXX.wav"));
    if (!file || file->write(wavHeader(0)) != kWavHeaderBytes) throw core::Error(noRecording());
    // Listening before the device starts: it may deliver at once.
    d->begin(std::move(file), std::move(onEnd));
    if (!d->recorder->start()) {
        d->halt();
        throw core::Error(noMicrophone());
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> VoiceInput::stop() {
    if (!d->path) co_return std::nullopt;
    const bool heard = d->heardSpeech;
    const qint64 dataBytes = d->dataBytes & ~qint64(1);
    const bool writeFailed = d->writeFailed;
    const auto file = d->halt();
    if (onLevel) onLevel(0.0);
    if (!heard) {
        file->remove();
        co_return std::nullopt;
    }
    // The sizes are known now; half a sample at the end is cut off.
    const auto size = quint32(std::min<qint64>(dataBytes, 0xFFFFFFFFLL - 36));
    bool ok = !writeFailed && file->resize(kWavHeaderBytes + size) && file->seek(0) &&
              file->write(wavHeader(size)) == kWavHeaderBytes && file->flush() && file->seek(0);
    const QByteArray wav = ok ? file->readAll() : QByteArray();
    ok = ok && wav.size() == kWavHeaderBytes + qint64(size);
    file->remove();
    if (!ok) throw core::Error(noRecording());
    co_return QString::fromLatin1(wav.toBase64());
}

QCoro::Task<> VoiceInput::cancel() { co_await stop(); }

QCoro::Task<> VoiceInput::dispose() {
    co_await cancel();
    if (d->recorder) d->recorder->deleteLater();
    d->recorder = nullptr;
}

bool VoiceInput::recording() const { return d->path != nullptr; }

// ---- VoicePlayer ----

struct VoicePlayer::Impl {
    QPointer<plugins::AudioPlayer> player;
    QString file;                              // the reply being played; empty when none
    std::shared_ptr<PlaybackEnd> stopSignal;  // the end of the playback under way

    void ensurePlayer(QObject* owner) {
        if (player) return;
        if (const auto playback = plugins::audioPlayback()) player = playback->createPlayer(owner);
    }

    // Stops what plays and removes its file (failures ignored); the end of that playback is the caller's to fire.
    std::shared_ptr<PlaybackEnd> halt() {
        if (!file.isEmpty()) {
            // A pause, not the source taken away: taking it away waits for the media framework to settle, up to a
            // second while the first pipeline of a run is still starting, so the screen froze under the tap and
            // the reply went on. A pause takes effect at once, and the next reply's source replaces this one.
            if (player) player->pause();
            QFile::remove(std::exchange(file, QString()));
        }
        return std::exchange(stopSignal, nullptr);
    }
};

VoicePlayer::VoicePlayer(QObject* parent) : QObject(parent), d(new Impl) { d->ensurePlayer(this); }

VoicePlayer::~VoicePlayer() {
    // A play still waiting completes (it touches nothing of this object then).
    if (const auto end = d->halt()) end->finish();
    delete d;
}

QCoro::Task<> VoicePlayer::play(QString base64Mp3) { return playIn(this, std::move(base64Mp3)); }

QCoro::Task<> VoicePlayer::playIn(QPointer<VoicePlayer> self, QString base64Mp3) {
    co_await self->stop();
    if (!self) co_return;
    const auto mp3 = QByteArray::fromBase64Encoding(base64Mp3.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!mp3) throw core::Error(cannotPlay());
    Impl* d = self->d;
    d->ensurePlayer(self);
    if (!d->player) throw core::Error(cannotPlay());
    QString path;
    {
        const auto file = createVoiceFile(QStringLiteral("orvi_reply_XXXXXX.mp3"));
        if (!file || file->write(mp3.decoded) != mp3.decoded.size() || !file->flush()) throw core::Error(cannotPlay());
        file->setAutoRemove(false);
        path = file->fileName();
    }
    d->file = path;
    const auto end = newPlaybackEnd();
    d->stopSignal = end;
    plugins::AudioPlayer* player = d->player;
    // Only what the player reports from here on ends this playback.
    connect(player, &plugins::AudioPlayer::finished, end.get(), [e = end.get()] { e->finish(); });
    connect(player, &plugins::AudioPlayer::failed, end.get(), [e = end.get()] { e->finish(cannotPlay()); });
    player->setSource(path);
    player->play();
    if (!end->done()) co_await qCoro(end.get(), &PlaybackEnd::ended);
    QFile::remove(path);
    if (self) {
        if (self->d->file == path) self->d->file.clear();
        if (self->d->stopSignal == end) self->d->stopSignal.reset();
    }
    if (!end->error().isEmpty()) throw core::Error(end->error());
}

QCoro::Task<> VoicePlayer::stop() {
    if (const auto end = d->halt()) end->finish();
    co_return;
}

QCoro::Task<> VoicePlayer::dispose() {
    co_await stop();
    if (d->player) d->player->deleteLater();
    d->player = nullptr;
}

}  // namespace app

#include "voice_input.moc"
