// The transcript and tasks tabs of a recording's result, each alone in a scroll area as the result view holds
// them: a three-hour meeting of four speakers (two named, two by number) with long Russian turns, the note of a
// recording without speech, and many tasks with long texts, open and done, of the user and of others.
#include "app/result/result_tabs.h"
#include "tests/result/long_transcript.h"
#include "tools/screenshot/scene_registry.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

QScrollArea* scrolled(QWidget* tab) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(tab);
    return area;
}

app::Recording meeting() {
    app::Recording r;
    r.id = QStringLiteral("r1");
    r.title = QStringLiteral("Стратегическая сессия: бюджет, найм и запуск в регионах");
    r.speakerNames = QJsonObject{{"1", "Анна Петрова"}, {"2", "Борис Кузнецов, руководитель отдела продаж"}};
    return r;
}

QWidget* transcript() {
    return scrolled(new app::TranscriptTab(meeting(), testing::longTranscript(), [](qint64) {}));
}

// Half way through, where the times run past the first hour.
void toMiddle(QWidget* view) {
    auto* bar = static_cast<QScrollArea*>(view)->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
}

QWidget* transcriptEmpty() { return scrolled(new app::TranscriptTab(meeting(), {}, {})); }

app::TaskItem item(int n, const char* text, bool forMe, const char* assignee, const char* due, bool done,
                   const QString& recordingId = QStringLiteral("r1")) {
    app::TaskItem t;
    t.id = QStringLiteral("t%1").arg(n);
    t.recordingId = recordingId;
    t.text = QString::fromUtf8(text);
    t.forMe = forMe;
    if (assignee) t.assignee = QString::fromUtf8(assignee);
    if (due) t.dueText = QString::fromUtf8(due);
    t.done = done;
    return t;
}

QWidget* tasks() {
    auto* tab = new app::TasksTab(QStringLiteral("r1"));
    tab->showTasks({
        item(1, "Подготовить сравнение текущих расходов с планом на следующий квартал и разослать его участникам "
                "до встречи с финансовым директором",
             true, nullptr, "завтра", false),
        item(2, "Договориться с поставщиком о новых сроках доставки для клиентов из Новосибирска", false,
             "Борис Кузнецов", "до пятницы", false),
        item(3, "Запустить рекламу в регионах", false, "Марина", nullptr, false),
        item(4, "Другая запись: не показывается", true, nullptr, nullptr, false, QStringLiteral("r2")),
        item(5, "Посчитать, сколько стоят два новых человека в отделе продаж и когда они окупятся", true, nullptr,
             nullptr, true),
        item(6, "Разослать протокол встречи", false, nullptr, "сегодня вечером", true),
        item(7, "Назначить ответственного за логистику", false, nullptr, nullptr, false),
    });
    return scrolled(tab);
}

QWidget* tasksEmpty() {
    auto* tab = new app::TasksTab(QStringLiteral("r1"));
    return scrolled(tab);
}

}  // namespace

SHOT_SCENE(transcript_tab, {.build = transcript});
SHOT_SCENE(transcript_tab_middle, {.build = transcript, .after = toMiddle});
SHOT_SCENE(transcript_tab_empty, {.build = transcriptEmpty});
SHOT_SCENE(tasks_tab, {.build = tasks});
SHOT_SCENE(tasks_tab_empty, {.build = tasksEmpty});
