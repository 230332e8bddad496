// The kit gallery: every control in its states, with fixture texts.
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/kit.h"
#include "tools/screenshot/scene_registry.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

using namespace kit;

// A page with an app bar and a scrolling column; fill() adds the content.
QWidget* galleryPage(const QString& title, const std::function<void(QVBoxLayout*)>& fill) {
    // The page sits under a navigator so that the app bar's back button has a stack to belong to.
    // The navigator, not the page, is what the scene returns.
    auto* nav = new Navigator;
    auto* page = new Page(title);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new AppBar(title, AppBar::Back::Always);
    bar->addAction(new IconButton(QStringLiteral("search"), QStringLiteral("Поиск")));
    bar->addAction(new IconButton(QStringLiteral("more_vert"), QStringLiteral("Ещё")));
    box->addWidget(bar);
    auto* scroll = new RefreshArea;
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    // The bottom margin leaves room for the bottom bar, so the last control is not hidden under
    // it.
    col->setContentsMargins(metrics::pagePadding, metrics::spacing, metrics::pagePadding, metrics::bottomBarClearance);
    col->setSpacing(metrics::spacing + 4);
    fill(col);
    // The stretch is added after fill(), which keeps short galleries packed at the top of the
    // scroll area.
    col->addStretch();
    scroll->setWidget(inner);
    box->addWidget(scroll, 1);
    nav->setRoot(page);
    return nav;
}

// Adds a gap before each section title, so sections stay apart even though row spacing is smaller
// than the gap.
void heading(QVBoxLayout* col, const QString& text) {
    col->addSpacing(metrics::spacing);
    col->addWidget(new TextLabel(text, kit::display(13, 500, Role::Muted)));
}

// Adds a new horizontal layout to the column and returns it for the caller to fill. The column
// owns it, so callers can drop the pointer.
QHBoxLayout* row(QVBoxLayout* col) {
    auto* r = new QHBoxLayout;
    r->setSpacing(metrics::spacing);
    col->addLayout(r);
    return r;
}

// Text styles, buttons of each kind plus busy and disabled ones, icons in several role colours,
// icon buttons of three kinds, and chips.
void basics(QVBoxLayout* col) {
    col->addWidget(new TextLabel(QStringLiteral("Привет! Я Орви"), kit::display(24)));
    col->addWidget(new TextLabel(QStringLiteral("Записи, конспекты и задачи — в одном месте. Quick brown fox."),
                                 kit::text(metrics::bodyPx, 500, Role::Muted, 1.4)));
    heading(col, QStringLiteral("Кнопки"));
    auto* filled = new Button(QStringLiteral("Записать"), Button::Kind::Filled);
    filled->setIconName(QStringLiteral("mic_rounded"));
    col->addWidget(filled);
    auto* r = row(col);
    r->addWidget(new Button(QStringLiteral("Отмена"), Button::Kind::Outlined));
    r->addWidget(new Button(QStringLiteral("Подробнее"), Button::Kind::Text));
    r = row(col);
    auto* inv = new Button(QStringLiteral("Продолжить"), Button::Kind::Inverse);
    r->addWidget(inv);
    auto* busy = new Button(QStringLiteral("Сохраняю"), Button::Kind::Filled);
    busy->setBusy(true);
    r->addWidget(busy);
    r = row(col);
    auto* danger = new Button(QStringLiteral("Удалить"), Button::Kind::Danger);
    danger->setIconName(QStringLiteral("delete_outline"));
    r->addWidget(danger);
    auto* off = new Button(QStringLiteral("Недоступно"), Button::Kind::Filled);
    off->setEnabled(false);
    r->addWidget(off);
    heading(col, QStringLiteral("Значки"));
    r = row(col);
    // The same size and Text role for each icon, so only the glyphs differ along the row.
    for (const char* n : {"mic_rounded", "favorite", "favorite_border", "folder", "search", "check_circle",
                          "calendar_today", "auto_awesome", "chevron_right"})
        r->addWidget(new Icon(QString::fromLatin1(n), metrics::iconSize, Role::Text));
    r->addStretch();
    r = row(col);
    auto* plain = new IconButton(QStringLiteral("close"), QStringLiteral("Закрыть"));
    auto* tonal = new IconButton(QStringLiteral("tune"), QStringLiteral("Настройки"));
    tonal->setKind(IconButton::Kind::Tonal);
    auto* fab = new IconButton(QStringLiteral("add"), QStringLiteral("Добавить"));
    fab->setKind(IconButton::Kind::Filled);
    for (auto* b : {plain, tonal, fab}) r->addWidget(b);
    r->addWidget(new Icon(QStringLiteral("error_outline"), metrics::iconSize, Role::Danger));
    r->addWidget(new Icon(QStringLiteral("check_circle"), metrics::iconSize, Role::Success));
    r->addWidget(new Icon(QStringLiteral("star"), metrics::iconSize, Role::Warning));
    r->addWidget(new Icon(QStringLiteral("photo_camera"), metrics::iconSize, Role::Teal));
    r->addStretch();
    heading(col, QStringLiteral("Чипы"));
    // The chips go in a flow layout on their own host widget, so they wrap onto new lines at
    // narrow widths.
    auto* flowHost = new QWidget;
    auto* flow = new FlowLayout(flowHost);
    auto* all = new Chip(QStringLiteral("Все записи"));
    all->setChecked(true);
    flow->addWidget(all);
    flow->addWidget(new Chip(QStringLiteral("Входящие")));
    flow->addWidget(new Chip(QStringLiteral("Избранное")));
    const QStringList shelves = {QStringLiteral("Лекции"), QStringLiteral("Работа"), QStringLiteral("Английский"),
                                 QStringLiteral("Проект «Север»")};
    // Shelf chips take palette colours by index, so "Лекции" gets colour 0, the same as in the
    // sheet and the shelf list. Only i == 1, "Работа", is checked.
    for (int i = 0; i < shelves.size(); ++i) {
        auto* c = new Chip(shelves[i]);
        c->setDotColor(app::shelfColor(app::shelfPaletteColor(i)));
        c->setChecked(i == 1);
        flow->addWidget(c);
    }
    // An action chip, with an icon instead of a colour dot, ends the set.
    auto* add = new Chip(QStringLiteral("Новая полка"), kit::Chip::Kind::Action);
    add->setIconName(QStringLiteral("add"));
    flow->addWidget(add);
    col->addWidget(flowHost);
}

