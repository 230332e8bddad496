// The summary tab alone in a scroll area, as the result view holds it, with a long lecture-and-meeting summary:
// events, forty key points of every kind, the assistant's explanations, sections with board photos, the photos of
// no section, decisions, responsibilities and open questions. The photos come from a fake backend on loopback
// (signed addresses and downloads as in the application), drawn here as chalk boards; one photo has no stored
// object (no address), one is not a picture (broken) and one never answers (still asking). Several scroll
// positions show the whole column; the last scene is the photo viewer.
#include "app/data/repo/repo.h"
#include "app/result/figure_card.h"
#include "app/result/photo_viewer.h"
#include "app/result/result_tabs.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/navigator.h"
#include "tools/screenshot/scene_registry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>

namespace {

// Used to issue the session and to look up the user id. That id begins every photo key, so the
// keys belong to this user.
const char* kEmail = "anna@example.com";

// A photo of a chalk board: green slate, a few lines of white writing, a frame.
QByteArray board(QSize size, const QStringList& lines, QColor slate = QColor(0x2F, 0x4F, 0x3A)) {
    // The brown frame fill shows only around the inner slate. For 1600×1200, inner is inset by 53
    // px left and right and 50 px top and bottom.
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0x8A, 0x6A, 0x45));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect inner = img.rect().adjusted(size.width() / 30, size.height() / 24, -size.width() / 30, -size.height() / 24);
    // A diagonal gradient, 15% lighter at the top left and 20% darker at the bottom right, so the
    // slate is not a flat fill.
    QLinearGradient g(inner.topLeft(), inner.bottomRight());
    g.setColorAt(0, slate.lighter(115));
    g.setColorAt(1, slate.darker(120));
    p.fillRect(inner, g);
    QFont f(QStringLiteral("Manrope"));
    // The font scales with the image: a 1200 px tall board gets 109 px text.
    f.setPixelSize(size.height() / 11);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(QColor(240, 240, 230, 230));
    // The writing sits around the middle, where a cover-cropped card keeps it.
    const int step = size.height() / 7;
    // Centres the block on inner's middle. For 1200 px and three lines: step is 171, centre 599,
    // and y = 599 − 256 + 128 = 471. The baselines are then 471, 642 and 813.
    int y = inner.center().y() - step * int(lines.size()) / 2 + step * 3 / 4;
    for (const QString& l : lines) {
        // The text starts width/16 inside the slate; for 1600 px that is 53 + 100 = 153.
        p.drawText(inner.left() + size.width() / 16, y, l);
        y += step;
    }
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // JPEG at quality 85; the returned bytes are what the fake backend serves as the object.
    img.save(&buf, "JPG", 85);
    return bytes;
}

// The fake backend with the photos, and a client signed in as their owner, installed as the repository's.
struct PhotoBackend {
    // The temporary folder is handed to Preferences, so the scenes read and write preferences
    // there.
    QTemporaryDir prefs;
    fakes::FakeBackend fake;
    std::unique_ptr<backend::Client> client;
    QString uid;

