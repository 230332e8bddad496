// The account's glossary and support chat opened from their routes on the home screen: a glossary of twenty-five
// names of companies, products and colleagues; a long conversation with the support team over several days (long
// messages both ways, a date line at each new day); and the empty conversation with its topics. The rows come from
// the fake backend over loopback, as the application reads them; the desktop width shows the pages in the centre
// pane.
#include "app/account/support_screen.h"
#include "app/account/vocabulary_screen.h"
#include "app/data/repo/repo.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "kit/field.h"
#include "backend/client.h"
#include "fakes/fake_backend.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const char* const kTerms[] = {
    "ООО «Северо-Западная логистическая компания»",
    "Константин Эдуардович Преображенский",
    "DocuSeal",
    "Маргарита Вениаминовна Ковальчук-Ольшанская",
    "Келвора Бизнес",
    "АО «Уральский завод точного машиностроения»",
    "скоринговая модель",
    "Святослав Игоревич",
    "Kubernetes",
    "ГК «Восточный экспресс»",
    "Анастасия Дмитриевна Верещагина",
    "диаризация",
    "ПАО «Сибирская генерирующая компания»",
    "Ярослава Полищук",
    "Confluence",
    "технико-экономическое обоснование",
    "Эльвира Рашидовна Хабибуллина",
    "НИУ ВШЭ",
    "Роспотребнадзор",
    "Всеволод Аркадьевич Зильберштейн",
    "мерчандайзинг",
    "ИП Тимофеев",
    "Bitrix24",
    "Людмила Станиславовна Огородникова",
    "лид-скоринг",
};

struct Line {
    int day;  // days before today
    int hour, minute;
    bool mine;
    const char* text;
};

const Line kConversation[] = {
    {5, 10, 12, true,
     "Здравствуйте! После обновления запись совещания длиной почти два часа третий день висит в статусе «Обрабатывается». "
     "Интернет стабильный, перезапускать приложение пробовала."},
    {5, 11, 40, false,
     "Добрый день, Ольга! Спасибо, что написали. Видим эту запись: файл дошёл целиком, но распознавание остановилось на "
     "середине из-за сбоя на нашей стороне. Уже перезапустили обработку — итог появится в течение часа."},
    {5, 12, 5, true, "Спасибо, итог пришёл!"},
    {3, 9, 30, true,
     "Ещё вопрос. В расшифровке фамилию нашего директора пишет по-разному: то «Преображенский», то «Преображинский». "
     "Можно как-то это поправить?"},
    {3, 9, 34, true, "И название компании тоже путает."},
    {3, 14, 2, false,
     "Да, для этого есть словарь терминов: Настройки → «Словарь терминов». Добавьте туда фамилии коллег и названия "
     "компаний — Орви учтёт их и в расшифровке, и в резюме. Для уже готовых записей можно запустить пересборку итога."},
    {3, 14, 20, true, "Добавила, в новой записи всё правильно. Очень удобно 👍"},
    {1, 18, 45, true,
     "Идея: было бы здорово, если бы задачи из совещаний можно было сразу отправлять в наш таск-трекер, а не "
     "переписывать вручную. У нас в отделе продаж каждую планёрку набирается по десять-пятнадцать поручений."},
    {0, 10, 3, false,
     "Отличная идея, передали её команде продукта. Интеграции с таск-трекерами уже в плане на весну — напишем вам, "
     "когда можно будет попробовать первой."},
    {0, 10, 15, true, "Ура, будем ждать!"},
};

// A fake backend with one signed-in user, made once for each kind of scene.
struct World {
    SignedIn in;
    bool ok = false;

    World(const QString& email, bool full) : in(email) {
        if (!in.ok) return;
        in.backend.updateRow(QStringLiteral("profiles"), in.uid, {{"onboarded", true}});
        if (full) fill();
        ok = true;
    }
    void fill() {
        const QDateTime start = QDateTime(QDate::currentDate().addDays(-40), QTime(9, 0));
        int i = 0;
        for (const char* t : kTerms)
            in.backend.insertRow(QStringLiteral("vocabulary"),
                                 {{"user_id", in.uid},
                                  {"term", QString::fromUtf8(t)},
                                  {"created_at", start.addSecs(3600 * i++).toUTC().toString(Qt::ISODateWithMs)}});
        for (const Line& l : kConversation) {
            const QDateTime at(QDate::currentDate().addDays(-l.day), QTime(l.hour, l.minute));
            QJsonObject row{{"user_id", in.uid},
                            {"direction", l.mine ? "in" : "out"},
                            {"text", QString::fromUtf8(l.text)},
                            {"created_at", at.toUTC().toString(Qt::ISODateWithMs)}};
            if (!l.mine) row.insert("read_at", at.addSecs(600).toUTC().toString(Qt::ISODateWithMs));
            in.backend.insertRow(QStringLiteral("support_messages"), row);
        }
    }
    static World& full() {
        static World w(QStringLiteral("olga.petrova@example.com"), true);
        return w;
    }
    static World& fresh() {
        static World w(QStringLiteral("new.user@example.com"), false);
        return w;
    }
};

QWidget* homeIn(World& w) { return shot::signedInHome(w.in, QStringLiteral("Ольга")); }

QWidget* fullHome() { return homeIn(World::full()); }
QWidget* freshHome() { return homeIn(World::fresh()); }

void glossary(QWidget* view) {
    auto* page = new app::VocabularyScreen;
    app::routes::show(view, page);
    spinUntil([&] { return page->terms().size() == int(std::size(kTerms)); });
    spinUntil([] { return false; }, 200);  // the rows lay themselves out
}

void support(QWidget* view) {
    app::routes::openSupport(view);
    auto* page = view->findChild<app::SupportScreen*>();
    if (!page) return;
    spinUntil([&] { return page->loaded(); });
    spinUntil([] { return false; }, 300);  // the bubbles settle and the list scrolls to its end
}

// The beginning of the conversation: the first date line and the first exchange.
void supportTop(QWidget* view) {
    support(view);
    if (auto* page = view->findChild<app::SupportScreen*>()) page->list()->verticalScrollBar()->setValue(0);
}

// A long message being written: the composer grows to its six lines and scrolls beyond them.
void supportWriting(QWidget* view) {
    support(view);
    auto* page = view->findChild<app::SupportScreen*>();
    if (!page) return;
    page->composer()->setText(QStringLiteral(
        "Запись не загружается: при импорте файла из диктофона приложение показывает «Нет соединения с сервером», "
        "хотя интернет работает и другие записи уходят нормально. Файл весит около 300 МБ, длительность — три с "
        "половиной часа, формат M4A. Пробовала перезапускать приложение и компьютер, результат тот же. Подскажите, "
        "есть ли ограничение на размер файла?"));
    spinUntil([] { return false; }, 200);
}

SHOT_SCENE(glossary, {.build = fullHome, .after = glossary, .wide = true});
SHOT_SCENE(support_conversation, {.build = fullHome, .after = support, .wide = true});
SHOT_SCENE(support_conversation_top, {.build = fullHome, .after = supportTop, .wide = true});
SHOT_SCENE(support_writing, {.build = fullHome, .after = supportWriting, .wide = true});
SHOT_SCENE(support_empty, {.build = freshHome, .after = support, .wide = true});

}  // namespace