// Text fields, tabs, a segmented control, switches, progress indicators, a level meter, badges and
// a tinted progress bar.
void inputs(QVBoxLayout* col) {
    heading(col, QStringLiteral("Поля"));
    TextField::Options o;
    o.hint = QStringLiteral("Электронная почта");
    o.iconName = QStringLiteral("mail_outline");
    col->addWidget(new TextField(o));
    // A field with a 40-character limit and a counter, already filled so that the counter shows a
    // count.
    TextField::Options n;
    n.hint = QStringLiteral("Название полки");
    n.maxLength = 40;
    n.counter = true;
    auto* named = new TextField(n);
    named->setText(QStringLiteral("Лекции по матанализу"));
    col->addWidget(named);
    // A multi-line field with a hint of three lines. It has a minimum of 3 lines and a maximum of
    // 6.
    TextField::Options m;
    m.hint = QStringLiteral("1. Предел функции. Определение по Коши\n2. Теорема Ролля\n3. …");
    m.multiLine = true;
    m.minLines = 3;
    m.maxLines = 6;
    col->addWidget(new TextField(m));
    heading(col, QStringLiteral("Вкладки и выбор"));
    auto* tabs = new TabBar({QStringLiteral("Конспект"), QStringLiteral("Задачи"), QStringLiteral("Текст")});
    col->addWidget(tabs);
    auto* seg = new SegmentedControl({QStringLiteral("Система"), QStringLiteral("Светлая"), QStringLiteral("Тёмная")});
    // Follows the active theme: index 2 when dark, 1 otherwise, so the control matches the colours
    // of the screenshot.
    seg->setCurrent(app::ThemeController::isDark() ? 2 : 1);
    col->addWidget(seg);
    auto* r = row(col);
    r->addWidget(new TextLabel(QStringLiteral("Напоминания"), kit::text(metrics::bodyPx, 600)), 1);
    auto* on = new Switch;
    on->setChecked(true);
    r->addWidget(on);
    r->addWidget(new Switch);
    heading(col, QStringLiteral("Прогресс"));
    r = row(col);
    auto* ring = new ProgressRing;
    ring->setValue(0.62);
    r->addWidget(ring);
    // A ring with a size and stroke but no value set, shown beside the ring at 0.62.
    auto* spin = new ProgressRing(40, 4);
    r->addWidget(spin);
    auto* bar = new ProgressBar;
    bar->setValue(0.4);
    r->addWidget(bar, 1);
    auto* meter = new LevelMeter(28);
    // Twenty levels from a sine, each between 0.05 and 0.95. For example, i = 0 gives 0.5, and i =
    // 2 gives 0.5 + 0.45·sin 1.4 ≈ 0.94.
    for (int i = 0; i < 20; ++i) meter->pushLevel(0.5 + 0.45 * std::sin(i * 0.7));
    r = row(col);
    r->addWidget(meter);
    r->addStretch();
    r->addWidget(new Badge(QStringLiteral("3")));
    r->addWidget(new Badge(QStringLiteral("новое"), Role::Accent));
    auto* bar2 = new ProgressBar;
    bar2->setInk(Role::Success);
    bar2->setValue(0.85);
    col->addWidget(bar2);
}