    PhotoBackend() {
        core::Preferences::instance().useFolder(prefs.path());
        // The fake backend starts listening before a session is issued or the client is pointed at
        // its URL.
        fake.listen();
        const QJsonObject session = fake.issueSession(QString::fromLatin1(kEmail));
        uid = fake.userId(QString::fromLatin1(kEmail));
        backend::ClientOptions options;
        auto store = std::make_unique<backend::MemorySessionStore>();
        // The memory store answers at once: the session is in place before the client reads it.
        auto saving = store->save(QJsonDocument(session).toJson(QJsonDocument::Compact));
        Q_UNUSED(saving);
        options.store = std::move(store);
        client = std::make_unique<backend::Client>(fake.url(), fake.anonKey(), std::move(options));
        // Turned off, so the client does not refresh the issued session on its own while scenes
        // are taken.
        client->auth().setAutoRefresh(false);
        // The store already holds the session, so initialize() finds it; the returned task is not
        // awaited.
        auto starting = client->auth().initialize();
        Q_UNUSED(starting);
        // Every repository read in these scenes, including the photo URLs, goes through this
        // client. It is never uninstalled because photos() never deletes this object.
        app::Repo::setClient(client.get());

        const QString p = QStringLiteral("photos");
        // Three shapes test the card's cropping: key 1 is landscape 4:3, key 2 is portrait with a
        // blue-grey slate, and key 3 is a wide 8:3 strip.
        fake.putObject(p, key(1), board({1600, 1200}, {QStringLiteral("ax² + bx + c = 0"), QStringLiteral("D = b² − 4ac"),
                                                       QStringLiteral("x = (−b ± √D) / 2a")}));
        fake.putObject(p, key(2), board({1200, 1600}, {QStringLiteral("x₁ + x₂ = −b/a"), QStringLiteral("x₁ · x₂ = c/a"),
                                                       QStringLiteral("Виет, 1591")}, QColor(0x24, 0x3B, 0x4A)));
        fake.putObject(p, key(3), board({2400, 900}, {QStringLiteral("y = x² − 6x + 8"), QStringLiteral("вершина (3; −1)")}));
        // Stored bytes that are HTML rather than an image, so the download succeeds but decoding
        // fails and the card shows the broken state.
        fake.putObject(p, key(4), QByteArrayLiteral("<html>это не картинка</html>"));
        // key 5 is not stored: no address. Key 6 never answers while the scene is taken.
        fake.putObject(p, key(6), board({800, 600}, {QStringLiteral("…")}));
        // Signing key 6 is delayed by 600000 ms, far beyond the 8000 ms waitForPhotos allows, so
        // the card is still asking when the shot is taken.
        fake.setDelay(QStringLiteral("/storage/v1/object/sign/photos/") + key(6), 600000);
    }
    // Keys have the form uid/lec42/n.jpg; lec42 matches the recording_id that summary() adds to
    // the row.
    [[nodiscard]] QString key(int n) const { return QStringLiteral("%1/lec42/%2.jpg").arg(uid).arg(n); }
};

// Heap-allocated and never deleted, so the backend, client and temporary folder last until the
// process exits. The first call, normally from summary() filling in the keys, builds and starts
// everything.
PhotoBackend& photos() {
    static auto* b = new PhotoBackend;
    return *b;
}

