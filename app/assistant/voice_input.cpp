#include "app/assistant/voice_input.h"

namespace app {

struct VoiceInput::Impl {};
VoiceInput::VoiceInput(QObject* parent) : QObject(parent), d(new Impl) {}
VoiceInput::~VoiceInput() { delete d; }
QCoro::Task<bool> VoiceInput::start(std::function<void()>) { co_return false; }
QCoro::Task<std::optional<QString>> VoiceInput::stop() { co_return std::nullopt; }
QCoro::Task<> VoiceInput::cancel() { co_return; }
QCoro::Task<> VoiceInput::dispose() { co_return; }
bool VoiceInput::recording() const { return false; }

struct VoicePlayer::Impl {};
VoicePlayer::VoicePlayer(QObject* parent) : QObject(parent), d(new Impl) {}
VoicePlayer::~VoicePlayer() { delete d; }
QCoro::Task<> VoicePlayer::play(QString) { co_return; }
QCoro::Task<> VoicePlayer::stop() { co_return; }
QCoro::Task<> VoicePlayer::dispose() { co_return; }

}  // namespace app