// A card with a leading icon, a title, a text cut to two lines and a trailing chevron. A tinted
// card uses the accent and tint text roles, and every other kind uses Text and Muted.
QWidget* card(Card::Kind kind, const QString& title, const QString& text, const QString& iconName) {
    auto* c = new Card(nullptr, kind);
    auto* box = new QHBoxLayout(c);
    box->setSpacing(metrics::spacing + 4);
    box->addWidget(new Icon(iconName, metrics::iconSize, kind == Card::Kind::Tinted ? Role::AccentText : Role::Text), 0,
                   Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(new TextLabel(title, kit::text(16, 800)));
    auto* t = new TextLabel(text, kit::text(metrics::smallPx + 1, 500, kind == Card::Kind::Tinted ? Role::TintText : Role::Muted, 1.35));
    t->setMaxLines(2);
    v->addWidget(t);
    box->addLayout(v, 1);
    box->addWidget(new Icon(QStringLiteral("chevron_right"), metrics::iconSize, Role::Muted), 0, Qt::AlignVCenter);
    return c;
}

// Tinted and outlined cards, a swipe row wrapping a card, and an empty state with the orb and a
// button.
void cards(QVBoxLayout* col) {
    heading(col, QStringLiteral("Карточки"));
    col->addWidget(card(Card::Kind::Tinted, QStringLiteral("Орви объясняет"),
                        QStringLiteral("Три главных мысли встречи и что с ними делать дальше, коротко и по делу."),
                        QStringLiteral("auto_awesome")));
    // The description is longer than two lines on purpose, to show the cut at setMaxLines(2).
    col->addWidget(card(Card::Kind::Outlined, QStringLiteral("Планёрка отдела продаж"),
                        QStringLiteral("Сегодня, 10:30 · 42 мин · Работа. Очень длинное описание, которое не помещается "
                                       "в две строки и должно закончиться многоточием, как положено."),
                        QStringLiteral("graphic_eq")));
    heading(col, QStringLiteral("Смахивание"));
    auto* swipe = new SwipeRow(card(Card::Kind::Outlined, QStringLiteral("Смахните, чтобы удалить"),
                                    QStringLiteral("Влево или вправо"), QStringLiteral("swipe")));
    col->addWidget(swipe);
    heading(col, QStringLiteral("Пустое состояние"));
    auto* empty = new EmptyState(new app::OrviOrb(72, {.glow = true}), QStringLiteral("Записей пока нет"),
                                 QStringLiteral("Нажмите «Записать» — Орви запишет, расшифрует и выделит главное"));
    empty->addButton(new Button(QStringLiteral("Записать"), Button::Kind::Filled));
    col->addWidget(empty);
}

// The bottom sheet's content, a shelf picker. "Входящие" (i = 0) has no dot. The other chips take
// palette colour i − 1, so "Лекции" again gets colour 0, and "Работа" is the checked chip.
QWidget* sheetContent() {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(metrics::sheetPadding, 0, metrics::sheetPadding, 0);
    col->setSpacing(metrics::spacing + 4);
    col->addWidget(new TextLabel(QStringLiteral("Положить на полку"), kit::display(18)));
    for (int i = 0; i < 4; ++i) {
        auto* c = new Chip(QStringList{QStringLiteral("Входящие"), QStringLiteral("Лекции"), QStringLiteral("Работа"),
                                       QStringLiteral("Английский")}[i]);
        if (i > 0) c->setDotColor(app::shelfColor(app::shelfPaletteColor(i - 1)));
        c->setChecked(i == 2);
        col->addWidget(c, 0, Qt::AlignLeft);
    }
    col->addWidget(new Button(QStringLiteral("Готово"), Button::Kind::Filled));
    return w;
}

// A shelf list used both in the lists gallery and in the drawer. "Все записи" is selected with a
// count, "Входящие" has a count, and only the first shelf has a subtitle. All shelves end in a
// chevron.
QWidget* shelfList() {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(metrics::spacing, 0, metrics::spacing, 0);
    col->setSpacing(2);
    auto* title = new TextLabel(QStringLiteral("Полки"), kit::display(20));
    title->setContentsMargins(metrics::spacing, 0, 0, metrics::spacing);
    col->addWidget(title);
    auto* all = new ListRow(QStringLiteral("Все записи"));
    all->setLeadingIcon(QStringLiteral("library_books"), Role::AccentText);
    all->setCount(24);
    all->setSelected(true);
    col->addWidget(all);
    auto* inbox = new ListRow(QStringLiteral("Входящие"));
    inbox->setLeadingIcon(QStringLiteral("inbox"));
    inbox->setCount(3);
    col->addWidget(inbox);
    auto* fav = new ListRow(QStringLiteral("Избранное"));
    fav->setLeadingIcon(QStringLiteral("favorite_border"));
    col->addWidget(fav);
    const QStringList names = {QStringLiteral("Лекции"), QStringLiteral("Работа"), QStringLiteral("Английский")};
    for (int i = 0; i < names.size(); ++i) {
        auto* r = new ListRow(names[i], i == 0 ? QStringLiteral("12 записей") : QString());
        r->setLeadingDot(app::shelfColor(app::shelfPaletteColor(i)));
        r->setTrailing(ListRow::Trailing::Chevron);
        col->addWidget(r);
    }
    col->addStretch();
    return w;
}

// The shelf list, a row with an action menu (one entry in the Danger role), and a row with a
// trailing check.
void lists(QVBoxLayout* col) {
    heading(col, QStringLiteral("Строки списка"));
    col->addWidget(shelfList());
    auto* menuRow = row(col);
    menuRow->addWidget(new TextLabel(QStringLiteral("Меню действий"), kit::text(metrics::bodyPx, 600)), 1);
    auto* menu = new MenuButton(QStringLiteral("more_horiz"), QStringLiteral("Действия"));
    menu->addEntry(QStringLiteral("Переименовать"), QStringLiteral("rename"), QStringLiteral("edit"));
    menu->addEntry(QStringLiteral("Удалить"), QStringLiteral("delete"), QStringLiteral("delete_outline"), Role::Danger);
    menuRow->addWidget(menu);
    auto* check = new ListRow(QStringLiteral("Тёмная тема"), QStringLiteral("Выбрано"));
    check->setTrailing(ListRow::Trailing::Check);
    col->addWidget(check);
}

SHOT_SCENE(kit_basics, {.build = [] { return galleryPage(QStringLiteral("Компоненты"), basics); }});
SHOT_SCENE(kit_inputs, {.build = [] { return galleryPage(QStringLiteral("Поля и выбор"), inputs); }});
SHOT_SCENE(kit_cards, {.build = [] { return galleryPage(QStringLiteral("Карточки"), cards); }});
// Each overlay scene builds one of the galleries, then opens its overlay in after, over the
// finished page.
SHOT_SCENE(kit_sheet, {.build = [] { return galleryPage(QStringLiteral("Компоненты"), basics); },
                       .after = [](QWidget* view) {
                           auto* sheet = new BottomSheet(view);
                           sheet->setContent(sheetContent());
                           sheet->open();
                       }});
SHOT_SCENE(kit_dialog, {.build = [] { return galleryPage(QStringLiteral("Компоненты"), basics); },
                        .after = [](QWidget* view) {
                            PromptArgs a;
                            a.title = QStringLiteral("Новая полка");
                            a.hint = QStringLiteral("Название");
                            a.initial = QStringLiteral("Лекции");
                            a.okText = QStringLiteral("Создать");
                            a.maxLength = 40;
                            openPrompt(view, a);
                        }});
SHOT_SCENE(kit_confirm, {.build = [] { return galleryPage(QStringLiteral("Карточки"), cards); },
                         .after = [](QWidget* view) {
                             ConfirmArgs a;
                             a.title = QStringLiteral("Удалить запись?");
                             a.text = QStringLiteral("Запись, её расшифровка и конспект будут удалены без возможности "
                                                     "восстановления.");
                             a.confirmText = QStringLiteral("Удалить");
                             a.danger = true;
                             openConfirm(view, a);
                         }});
// Two snacks at once: a persistent one with an action, followed by a plain one.
SHOT_SCENE(kit_snacks, {.build = [] { return galleryPage(QStringLiteral("Карточки"), cards); },
                        .after = [](QWidget* view) {
                            SnackArgs ready;
                            ready.text = QStringLiteral("Конспект «Планёрка отдела продаж» готов");
                            ready.action = QStringLiteral("Открыть");
                            ready.persistent = true;
                            showSnack(view, ready);
                            showSnack(view, QStringLiteral("Полка создана"));
                        }});
SHOT_SCENE(kit_lists, {.build = [] { return galleryPage(QStringLiteral("Списки"), lists); }});
SHOT_SCENE(kit_drawer, {.build = [] { return galleryPage(QStringLiteral("Списки"), lists); },
                        .after = [](QWidget* view) {
                            auto* drawer = new Drawer(view);
                            drawer->setContent(shelfList());
                            drawer->open();
                        }});
// The navigator starts on an empty page and opens the placeholder over it, so the placeholder is a
// pushed page rather than the root.
SHOT_SCENE(kit_placeholder, {.build = [] {
    auto* nav = new Navigator(new Page);
    nav->open(new PlaceholderPage(QStringLiteral("Календарь")));
    return nav;
}});

}  // namespace
