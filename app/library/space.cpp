/*
 * Holds the tables of space kinds and target languages, finds a folder's kind icon, turns a learn
 * reply's counts into whole numbers, and opens the space sheet. showSpaceSheet puts a
 * SpaceSheetContent into a BottomSheet and waits for its result. The content keeps the chosen kind
 * and language in its own fields. Option cards and the drop-down write them, and choose() shows or
 * hides the language and persona blocks to match. save() sends name, persona, kind and, for a
 * tutor only, language through Repo::updateSpace, then closes the sheet on success or shows the
 * error above the button; the delete button closes the sheet before calling the caller's action.
 */
#include "app/library/space.h"

#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/drop_down.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcSpace, "kelvora.space", QtCriticalMsg)

namespace {

constexpr QMargins kContentMargins{20, 0, 20, 12};
constexpr int kTitlePx = 20;
constexpr double kLeadPx = 13;
constexpr double kSubtitlePx = 12.5;
constexpr int kLabelGap = 6;
constexpr int kBlockGap = 16;
constexpr int kOptionGap = 8;
constexpr int kOptionRadius = 18;
constexpr QMargins kOptionPadding{14, 12, 14, 12};
constexpr int kOptionIcon = 24;
constexpr int kSaveHeight = 50;
constexpr int kPersonaMinLines = 2;
constexpr int kPersonaMaxLines = 5;
constexpr double kTintDark = 0.18;
constexpr double kTintLight = 0.10;

// The one kind value that shows the language field and sends a language on save; it is compared
// with the optional kind, so the plain shelf's empty kind never matches it.
const QString kTutor = QStringLiteral("tutor");

// One kind of space to choose: its icon, title and subtitle on an outlined card; the chosen one is outlined and
// tinted in the accent colour.
class SpaceOption : public QWidget {
public:
    // A kind with no value is named "plain", so the cards read "space:plain", "space:tutor" and so
    // on.
    SpaceOption(const SpaceKind& kind, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("space:") + kind.value.value_or(QStringLiteral("plain")));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kOptionPadding);
        row->setSpacing(library_style::kKindIconGap);
        icon_ = new kit::Icon(kind.icon, kOptionIcon, kit::Role::Muted);
        row->addWidget(icon_, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(library_style::kKindLineGap);
        auto* title = new kit::TextLabel(kind.title, kit::text(kit::metrics::bodyPx, 700));
        title->setObjectName(QStringLiteral("title"));
        texts->addWidget(title);
        auto* subtitle = new kit::TextLabel(kind.subtitle, kit::text(kSubtitlePx, 400, kit::Role::Muted));
        subtitle->setObjectName(QStringLiteral("subtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }
    std::function<void()> onClick;
    void setChosen(bool on) {
        chosen_ = on;
        icon_->setInk(on ? kit::Role::AccentText : kit::Role::Muted);
        update();
    }
    [[nodiscard]] bool chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rectangle is pulled in by 0.75 px, half of the widest 1.5 px stroke, so the outline
        // is never cut by the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kOptionRadius, kOptionRadius);
        if (chosen_) {
            QColor fill = kit::color(kit::Role::Accent);
            // The chosen card's fill is the accent at 18% opacity on a dark style and 10% on a
            // light one; unchosen cards get no fill.
            fill.setAlphaF(kit::style().dark ? kTintDark : kTintLight);
            p.fillPath(path, fill);
        }
        p.strokePath(path, QPen(kit::color(chosen_ ? kit::Role::Accent : kit::Role::Line), chosen_ ? 1.5 : 1));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The click fires only on a left-button release inside the card, so pressing and dragging
        // off it cancels.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }

private:
    kit::Icon* icon_;
    bool chosen_ = false;
};

kit::TextLabel* fieldLabel(const QString& text) {
    return new kit::TextLabel(text, kit::text(kLeadPx, 600, kit::Role::Muted));
}

// A field under its label, shown or hidden as one with the kind chosen above it.
QWidget* labelled(const QString& label, QWidget* field) {
    auto* block = new QWidget;
    auto* col = new QVBoxLayout(block);
    // The top margin is 16 − 8 = 8 px because every option card is already followed by an 8 px
    // gap, so the block ends up the full 16 px below the last card.
    col->setContentsMargins(0, kBlockGap - kOptionGap, 0, 0);
    col->setSpacing(kLabelGap);
    col->addWidget(fieldLabel(label));
    col->addWidget(field);
    return block;
}

// The sheet's content and its working values: the held kind and language stay apart from what the widgets show,
// so a language the drop-down does not offer is saved unchanged.
class SpaceSheetContent : public QWidget {
public:
    SpaceSheetContent(kit::BottomSheet* sheet, const Folder& folder, std::function<void()> onDelete)
        : sheet_(sheet), folder_(folder), kind_(folder.space), lang_(folder.targetLang.value_or(QStringLiteral("en"))),
          onDelete_(std::move(onDelete)) {
        setObjectName(QStringLiteral("spaceSheet"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(kContentMargins);
        box->setSpacing(0);

        auto* heading = new kit::TextLabel(QStringLiteral("Пространство"), kit::display(kTitlePx));
        heading->setObjectName(QStringLiteral("title"));
        box->addWidget(heading);
        box->addSpacing(kLabelGap);
        box->addWidget(new kit::TextLabel(QStringLiteral("У каждой полки может быть свой характер Орви и своя память."),
                                          kit::text(kLeadPx, 400, kit::Role::Muted)));
        box->addSpacing(kBlockGap);

        box->addWidget(fieldLabel(QStringLiteral("Название")));
        box->addSpacing(kLabelGap);
        name_ = new kit::TextField;
        name_->setObjectName(QStringLiteral("spaceName"));
        name_->setText(folder.name);
        // Putting the cursor at the start makes a long name show from its beginning rather than
        // its end.
        if (name_->lineEdit()) name_->lineEdit()->setCursorPosition(0);
        box->addWidget(name_);
        box->addSpacing(kBlockGap);

        for (const SpaceKind& k : spaceKinds()) {
            auto* option = new SpaceOption(k);
            const std::optional<QString> value = k.value;
            // Each card captures its own kind value by copy and hands it to choose() when clicked.
            option->onClick = [this, value] { choose(value); };
            options_.append({value, option});
            box->addWidget(option);
            box->addSpacing(kOptionGap);
        }

        langCombo_ = new kit::DropDown;
        langCombo_->setObjectName(QStringLiteral("spaceLang"));
        // The index of the held language; when the table lacks it (say "pt"), the drop-down shows
        // its first entry while lang_ keeps "pt" until the user picks.
        int shown = 0;
        for (const TargetLanguage& l : targetLanguages()) {
            // count() before addItem is the index the item is about to get.
            if (l.value == lang_) shown = langCombo_->count();
            langCombo_->addItem(l.title, l.value);
        }
        langCombo_->setCurrentIndex(shown);
        // Only the user's choice changes the held language; showing "en" for an unknown one does not.
        connect(langCombo_, &QComboBox::activated, this, [this](int i) { lang_ = langCombo_->itemData(i).toString(); });
        langBox_ = labelled(QStringLiteral("Язык"), langCombo_);
        box->addWidget(langBox_);

        kit::TextFieldOptions po;
        po.multiLine = true;
        po.minLines = kPersonaMinLines;
        po.maxLines = kPersonaMaxLines;
        persona_ = new kit::TextField(po);
        persona_->setObjectName(QStringLiteral("spacePersona"));
        persona_->setText(folder.persona.value_or(QString()));
        personaBox_ = labelled(QStringLiteral("Характер Орви (необязательно)"), persona_);
        box->addWidget(personaBox_);
        box->addSpacing(kBlockGap);

        // A failed save is said here, above the button, where no snack bar would lie over it.
        error_ = new kit::TextLabel(QString(), kit::text(kLeadPx, 600, kit::Role::Danger));
        error_->setObjectName(QStringLiteral("spaceError"));
        error_->hide();
        box->addWidget(error_);
        box->addSpacing(kOptionGap);

        save_ = new kit::Button(QStringLiteral("Сохранить"));
        save_->setObjectName(QStringLiteral("spaceSave"));
        save_->setHeight(kSaveHeight);
        connect(save_, &QAbstractButton::clicked, this, [this] {
            // While a save runs, further clicks are ignored.
            if (saving_) return;
            core::launch(this, save(this), {});
        });
        box->addWidget(save_);
        box->addSpacing(kOptionGap);

        auto* del = new kit::Button(QStringLiteral("Удалить полку"), kit::Button::Kind::Text);
        del->setObjectName(QStringLiteral("spaceDelete"));
        del->setIconName(QStringLiteral("delete_outline"));
        del->setInk(kit::Ink(kit::Role::Danger));
        connect(del, &QAbstractButton::clicked, this, [this] { remove(); });
        box->addWidget(del);

        // Marks the folder's own kind and sets the blocks' visibility; it must come after the
        // language and persona blocks exist, because choose() touches them.
        choose(kind_);
    }

private:
    void choose(const std::optional<QString>& kind) {
        kind_ = kind;
        // Optional comparison: an empty kind matches the plain shelf's card and no other.
        for (const auto& [value, option] : options_) option->setChosen(value == kind_);
        // The language shows only for a tutor; the persona for any kind but the plain one.
        langBox_->setVisible(kind_ == kTutor);
        personaBox_->setVisible(kind_.has_value());
        persona_->setHint(kind_ == kTutor
                              ? QStringLiteral("Например: говори со мной по-английски, поправляй каждую ошибку, хвали за успехи")
                              : QStringLiteral("Например: отвечай коротко, по делу, напоминай о сроках"));
    }

    void setSaving(bool on) {
        saving_ = on;
        save_->setText(on ? QStringLiteral("Сохраняю…") : QStringLiteral("Сохранить"));
        // A disabled button hands the keyboard to the next control, «Удалить полку», where Enter or Space would
        // open the delete question: the sheet holds it meanwhile, and the button has it back afterwards (as after
        // a popup, so that its mark shows as it did).
        if (on && save_->hasFocus()) {
            refocus_ = true;
            if (sheet_) sheet_->setFocus(Qt::OtherFocusReason);
        }
        save_->setEnabled(!on);
        // std::exchange reads and clears the flag in one step, so focus returns to the button only
        // when this save took it away.
        if (!on && std::exchange(refocus_, false)) save_->setFocus(Qt::PopupFocusReason);
    }

    void showError(const std::optional<QString>& text) {
        error_->setText(text.value_or(QString()));
        error_->setVisible(text.has_value());
    }

    static QCoro::Task<> save(QPointer<SpaceSheetContent> self) {
        self->showError(std::nullopt);
        self->setSaving(true);
        // Kinds other than the tutor send no language.
        const std::optional<QString> lang = self->kind_ == kTutor ? std::optional(self->lang_) : std::nullopt;
        // The persona goes along whatever the kind: a plain shelf keeps what was written for it.
        QCoro::Task<> update = Repo::updateSpace(self->folder_.id, self->name_->text(), self->persona_->text(),
                                                 self->kind_, lang);
        try {
            // The request is awaited inside the try, so its failure lands in the catch below.
            co_await std::move(update);
        } catch (...) {
            // The error text is read while still in the catch, before the content is checked for
            // having gone.
            const QString error = core::errorText(std::current_exception());
            // When the content was destroyed during the save, there is nothing left to update.
            if (!self) co_return;
            self->setSaving(false);
            self->showError(QStringLiteral("Не удалось сохранить: ") + error);
            co_return;
        }
        // On success the button stays in its saving state and the sheet closes with true, unless
        // it is already closing.
        if (self && self->sheet_ && !self->sheet_->isClosing()) self->sheet_->close(true);
    }

    void remove() {
        // Once the sheet is closing, further delete clicks do nothing.
        if (sheet_->isClosing()) return;
        // The action is copied to a local so that nothing after close() reads a member of this
        // content.
        auto onDelete = onDelete_;
        sheet_->close();
        if (!onDelete) return;
        try {
            onDelete();
        } catch (...) {
            // A throwing delete action is only logged under lcSpace; no message reaches the user.
            qCWarning(lcSpace) << "deleting the shelf failed:" << core::errorText(std::current_exception());
        }
    }

    // Guarded pointer: setSaving and save check it before use.
    QPointer<kit::BottomSheet> sheet_;
    Folder folder_;
    // The held kind; empty for the plain shelf.
    std::optional<QString> kind_;
    // The held language, changed only by the drop-down's activation.
    QString lang_;
    bool saving_ = false;
    // Set when a save moved focus from the button to the sheet, so it can go back when the save
    // ends.
    bool refocus_ = false;
    std::function<void()> onDelete_;
    // Each card with its kind value, in the order of spaceKinds(); choose() walks it to mark the
    // one chosen.
    QList<std::pair<std::optional<QString>, SpaceOption*>> options_;
    kit::TextField* name_;
    QWidget* langBox_;
    QComboBox* langCombo_;
    QWidget* personaBox_;
    kit::TextField* persona_;
    kit::TextLabel* error_;
    kit::Button* save_;
};

}  // namespace

// The plain shelf comes first: spaceIcon falls back on the first entry, and the cards are laid out
// in this order.
const QList<SpaceKind>& spaceKinds() {
    static const QList<SpaceKind> kinds{
        {std::nullopt, QStringLiteral("Обычная полка"), QStringLiteral("Просто складывать записи"),
         QStringLiteral("folder_open")},
        {QStringLiteral("tutor"), QStringLiteral("Репетитор"),
         QStringLiteral("Орви собирает ваши ошибки и новые слова с уроков, даёт тренировки"), QStringLiteral("school")},
        {QStringLiteral("work"), QStringLiteral("Работа"),
         QStringLiteral("Встречи, задачи, проекты — Орви помнит контекст работы"), QStringLiteral("work_outline")},
        {QStringLiteral("study"), QStringLiteral("Учёба"),
         QStringLiteral("Лекции и семинары — конспекты, тесты, подготовка к экзаменам"), QStringLiteral("menu_book")},
    };
    return kinds;
}

// The first entry is what the drop-down shows for a language it does not list.
const QList<TargetLanguage>& targetLanguages() {
    static const QList<TargetLanguage> languages{
        {QStringLiteral("en"), QStringLiteral("Английский")},  {QStringLiteral("es"), QStringLiteral("Испанский")},
        {QStringLiteral("de"), QStringLiteral("Немецкий")},    {QStringLiteral("fr"), QStringLiteral("Французский")},
        {QStringLiteral("zh"), QStringLiteral("Китайский")},   {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("math"), QStringLiteral("Математика")},
    };
    return languages;
}

// Kinds are matched by optional equality, so a folder with no space finds the plain entry; an
// unknown value like "travel" also gets the first entry's icon.
QString spaceIcon(const Folder& folder) {
    for (const SpaceKind& k : spaceKinds())
        if (k.value == folder.space) return k.icon;
    return spaceKinds().first().icon;
}

qint64 learnCount(const QJsonValue& v) {
    // Strings, null, booleans and a missing key (undefined) all count as 0.
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    // NaN, infinities and magnitudes over 1e15 give 0, keeping the cast to qint64 in range; the
    // cast truncates toward zero, so 3.9 becomes 3 and −2.5 becomes −2.
    if (!std::isfinite(d) || std::abs(d) > 1e15) return 0;
    return static_cast<qint64>(d);
}

QCoro::Task<> showSpaceSheet(QWidget* context, Folder folder, std::function<void()> onDelete) {
    // Without a context, the task completes at once and no sheet is made.
    if (!context) co_return;
    auto* sheet = new kit::BottomSheet(context);
    sheet->setObjectName(QStringLiteral("spaceSheetOverlay"));
    sheet->setContent(new SpaceSheetContent(sheet, folder, std::move(onDelete)));
    sheet->open();
    // The sheet's result value is not used; the task only waits for the close.
    co_await sheet->result();
}

}  // namespace app