// Placeholders such as %TOMORROW% and %K1% are replaced in summary(). The entries vary on purpose:
// one key point has no t_sec, one explanation has a fractional time, and another has a numeric
// topic and no time.
QString summaryJson() {
    // Written as the server writes a row: the keys of `summaries`, the photos' keys filled in below.
    return QStringLiteral(R"json({
  "summary": "Лекция началась с повторения линейных уравнений, затем перешли к квадратным: вывели формулу корней через дискриминант, разобрали три случая знака D и теорему Виета с обратной теоремой. Во второй половине решали задачи из сборника (№ 112–118), обсудили типичные ошибки со знаками и договорились о контрольной в пятницу и о защите проектов через две недели. В конце староста напомнила про сбор на олимпиаду и распределила ответственных за конспект и презентацию.",
  "events": [
    {"title": "Контрольная работа по квадратным уравнениям", "date": "%TOMORROW%", "time": "9:30", "kind": "test"},
    {"title": "Сдать домашнее задание: № 112–118 и задачи со звёздочкой из второй главы", "date": "%IN3%", "kind": "homework"},
    {"title": "Защита проектов", "date": "%IN14%", "time": "14:00", "kind": "meeting"},
    {"title": "Заявка на олимпиаду", "date": "%IN5%", "kind": "deadline"}
  ],
  "key_points": [
    {"kind": "definition", "text": "Квадратное уравнение — уравнение вида ax² + bx + c = 0, где a ≠ 0.", "t_sec": 95},
    {"kind": "formula", "text": "D = b² − 4ac", "t_sec": 312},
    {"kind": "formula", "text": "x₁,₂ = (−b ± √D) / 2a", "t_sec": 355},
    {"kind": "note", "text": "При D > 0 два различных действительных корня, при D = 0 один корень (два совпавших), при D < 0 действительных корней нет.", "t_sec": 401},
    {"kind": "important", "text": "Перед вычислением дискриминанта уравнение нужно привести к стандартному виду: всё перенести в левую часть.", "t_sec": 470},
    {"kind": "example", "text": "x² − 5x + 6 = 0: D = 25 − 24 = 1, корни 2 и 3.", "t_sec": 512},
    {"kind": "mistake", "text": "теряют минус перед b в формуле корней, когда b уже отрицательно.", "t_sec": 560},
    {"kind": "definition", "text": "Приведённое квадратное уравнение — уравнение с коэффициентом a = 1.", "t_sec": 640},
    {"kind": "formula", "text": "x₁ + x₂ = −b/a,  x₁ · x₂ = c/a", "t_sec": 702},
    {"kind": "note", "text": "Теорема Виета удобна для подбора корней устно, если они целые.", "t_sec": 745},
    {"kind": "example", "text": "x² + x − 12 = 0: произведение −12, сумма −1, значит корни 3 и −4.", "t_sec": 790},
    {"kind": "mistake", "text": "применяют теорему Виета к неприведённому уравнению, не разделив на a.", "t_sec": 838},
    {"kind": "important", "text": "Обратная теорема Виета позволяет проверить найденные корни без подстановки.", "t_sec": 880},
    {"kind": "definition", "text": "Неполное квадратное уравнение — уравнение, в котором b = 0 или c = 0.", "t_sec": 951},
    {"kind": "note", "text": "Неполные уравнения решаются вынесением общего множителя или извлечением корня, дискриминант не нужен.", "t_sec": 990},
    {"kind": "example", "text": "3x² − 12 = 0, отсюда x² = 4 и x = ±2.", "t_sec": 1030},
    {"kind": "formula", "text": "ax² + bx + c = a(x − x₁)(x − x₂)", "t_sec": 1104},
    {"kind": "note", "text": "Разложение на множители пригодится при сокращении дробей в следующей теме.", "t_sec": 1150},
    {"kind": "mistake", "text": "забывают множитель a при разложении трёхчлена на множители.", "t_sec": 1188},
    {"kind": "definition", "text": "Дискриминант — выражение b² − 4ac, по знаку которого судят о числе корней.", "t_sec": 1240},
    {"kind": "important", "text": "На контрольной будут задачи с параметром: при каком a уравнение имеет один корень.", "t_sec": 1302},
    {"kind": "example", "text": "x² + ax + 9 = 0 имеет один корень при a = ±6, так как D = a² − 36 = 0.", "t_sec": 1350},
    {"kind": "note", "text": "Если b чётное, удобнее формула через k = b/2: D₁ = k² − ac.", "t_sec": 1411},
    {"kind": "formula", "text": "x = (−k ± √(k² − ac)) / a", "t_sec": 1440},
    {"kind": "example", "text": "x² − 6x + 5 = 0: k = −3, D₁ = 9 − 5 = 4, корни 1 и 5.", "t_sec": 1475},
    {"kind": "mistake", "text": "путают D и D₁ и делят на 2a вместо a.", "t_sec": 1510},
    {"kind": "note", "text": "График y = ax² + bx + c — парабола; корни уравнения — точки её пересечения с осью x.", "t_sec": 1580},
    {"kind": "formula", "text": "x₀ = −b / 2a", "t_sec": 1620},
    {"kind": "definition", "text": "Вершина параболы — точка с абсциссой −b/2a, в ней функция принимает наименьшее или наибольшее значение.", "t_sec": 1655},
    {"kind": "example", "text": "y = x² − 6x + 8: вершина в точке (3; −1), корни 2 и 4.", "t_sec": 1700},
    {"kind": "important", "text": "Ветви параболы направлены вверх при a > 0 и вниз при a < 0 — это проверяют в каждом задании с графиком.", "t_sec": 1742},
    {"kind": "note", "text": "Биквадратные уравнения сводятся к квадратным заменой t = x².", "t_sec": 1810},
    {"kind": "example", "text": "x⁴ − 5x² + 4 = 0: t² − 5t + 4 = 0, t = 1 или 4, x = ±1, ±2.", "t_sec": 1850},
    {"kind": "mistake", "text": "оставляют отрицательное t и получают лишние корни.", "t_sec": 1890},
    {"kind": "note", "text": "Текстовые задачи сводятся к квадратным уравнениям; посторонние корни отбрасывают по смыслу.", "t_sec": 1960},
    {"kind": "example", "text": "Площадь прямоугольника 48 см², одна сторона на 2 см больше: x(x + 2) = 48, x = 6.", "t_sec": 2010},
    {"kind": "task", "text": "Повторить дома разложение на множители и формулы сокращённого умножения."},
    {"kind": "note", "text": "Олимпиадные задачи этого года будут на свойства корней и оценку дискриминанта.", "t_sec": 2890},
    {"kind": "important", "text": "Проекты защищают группами по три человека, презентация не длиннее семи слайдов.", "t_sec": 3010},
    {"kind": "note", "text": "Материалы лекции и разобранные задачи будут в общей папке курса к вечеру.", "t_sec": 3120}
  ],
  "explanations": [
    {"topic": "Почему при D < 0 нет корней", "t_sec": 420, "answer": "Корень из отрицательного числа не существует среди действительных чисел, поэтому формула корней не даёт значений. Парабола при этом целиком лежит выше или ниже оси x."},
    {"topic": "Зачем нужна обратная теорема Виета", "t_sec": 890.6, "answer": "Она говорит: если два числа дают нужные сумму и произведение, то они и есть корни. Так подбирают корни устно и проверяют ответ."},
    {"topic": 2, "answer": "Это номер задачи, которую преподаватель попросил разобрать ещё раз: в ней удобнее формула через чётный коэффициент."}
  ],
  "sections": [
    {"title": "Формула корней", "items": ["Вывод формулы через выделение полного квадрата", "Три случая по знаку дискриминанта", "Формула для чётного второго коэффициента: D₁ = k² − ac"]},
    {"title": "Теорема Виета", "items": ["Прямая теорема для приведённого уравнения", "Обратная теорема и подбор корней", "Применение к задачам с параметром, где нужно a < b & c > 0"]},
    {"title": "Парабола и её вершина", "items": ["Связь корней с точками пересечения оси x", "Координаты вершины: x₀ = −b/2a"]}
  ],
  "figures": [
    {"key": "%K1%", "n": 1, "t_sec": 330, "caption": "Вывод формулы корней через выделение полного квадрата", "section": "Формула корней"},
    {"key": "%K2%", "n": 2, "t_sec": 712, "caption": "", "section": "Теорема Виета"},
    {"key": "%K3%", "n": 3, "t_sec": 1698, "caption": "График y = x² − 6x + 8 и его вершина", "section": "Парабола и её вершина"},
    {"key": "%K4%", "n": 4, "t_sec": 2040, "caption": "Задачи из сборника на дом", "section": "Домашнее задание"},
    {"key": "%K5%", "n": 5, "caption": "Расписание консультаций"},
    {"key": "%K6%", "n": 6, "t_sec": 3100, "caption": "Список групп для проектов"}
  ],
  "decisions": ["Контрольная по квадратным уравнениям — завтра, первой парой", "Проекты защищают группами по три человека, не больше семи слайдов", "Консультация перед контрольной — сегодня после занятий в 214 аудитории"],
  "responsibilities": [{"person": "Анна Соколова", "area": "конспект лекции и общая папка"}, {"person": "Игорь", "area": "список групп для проектов"}, {"person": "Мария Петровна", "area": "задачи с параметром к консультации"}],
  "open_questions": ["Можно ли пользоваться калькулятором на контрольной?", "Будут ли на олимпиаде задачи на неравенства, или только уравнения?"]
})json");
}

