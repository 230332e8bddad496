/*
 * Runs the speaker-naming dialog as a coroutine. The distinct speakers come from the transcript,
 * each gets a field prefilled from the stored names, the texts are copied as the dialog finishes,
 * and on consent the trimmed non-empty names replace the stored map through the repository.
 * Outcomes go to a snack bar only while the anchor still exists.
 */
#include "app/result/ready_speakers.h"

#include "app/data/repo/repo.h"
#include "app/result/ready_rules.h"
#include "app/result/ready_style.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QVBoxLayout>
#include <memory>

namespace app {

using namespace ready_style;

namespace {

// The QPointer is null once the anchor is destroyed, which can happen during an await, so a late
// outcome is dropped.
void tell(const QPointer<QWidget>& anchor, const QString& text) {
    if (anchor) kit::showSnack(anchor, text);
}

// The fields' column, scrolling when there are many speakers.
QWidget* fieldsBody(const Recording& recording, const QList<int>& speakers, QList<kit::TextField*>* fields) {
    auto* column = new QWidget;
    auto* box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kSpeakerGap);
    for (int n : speakers) {
        auto* label = new kit::TextLabel(QStringLiteral("Спикер %1").arg(n), kit::text(kSpeakerLabelPx, QFont::DemiBold, kit::Role::Muted));
        box->addWidget(label);
        auto* field = new kit::TextField({.hint = QStringLiteral("Имя")});
        field->setObjectName(QStringLiteral("speaker%1").arg(n));
        // A speaker with no stored name gets an empty field.
        field->setText(recording.speakerNames.value(QString::number(n)).toString());
        box->addWidget(field);
        fields->append(field);
    }
    auto* scroll = pageScroll({}, column);
    scroll->setMaximumHeight(kSpeakersMaxHeight);
    // Short columns are shown whole without scrolling; the cap makes a long column scroll instead.
    scroll->setMinimumHeight(std::min(kSpeakersMaxHeight, column->sizeHint().height()));
    return scroll;
}

}  // namespace

QCoro::Task<> editSpeakers(QPointer<QWidget> anchor, Recording recording, QList<Segment> segments) {
    if (!anchor) co_return;
    const QList<int> speakers = speakerNumbers(segments);
    if (speakers.isEmpty()) {
        tell(anchor, QStringLiteral("В записи пока нет расшифровки"));
        co_return;
    }
    auto* dialog = new kit::Dialog(anchor, QStringLiteral("Спикеры"));
    dialog->setObjectName(QStringLiteral("speakersDialog"));
    QList<kit::TextField*> fields;
    dialog->setBody(fieldsBody(recording, speakers, &fields));
    dialog->addAction(QStringLiteral("Отмена"), false);
    dialog->addAction(QStringLiteral("Сохранить"), true, kit::Button::Kind::Filled);
    // The fields go with the dialog: their texts are taken as it closes.
    auto texts = std::make_shared<QStringList>();
    // The shared list outlives both this lambda and the dialog, and its order follows the fields,
    // so speakerNamesFrom can pair texts with speakers by index.
    QObject::connect(dialog, &kit::Overlay::finished, dialog, [fields, texts] {
        for (kit::TextField* f : fields) texts->append(f->text());
    });
    dialog->open();
    // Cancel or any non-true result ends here without saving or a snack.
    const bool consent = (co_await dialog->result()).toBool();
    if (!consent) co_return;

    const QJsonObject names = speakerNamesFrom(speakers, *texts);
    try {
        // The anchor may be gone once this returns; tell then shows nothing.
        co_await Repo::setSpeakerNames(recording.id, names);
    } catch (...) {
        tell(anchor, QStringLiteral("Не удалось сохранить имена: ") + core::errorText(std::current_exception()));
        co_return;
    }
    tell(anchor, QStringLiteral("Имена спикеров сохранены"));
}

}  // namespace app
