// The onboarding questionnaire: the first step as a new user sees it, the same step scrolled to many picked
// roles, the shelves of four roles with own shelves of long names, and the editing page opened from the settings.
#include "app/account/onboarding_screen.h"
#include "app/data/repo/repo.h"
#include "kit/field.h"
#include "tools/screenshot/scene_registry.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Each scene gets a new screen, built in the after-sign-in use unless told otherwise; the callback
// handed to it is empty, so nothing happens when it is called.
app::OnboardingScreen* screen(app::OnboardingScreen::Use use = app::OnboardingScreen::Use::AfterSignIn) {
    // No backend: the profile read fails and nothing is prefilled.
    app::Repo::setClient(nullptr);
    return new app::OnboardingScreen([] {}, use);
}

// Writes straight into the line edits behind the name and aliases fields, with the aliases as one
// comma-separated string.
void typeName(app::OnboardingScreen* s) {
    s->state().name->lineEdit()->setText(QStringLiteral("Григорий"));
    s->state().aliases->lineEdit()->setText(QStringLiteral("Гриша, Григорий Павлович"));
}

// Five role ids, each passed to toggleRole once, in this order.
void pickMany(app::OnboardingScreen* s) {
    for (const char* id : {"work", "school", "tutor", "student", "lead"}) s->toggleRole(QString::fromLatin1(id));
}

// Every visible scroll area under the view is moved to its maximum; hidden ones are left where
// they are.
void scrollToEnd(QWidget* view) {
    for (auto* scroll : view->findChildren<QScrollArea*>())
        if (scroll->isVisible()) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
}

// One add field per role is reused: each name is typed into it, then committed by addOwn before
// the next is typed, so the names are added in list order.
void addOwn(app::OnboardingScreen* s, const QString& role, const QStringList& names) {
    for (const QString& n : names) {
        s->state().addFields.value(role)->setText(n);
        s->addOwn(role);
    }
}

QWidget* first() {
    auto* s = screen();
    typeName(s);
    return s;
}

QWidget* picked() {
    auto* s = screen();
    typeName(s);
    pickMany(s);
    return s;
}

// Four roles and a grade are set before next(), so the following step is built from them; the
// options, own names and choices below are then made on that step.
QWidget* shelves() {
    auto* s = screen();
    for (const char* id : {"school", "work", "tutor", "student"}) s->toggleRole(QString::fromLatin1(id));
    s->setGrade(7);
    s->next();
    s->setOption(QStringLiteral("school"), QStringLiteral("Физика"), false);
    addOwn(s, QStringLiteral("school"), {QStringLiteral("Олимпиадная математика с Ириной Сергеевной по субботам")});
    addOwn(s, QStringLiteral("work"), {QStringLiteral("R&D"),
                                       QStringLiteral("Еженедельные планёрки отдела продаж и маркетинга")});
    addOwn(s, QStringLiteral("tutor"), {QStringLiteral("Маша"), QStringLiteral("Константин Константинопольский")});
    s->setOption(QStringLiteral("student"), QStringLiteral("Линейная алгебра"), true);
    return s;
}

// The same screen in its editing use, with two roles picked after the name.
QWidget* editing() {
    auto* s = screen(app::OnboardingScreen::Use::Editing);
    typeName(s);
    for (const char* id : {"hr", "sales"}) s->toggleRole(QString::fromLatin1(id));
    return s;
}

SHOT_SCENE(onboarding_roles, {.build = first});
SHOT_SCENE(onboarding_roles_picked, {.build = picked, .after = scrollToEnd});
// This scene and the next share one build and differ only in the scroll done after it.
SHOT_SCENE(onboarding_shelves, {.build = shelves});
SHOT_SCENE(onboarding_shelves_end, {.build = shelves, .after = scrollToEnd});
SHOT_SCENE(onboarding_editing, {.build = editing});

}  // namespace
