// The chat with Орви: an empty conversation about a lecture with its starter questions, a long conversation about
// the library (long questions, answers of several paragraphs, a failure notice, Орви thinking over the next
// question), and the desktop assistant panel beside the home screen; at the phone width the home screen's ask
// opens the same conversation as a page; and dictation while it listens.
#include "app/assistant/chat_composer.h"
#include "app/assistant/chat_history.h"
#include "app/assistant/chat_screen.h"
#include "app/data/repo/repo.h"
#include "app/shell/home_screen.h"
#include "app/ui/desk.h"
#include "core/config.h"
#include "core/preferences.h"
#include "fakes/fake_api.h"
#include "engine/plugin_registry.h"
#include "kit/navigator.h"
#include "plugins/fake_audio_capture.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

using app::ChatHistory;
using app::chatMessage;

void privatePrefs() {
    static QTemporaryDir dir;
    core::Preferences::instance().useFolder(dir.path());
}

// An API server that takes its time over every question, so the chat that asks one shows Орви thinking.
void slowApi() {
    static fakes::FakeApi api;
    static const bool listening = [] {
        if (!api.listen()) return false;
        api.setDelay(QStringLiteral("/chat"), 600000);
        return true;
    }();
    if (listening) core::mutableConfig().apiUrl = api.url();
}

void signedIn(bool admin) {
    app::Profile p;
    p.displayName = QStringLiteral("Анна");
    p.onboarded = true;
    p.isAdmin = admin;
    app::Repo::me().set(p);
}

app::Recording lecture() {
    app::Recording r;
    r.id = QStringLiteral("rec-lecture");
    r.mode = QStringLiteral("lecture");
    r.status = QStringLiteral("ready");
    r.title = QStringLiteral("Линейная алгебра: собственные значения, собственные векторы и диагонализация матриц");
    return r;
}

QWidget* page(app::ChatScreen* chat) {
    auto* p = new kit::Page;
    auto* box = new QVBoxLayout(p);
    box->setContentsMargins(0, 0, 0, 0);
    chat->setBackButton(true);
    box->addWidget(chat);
    return p;
}

void fillLibrary() {
    const auto c = ChatHistory::of(QStringLiteral("library"));
    if (c->size() > 0) return;
    c->append(chatMessage(QStringLiteral("user"),
                          QStringLiteral("Что я пообещала клиентам на встречах за последние две недели и к какому сроку?")));
    c->append(chatMessage(
        QStringLiteral("assistant"),
        QStringLiteral("За две недели было три встречи с клиентами, и в каждой вы взяли на себя обязательства.\n\n"
                       "На встрече с «Северной логистикой» 3 марта вы обещали прислать обновлённое коммерческое "
                       "предложение со скидкой за годовой контракт до пятницы, 7 марта.\n\n"
                       "На звонке с Ириной из «Медиагруппы» — подготовить план запуска рекламной кампании в регионах "
                       "и согласовать бюджет с финансовым отделом до 12 марта.\n\n"
                       "На планёрке 10 марта вы сказали, что проверите договор поставки и вернёте правки юристам.")));
    c->append(chatMessage(QStringLiteral("user"), QStringLiteral("Составь письмо «Северной логистике»")));
    c->append(chatMessage(QStringLiteral("assistant"),
                          QStringLiteral("Не получилось ответить: Exception: Ошибка сервера 502"),
                          app::ChatEntry::FailedAnswer));
    c->append(chatMessage(QStringLiteral("user"), QStringLiteral("Спасибо!")));
    c->append(chatMessage(QStringLiteral("assistant"), QStringLiteral("Пожалуйста! Напомнить о сроках в пятницу утром?")));
}

QWidget* chatEmpty() {
    ChatHistory::clear();
    signedIn(true);
    return page(new app::ChatScreen(lecture()));
}

QWidget* chatConversation() {
    ChatHistory::clear();
    signedIn(true);
    slowApi();
    fillLibrary();
    return page(new app::ChatScreen);
}

// The next question is on its way: Орви thinks.
void askAgain(QWidget* view) {
    if (auto* chat = view->findChild<app::ChatScreen*>())
        chat->send(QStringLiteral("А что с договором поставки: юристы уже ответили или нужно им напомнить ещё раз?"));
}

// Dictation: the field says it listens, the mic is the red stop; into an empty field, or a half-written question.
void dictateInto(QWidget* view, const QString& text) {
    static const bool fakes = [] {
        engine::PluginRegistry::instance().set<plugins::AudioRecording>(std::make_shared<plugins::FakeAudioRecording>());
        engine::PluginRegistry::instance().set<plugins::Permissions>(std::make_shared<plugins::FakePermissions>());
        return true;
    }();
    Q_UNUSED(fakes);
    auto* chat = view->findChild<app::ChatScreen*>();
    if (!chat) return;
    chat->composer()->setText(text);
    chat->mic();
    shot::spinUntil([chat] { return chat->listening(); }, 2000);
}

void dictate(QWidget* view) {
    dictateInto(view, QStringLiteral("Напомни, что мы решили по бюджету на рекламу в регионах и кто должен "
                                     "согласовать его с финансовым отделом до конца месяца, и"));
}

QWidget* chatPanel() {
    privatePrefs();
    ChatHistory::clear();
    app::Desk::reset();
    signedIn(false);
    app::Repo::folders().set({});
    fillLibrary();
    return new app::HomeScreen;
}

// The home screen's ask: in the desktop layout the panel is already there; at the phone width it opens a page.
void askFromHome(QWidget* view) {
    auto* home = static_cast<app::HomeScreen*>(view);
    if (!app::Desk::isWide(home)) home->openSearch();
}

SHOT_SCENE(chat_empty, {.build = chatEmpty});
SHOT_SCENE(chat_conversation, {.build = chatConversation, .after = askAgain});
SHOT_SCENE(chat_dictation, {.build = chatEmpty, .after = dictate});
SHOT_SCENE(chat_dictation_empty, {.build = chatEmpty, .after = [](QWidget* v) { dictateInto(v, QString()); }});
SHOT_SCENE(chat_panel, {.build = chatPanel, .after = askFromHome, .wide = true});

}  // namespace