// Events are dated from today, so they always lie ahead: %IN3% becomes the ISO date three days on.
app::Summary summary() {
    QString text = summaryJson();
    const QDate today = QDate::currentDate();
    text.replace(QStringLiteral("%TOMORROW%"), today.addDays(1).toString(Qt::ISODate));
    text.replace(QStringLiteral("%IN3%"), today.addDays(3).toString(Qt::ISODate));
    text.replace(QStringLiteral("%IN5%"), today.addDays(5).toString(Qt::ISODate));
    text.replace(QStringLiteral("%IN14%"), today.addDays(14).toString(Qt::ISODate));
    // arg fills only %1, so "%K%1%" with n = 2 becomes "%K2%", the placeholder in the JSON, which
    // is then replaced by photos().key(2).
    for (int n = 1; n <= 6; ++n) text.replace(QStringLiteral("%K%1%").arg(n), photos().key(n));
    QJsonParseError error;
    QJsonObject row = QJsonDocument::fromJson(text.toUtf8(), &error).object();
    // A malformed fixture aborts the run instead of producing an empty summary.
    if (error.error != QJsonParseError::NoError) qFatal("summary fixture: %s", qPrintable(error.errorString()));
    // Not present in the JSON text; added so the row carries the recording lec42 that the photo
    // keys also name.
    row.insert(QStringLiteral("recording_id"), QStringLiteral("lec42"));
    return app::Summary::fromMap(row);
}

