#include "app/update/update_prompt.h"

#include "app/data/log.h"
#include "app/data/update/updater.h"
#include "app/update/update_style.h"
#include "core/config.h"
#include "core/error.h"
#include "kit/overlay.h"
#include "kit/snack.h"

#include <QPointer>
#include <QWidget>

namespace app {

// Runs one update offer as a chain of awaits: check, confirm dialog, progress snack, install.
// After each await the context widget is checked before it is used. Only a failed install reaches
// the end, where the progress snack is dismissed and the error is shown along with the site's
// domain.
QCoro::Task<> offerUpdate(QWidget* context) {
    QPointer<QWidget> ctx(context);
    const std::optional<UpdateOffer> offer = co_await Updater::check();
    // Nothing offered, or the widget went away during the check, ends quietly.
    if (!offer || !ctx) co_return;

    kit::ConfirmArgs ask;
    ask.title = QStringLiteral("Вышла новая версия ") + offer->version;
    // Notes that are empty or only whitespace are replaced by the generic message about duration
    // and restart.
    ask.text = offer->notes.trimmed().isEmpty()
                   ? QStringLiteral("Обновление займёт около минуты, программа перезапустится сама.")
                   : offer->notes;
    ask.confirmText = QStringLiteral("Обновить");
    ask.cancelText = QStringLiteral("Позже");
    const bool yes = co_await kit::confirm(ctx, ask);
    if (!yes || !ctx) co_return;

    kit::SnackArgs progress;
    progress.text = QStringLiteral("Скачиваю обновление…");
    progress.durationMs = update_style::kDownloadMessageMs;
    QPointer<kit::SnackBar> bar = kit::showSnack(ctx, progress);
    std::optional<QString> failure;
    try {
        co_await Updater::install(*offer);
    } catch (...) {
        failure = core::errorText(std::current_exception());
    }
    // A successful install returns here and leaves the progress snack to its own duration.
    if (!failure) co_return;
    qCWarning(lcUpdate) << "update not installed:" << *failure;
    if (bar) bar->dismiss();
    if (ctx)
        kit::showSnack(ctx, QStringLiteral("Не удалось обновить: ") + *failure + QStringLiteral(". Скачайте новую версию на ") +
                                core::config().siteDomain());
}

}  // namespace app
