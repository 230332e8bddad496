// Exam preparation: the menu of kinds for a shelf, a quiz question answered wrongly with its explanation and
// source, a flip card's front and back, and ticket answers with two tickets the lectures do not cover. The
// material is handed to the page as the server's reply would be.
#include "app/learning/prepare_parts.h"
#include "app/learning/prepare_screen.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using app::PrepareScreen;

// A folder scope; the recording fields stay at their defaults.
PrepareScreen::Scope shelf() {
    return {.folderId = QStringLiteral("f-math"), .folderName = QStringLiteral("Математический анализ, второй семестр, лекции Петрова")};
}

// A single recording's scope, with the folder fields left at their defaults.
PrepareScreen::Scope lecture() {
    return {.recordingId = QStringLiteral("r-1"),
            .recordingTitle = QStringLiteral("Лекция 7. Теоремы о среднем: Ролль, Лагранж, Коши и их геометрический смысл")};
}

// The answer is a zero-based index into options: 2 is the third option, the equal values at the
// ends. The second question has no explanation or source, so the page shows one question that has
// them and one that does not.
QJsonArray quiz() {
    return {QJsonObject{{"q", "Какое условие теоремы Ролля отличает её от теоремы Лагранжа о конечных приращениях?"},
                        {"options", QJsonArray{"Функция непрерывна на отрезке [a, b]", "Функция дифференцируема на интервале (a, b)",
                                               "Значения функции на концах отрезка равны: f(a) = f(b)",
                                               "Производная функции ограничена на всём отрезке"}},
                        {"answer", 2},
                        {"explain", "Теорема Ролля — частный случай теоремы Лагранжа: при f(a) = f(b) наклон хорды равен нулю, "
                                    "и найдётся точка, где касательная горизонтальна. Непрерывность и дифференцируемость "
                                    "нужны в обеих теоремах."},
                        {"source", "Лекция 7, 24:15"}},
            QJsonObject{{"q", "Второй вопрос"}, {"options", QJsonArray{"а", "б"}}, {"answer", 0}}};
}

// Three cards; only the first is turned in the back scene, so the other two keep their front side.
QJsonArray cards() {
    return {QJsonObject{{"front", "Теорема Лагранжа о конечных приращениях"},
                        {"back", "Если f непрерывна на [a, b] и дифференцируема на (a, b), то существует точка ξ ∈ (a, b), "
                                 "в которой f'(ξ) = (f(b) − f(a)) / (b − a): касательная параллельна хорде."}},
            QJsonObject{{"front", "Правило Лопиталя"}, {"back", "Предел отношения функций равен пределу отношения производных."}},
            QJsonObject{{"front", "Формула Тейлора"}, {"back", "Разложение функции в многочлен с остаточным членом."}}};
}

// Four tickets, one for each shape a reply can take: found with two sources, a sources list with
// no found key, found false with an empty answer, and found false with no answer key at all.
QJsonArray tickets() {
    return {QJsonObject{{"ticket", "1. Предел функции. Определение по Коши и по Гейне, их эквивалентность"},
                        {"answer", "Число A называется пределом функции f в точке a, если для любого ε > 0 найдётся δ > 0 такое, "
                                   "что из 0 < |x − a| < δ следует |f(x) − A| < ε. Преподаватель подчеркнул, что на экзамене "
                                   "нужно уметь доказать эквивалентность определений."},
                        {"found", true},
                        {"sources", QJsonArray{"Лекция 2, 12:40", "Лекция 3, 05:10"}}},
            QJsonObject{{"ticket", "2. Теорема Ролля"},
                        {"answer", "Если функция непрерывна на отрезке, дифференцируема внутри и принимает на концах равные "
                                   "значения, то её производная где-то обращается в ноль."},
                        {"sources", QJsonArray{"Лекция 7, 18:02"}}},
            QJsonObject{{"ticket", "3. Равномерная непрерывность. Теорема Кантора"}, {"answer", ""}, {"found", false}},
            QJsonObject{{"ticket", "4. Несобственные интегралы второго рода и признаки их сходимости"}, {"found", false}}};
}

// The page starts with no kind chosen (nullopt) and is then handed the kind and items as one
// reply, without going through a request.
PrepareScreen* withReply(PrepareScreen::Scope scope, const QString& kind, const QJsonArray& items) {
    auto* page = new PrepareScreen(std::move(scope), std::nullopt);
    page->showReply(kind, items);
    return page;
}

// The correct option of the first question is index 2, so answering 1 gives the wrong-answer state
// with its explanation; the 100 ms spin lets the page handle the answer before the picture.
void answeredWrongly(QWidget* view) {
    if (auto* q = view->findChild<app::Quiz*>()) q->answer(1);
    shot::spinUntil([] { return false; }, 100);
}

// Turns card 0, the first of the three, and then spins the loop for 100 ms.
void turned(QWidget* view) {
    if (auto* c = view->findChild<app::Cards*>()) c->flip(0);
    shot::spinUntil([] { return false; }, 100);
}

// The hidden parts named ticketMore are shown for at most the first two found, in the order
// findChildren returns them.
void unfolded(QWidget* view) {
    const QList<QWidget*> more = view->findChildren<QWidget*>(QStringLiteral("ticketMore"));
    for (int i = 0; i < more.size() && i < 2; ++i) more[i]->show();
    shot::spinUntil([] { return false; }, 100);
}

}  // namespace

// The menu is the page with a folder scope and no kind given.
SHOT_SCENE(prepare_menu, {.build = [] { return new PrepareScreen(shelf(), std::nullopt); }});
SHOT_SCENE(prepare_quiz_answered, {.build = [] { return withReply(lecture(), QStringLiteral("quiz"), quiz()); }, .after = answeredWrongly});
SHOT_SCENE(prepare_card_front, {.build = [] { return withReply(lecture(), QStringLiteral("cards"), cards()); }});
SHOT_SCENE(prepare_card_back, {.build = [] { return withReply(lecture(), QStringLiteral("cards"), cards()); }, .after = turned});
// Here a kind is passed to the constructor instead of nullopt, and no reply is handed over.
SHOT_SCENE(prepare_tickets_input, {.build = [] { return new PrepareScreen(shelf(), QStringLiteral("tickets")); }});
// Built from the folder scope, with the four tickets as the reply and then two of them unfolded.
SHOT_SCENE(prepare_tickets, {.build = [] { return withReply(shelf(), QStringLiteral("tickets"), tickets()); }, .after = unfolded});