// The tab in a scroll area on a page, as the result view places it.
QWidget* tabPage() {
    auto* page = new kit::Page;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("summaryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable with the horizontal bar off, so the tab's width follows the viewport and only
    // vertical scrolling happens.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the tab leave their backgrounds unfilled, so the page's own background
    // shows behind the column.
    scroll->viewport()->setAutoFillBackground(false);
    // The callback taking a qint64 does nothing here, so tapping a timestamp in a scene has no
    // effect.
    auto* tab = new app::SummaryTab(summary(), QStringLiteral("Алгебра: квадратные уравнения и теорема Виета"),
                                    [](qint64) {});
    tab->setAutoFillBackground(false);
    scroll->setWidget(tab);
    col->addWidget(scroll);
    return page;
}

// Lets the photos that can come arrive (the one that never answers aside).
void waitForPhotos(QWidget* view) {
    // Polls for at most 8000 ms, processing events in 20 ms slices. It stops as soon as no card
    // except key 6 is Asking or Loading.
    QElapsedTimer t;
    t.start();
    const QString stalled = photos().key(6);
    while (t.elapsed() < 8000) {
        bool busy = false;
        for (auto* c : view->findChildren<app::FigureCard*>()) {
            const auto s = c->imageState();
            if (c->figure().key != stalled && (s == app::FigureImage::State::Asking || s == app::FigureImage::State::Loading))
                busy = true;
        }
        if (!busy) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One more pass so the last image that arrived is laid out and painted.
    QCoreApplication::processEvents();
}

// Scrolls so that the widget named name (the first of them, or the one with the title) is at the top.
void scrollTo(QWidget* view, const char* name, const QString& title = {}) {
    // Waiting first lets the images set their cards' heights, so the positions measured below are
    // final.
    waitForPhotos(view);
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("summaryScroll"));
    // Matches by object name. With a title given, only a widget whose title property equals it
    // counts; the first match sets the scroll and the loop stops.
    for (auto* w : scroll->widget()->findChildren<QWidget*>(QString::fromLatin1(name))) {
        if (!title.isEmpty() && w->property("title").toString() != title) continue;
        // mapTo gives the widget's y inside the tab; subtracting 12 leaves a 12 px gap above it.
        // With no match, the scroll is left unchanged.
        scroll->verticalScrollBar()->setValue(w->mapTo(scroll->widget(), QPoint()).y() - 12);
        break;
    }
    QCoreApplication::processEvents();
}

}  // namespace

SHOT_SCENE(summary_tab, {.build = tabPage, .after = waitForPhotos});
SHOT_SCENE(summary_tab_points, {.build = tabPage, .after = [](QWidget* v) { scrollTo(v, "keyPoint"); }});
SHOT_SCENE(summary_tab_explained, {.build = tabPage, .after = [](QWidget* v) { scrollTo(v, "explanations"); }});
SHOT_SCENE(summary_tab_sections,
           {.build = tabPage, .after = [](QWidget* v) { scrollTo(v, "summarySection", QStringLiteral("Формула корней")); }});
SHOT_SCENE(summary_tab_board,
           {.build = tabPage, .after = [](QWidget* v) { scrollTo(v, "summarySection", QStringLiteral("Парабола и её вершина")); }});
SHOT_SCENE(summary_tab_end,
           {.build = tabPage, .after = [](QWidget* v) { scrollTo(v, "summarySection", QStringLiteral("Решения")); }});
// A summary that is nullopt, with no seek callback. The stretch below keeps the tab at the top of
// the page.
SHOT_SCENE(summary_tab_empty, {.build = [] {
               auto* page = new kit::Page;
               auto* col = new QVBoxLayout(page);
               col->addWidget(new app::SummaryTab(std::nullopt, QStringLiteral("Созвон"), {}));
               col->addStretch(1);
               return static_cast<QWidget*>(page);
           }});

// The viewer of the first board photo, opened from its card.
SHOT_SCENE(photo_viewer, {.build = [] {
               // The tab page wrapped in a kit::Navigator, which is itself the widget shot.
               auto* nav = new kit::Navigator(tabPage());
               return static_cast<QWidget*>(nav);
           },
                          .after = [](QWidget* v) {
                              waitForPhotos(v);
                              // Opens the viewer from the card whose key is photo 1, the landscape
                              // board.
                              for (auto* c : v->findChildren<app::FigureCard*>())
                                  if (c->figure().key == photos().key(1)) c->openViewer();
                              QElapsedTimer t;
                              t.start();
                              // Waits up to 3000 ms for a PhotoViewer to appear and hold its
                              // image. If it never does, the shot is taken as things stand.
                              while (t.elapsed() < 3000) {
                                  auto* viewer = v->findChild<app::PhotoViewer*>();
                                  if (viewer && viewer->view()->hasImage()) break;
                                  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                              }
                          }});
