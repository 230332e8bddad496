/*
 * Runs a two-step onboarding. The first step asks for a name, aliases and one or more roles,
 * picked as checkable cards. The second step shows one card per picked role, with option chips,
 * chips for the user's own shelves and an add field, and then saves. OnboardingScreen keeps every
 * choice in s_ and is the only code that changes it: role blocks call back into setGrade,
 * setOption, addOwn and removeOwn, then redraw from s_ through refresh or showOption. Blocks and
 * add fields are created on the first Next and kept afterwards, so going back and forth keeps
 * earlier choices. prefillTask fills in only what the user has not touched, and finishTask creates
 * the shelves, saves the profile and calls onDone.
 */
#include "app/account/onboarding_screen.h"

#include "app/account/onboarding_style.h"
#include "app/account/shelf_batch.h"
#include "app/data/modes/roles.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace app {

using namespace onboarding_style;

namespace {

// These role ids get special handling: school has grade chips, and student starts with no options
// picked.
const QString kSchool = QStringLiteral("school");
const QString kStudent = QStringLiteral("student");

// Kit buttons paint their label as it stands; what Qt would take from a "&" in a label built from data is a
// keyboard shortcut, so it is dropped and the "&" stays an ordinary character.
void plainLabel(QAbstractButton* b, const QString& text) {
    b->setText(text);
    b->setShortcut(QKeySequence());
}

// Blends each channel linearly, alpha included: t = 0 gives a and t = 1 gives b. Halfway between
// opaque black and white gives mid grey at 0.5.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A page scroll whose one page is a centred column of at most kColumnMaxWidth, and the column's layout.
struct ScrollingColumn {
    QScrollArea* scroll;
    QVBoxLayout* column;
};

ScrollingColumn scrollingColumn() {
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget;
    body->setMaximumWidth(kColumnMaxWidth);
    centre->addWidget(body);
    auto* column = new QVBoxLayout(body);
    const int pad = kit::metrics::pagePadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);
    return {pageScroll({}, page), column};
}

// The step's button under its scrolling part.
QWidget* buttonBar(kit::Button* button) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    const int pad = kit::metrics::pagePadding;
    row->setContentsMargins(pad, kit::metrics::spacing, pad, pad);
    // The button is capped at the column width minus both paddings, so it lines up with the
    // column's content above it.
    button->setMaximumWidth(kColumnMaxWidth - 2 * pad);
    row->addWidget(button);
    return bar;
}

// An own shelf's chip: its label and a delete mark at the end; only the mark takes the tap. A long name is cut
// with an ellipsis so that the chip never makes the column wider than the view.
class OwnChip : public kit::Chip {
public:
    // Built without text, then labelled through plainLabel, so a "&" in a user's shelf name stays
    // an ordinary character.
    explicit OwnChip(const QString& label) : kit::Chip(QString(), kit::Chip::Kind::Action) {
        plainLabel(this, label);
        setAccessibleName(label);
        setToolTip(QStringLiteral("Удалить"));
        // Maximum width: the chip never grows past its hint, and when it is given less space,
        // paintEvent elides the label.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override {
        // The label's advance, plus padding on both sides, plus the mark and the gap before it.
        return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 2 * kit::metrics::chipPaddingH + kOwnMark + kOwnMarkGap,
                kit::metrics::chipHeight};
    }
    [[nodiscard]] QSize minimumSizeHint() const override {
        // Leaves room for no label at all, so the chip can shrink down to just its mark.
        return {2 * kit::metrics::chipPaddingH + kOwnMark + kOwnMarkGap, kit::metrics::chipHeight};
    }
    [[nodiscard]] QRect markRect() const {
        // The mark sits 4 px into the right padding, so its right edge is chipPaddingH − 4 from
        // the chip's edge; it is centred vertically.
        return {width() - kit::metrics::chipPaddingH + 4 - kOwnMark, (height() - kOwnMark) / 2, kOwnMark, kOwnMark};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kit::metrics::chipRadius, kit::metrics::chipRadius);
        p.fillPath(path, kit::color(kit::Role::Card));
        p.strokePath(path, QPen(kit::color(kit::Role::Line), 1));
        // The label runs from the left padding to the gap before the mark, and is elided at that
        // width.
        const QRect label(kit::metrics::chipPaddingH, 0, markRect().left() - kOwnMarkGap - kit::metrics::chipPaddingH, height());
        p.setFont(labelFont());
        p.setPen(kit::color(kit::Role::Text));
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, label.width()));
        kit::paintIcon(p, markRect(), QStringLiteral("cancel_rounded"), kit::color(kit::Role::Muted));
    }
    [[nodiscard]] bool hitButton(const QPoint& pos) const override {
        // A press counts only on the mark, widened by 6 px each side and 8 px above and below; a
        // tap on the label does nothing.
        return markRect().adjusted(-6, -8, 6, 8).contains(pos);
    }

private:
    [[nodiscard]] static QFont labelFont() { return kit::baseFont(kit::metrics::chipLabelPx, 600); }
};

kit::TextLabel* fieldLabel(const QString& text) {
    return new kit::TextLabel(text, kit::text(kFieldLabelPx, kFieldLabelWeight));
}

}  // namespace

// ---- role card ----

OnboardingRoleCard::OnboardingRoleCard(const Role& role, QWidget* parent)
    : QAbstractButton(parent), id_(role.id), icon_(new kit::Icon(role.icon, kCardIcon, kit::Role::Muted)),
      anim_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("roleCard_") + role.id);
    // plainLabel is used here as well, so a "&" in a role title is not taken as a shortcut.
    plainLabel(this, role.title);
    setAccessibleName(role.title);
    setAccessibleDescription(role.subtitle);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(kit::metrics::spacing / 2);
    column->addWidget(icon_, 0, Qt::AlignLeft);
    column->addSpacing(kit::metrics::spacing / 2);
    auto* title = new kit::TextLabel(role.title, kit::text(kCardTitlePx, 700));
    column->addWidget(title);
    auto* subtitle = new kit::TextLabel(role.subtitle, kit::text(kCardSubtitlePx, 400, kit::Role::Muted));
    subtitle->setMaxLines(2);
    column->addWidget(subtitle);
    column->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title), static_cast<QWidget*>(subtitle)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // fill_ runs from 0 to 1 and drives the fill colour, the border colour and the border
        // width in paintEvent.
        fill_ = v.toDouble();
        update();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void OnboardingRoleCard::setPicked(bool on) {
    // Nothing happens when the card is already in the asked state.
    if (isChecked() == on) return;
    setChecked(on);
    icon_->setInk(on ? kit::Role::AccentText : kit::Role::Muted);
    anim_->stop();
    const double target = on ? 1 : 0;
    // With animations off, the card jumps straight to the target.
    if (kit::animMs(kPickMs) <= 0) {
        fill_ = target;
        update();
        return;
    }
    anim_->setDuration(kit::animMs(kPickMs));
    // Starting from the current fill_ means a reversal mid-way continues from where the fill is.
    anim_->setStartValue(fill_);
    anim_->setEndValue(target);
    anim_->start();
}

QSize OnboardingRoleCard::sizeHint() const {
    // The layout's height, but never less than kCardMinHeight.
    return layout()->sizeHint().expandedTo(QSize(0, kCardMinHeight));
}

QSize OnboardingRoleCard::minimumSizeHint() const {
    // At least two button widths wide, so a card cannot shrink below that.
    return {kit::metrics::buttonMinWidth * 2, kCardMinHeight};
}

void OnboardingRoleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Kv& k = kv(this);
    QColor picked = k.accent;
    // The accent's alpha differs between dark and light themes.
    picked.setAlphaF(float(isDark(this) ? kPickedFillDark : kPickedFillLight));
    // The picked fill is the accent over the page, so blend it onto the background before mixing with the card.
    const QColor pickedOnBg = mix(k.bg, QColor(k.accent.red(), k.accent.green(), k.accent.blue()), picked.alphaF());
    // The border grows from 1 px to kPickedLine as fill_ goes from 0 to 1; at fill_ 0.5 it is
    // midway between the two.
    const double lineW = 1 + (kPickedLine - 1) * fill_;
    // Inset by half the line width, so the stroke stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(lineW / 2, lineW / 2, -lineW / 2, -lineW / 2);
    QPainterPath path;
    path.addRoundedRect(r, kCardRadius, kCardRadius);
    p.fillPath(path, mix(k.card, pickedOnBg, fill_));
    // While the card is pressed, a 6% veil of the text colour is drawn over the fill.
    if (isDown()) {
        QColor o = k.text;
        o.setAlphaF(0.06f);
        p.fillPath(path, o);
    }
    p.strokePath(path, QPen(mix(k.line, k.accent, fill_), lineW));
}

// ---- role block ----

OnboardingRoleBlock::OnboardingRoleBlock(OnboardingScreen* screen, const QString& roleId, kit::TextField* addField)
    : kit::Card(nullptr, kit::Card::Kind::Outlined, kit::metrics::cardRadius), screen_(screen), id_(roleId) {
    setObjectName(QStringLiteral("roleBlock_") + roleId);
    const Role& role = roleById(roleId);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBlockPadding, kBlockPadding, kBlockPadding, kBlockPadding);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(kBlockHeadGap);
    head->addWidget(new kit::Icon(role.icon, kBlockIcon, kit::Role::AccentText));
    head->addWidget(new kit::TextLabel(role.title, kit::text(kBlockTitlePx, 700)), 1);
    column->addLayout(head);
    column->addSpacing(kBlockSectionGap);

    auto caption = [&](const QString& text) {
        column->addWidget(new kit::TextLabel(text, kit::text(kCaptionPx, 400, kit::Role::Muted)));
        column->addSpacing(kit::metrics::spacing);
    };
    // Only school gets grade chips 1 to 11. A click calls setGrade, which resets the school picks
    // and refreshes this block.
    if (roleId == kSchool) {
        caption(QStringLiteral("Класс"));
        auto* grades = new QWidget;
        auto* flow = new kit::FlowLayout(grades);
        for (int g = 1; g <= 11; ++g) {
            auto* chip = new kit::Chip(QString::number(g));
            chip->setObjectName(QStringLiteral("grade_%1").arg(g));
            connect(chip, &QAbstractButton::clicked, this, [this, g] { screen_->setGrade(g); });
            flow->addWidget(chip);
            gradeChips_ << chip;
        }
        column->addWidget(grades);
        column->addSpacing(kit::metrics::spacingLarge);
    }
    if (roleId == kStudent) caption(QStringLiteral("Выберите предметы или добавьте свои"));

    chipsBox_ = new QWidget;
    // The layout is owned by chipsBox_, and refresh gets it back through layout().
    new kit::FlowLayout(chipsBox_);
    column->addWidget(chipsBox_);
    column->addSpacing(kBlockSectionGap);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(kit::metrics::spacing);
    // The field belongs to the screen's s_.addFields; this block only places it.
    addRow->addWidget(addField, 1);
    auto* add = new kit::IconButton(QStringLiteral("add_rounded"), QStringLiteral("Добавить"));
    add->setKind(kit::IconButton::Kind::Tonal);
    add->setObjectName(QStringLiteral("addOwn"));
    // The add button and Enter in the field both add a shelf for this role.
    connect(add, &QAbstractButton::clicked, this, [this] { screen_->addOwn(id_); });
    connect(addField, &kit::TextField::submitted, this, [this] { screen_->addOwn(id_); });
    addRow->addWidget(add, 0, Qt::AlignVCenter);
    add_ = add;
    column->addLayout(addRow);
    refresh();
}

void OnboardingRoleBlock::refresh() {
    const auto& s = screen_->state();
    // A grade chip is checked only when its number equals s.grade.
    for (QAbstractButton* chip : gradeChips_) chip->setChecked(chip->text().toInt() == s.grade);

    auto* flow = static_cast<kit::FlowLayout*>(chipsBox_->layout());
    // Deleted later, because refresh also runs from removeOwn inside an own chip's click; deleting
    // at once would destroy the chip that sent the signal.
    kit::clearLayout(flow, kit::Deletion::Later);
    optionChips_.clear();
    ownChips_.clear();
    // A role with no entry yet gets an empty set, so no chip is checked.
    const QSet<QString> on = s.picks.value(id_);
    // For school, the options depend on the current grade.
    for (const QString& option : roleOptions(id_, s.grade)) {
        auto* chip = new kit::Chip(QString());
        plainLabel(chip, option);
        chip->setChecked(on.contains(option));
        // setOption calls showOption back, which blocks the chip's signals, so the call does not
        // loop.
        connect(chip, &QAbstractButton::toggled, this, [this, option](bool checked) { screen_->setOption(id_, option, checked); });
        flow->addWidget(chip);
        optionChips_ << chip;
    }
    for (const QString& name : s.own.value(id_)) {
        auto* chip = new OwnChip(name);
        // removeOwn removes the first equal name, so duplicates go one per tap.
        connect(chip, &QAbstractButton::clicked, this, [this, name] { screen_->removeOwn(id_, name); });
        flow->addWidget(chip);
        ownChips_ << chip;
    }
    // The flow's new height has to reach the scroll area, or the column keeps its old height.
    chipsBox_->updateGeometry();
}

void OnboardingRoleBlock::showOption(const QString& option, bool on) {
    for (QAbstractButton* chip : std::as_const(optionChips_)) {
        if (chip->text() != option) continue;
        const QSignalBlocker quiet(chip);
        chip->setChecked(on);
    }
}

// ---- screen ----

OnboardingScreen::OnboardingScreen(std::function<void()> onDone, Use use, QWidget* parent)
    : QWidget(parent), onDone_(std::move(onDone)), editing_(use == Use::Editing) {
    setObjectName(QStringLiteral("onboardingScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (editing_) outer->addWidget(new kit::AppBar(QStringLiteral("Роль и полки")));
    steps_ = new QStackedWidget;
    outer->addWidget(steps_, 1);
    auto* roles = new QWidget;
    auto* folders = new QWidget;
    // Index 0 is the roles step and index 1 the shelves step; showStep relies on this order.
    steps_->addWidget(roles);
    steps_->addWidget(folders);
    buildRolesStep(roles);
    buildFoldersStep(folders);
    layoutCards();
    // These sync the buttons with the empty state: Next disabled, Готово not busy.
    refreshRoles();
    refreshDone();
    // The prefill arrives later. The touched flags keep anything the user has typed or picked in
    // the meantime.
    core::launch(this, prefillTask(this), {});
}

void OnboardingScreen::buildRolesStep(QWidget* page) {
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    const auto [scroll, column] = scrollingColumn();
    box->addWidget(scroll, 1);

    column->addWidget(new OrviOrb(kOrbSize, {.glow = true}), 0, Qt::AlignHCenter);
    column->addSpacing(kAfterOrb);
    auto* hello = new kit::TextLabel(QStringLiteral("Привет! Я Орви"), kit::display(kGreetingPx));
    hello->setAlignment(Qt::AlignHCenter);
    column->addWidget(hello);
    column->addSpacing(kAfterGreeting);
    auto* lead = new kit::TextLabel(QStringLiteral("Расскажите о себе — я подготовлю полки и итоги под вас."),
                                    kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted, kLeadLineHeight));
    lead->setAlignment(Qt::AlignHCenter);
    column->addWidget(lead);
    column->addSpacing(kAfterLead);

    kit::TextField::Options nameOptions;
    nameOptions.hint = QStringLiteral("Григорий");
    s_.name = new kit::TextField(nameOptions);
    s_.name->setObjectName(QStringLiteral("nameField"));
    // textEdited fires only on user input, not on setText, so the prefill does not mark the field
    // as touched.
    connect(s_.name->lineEdit(), &QLineEdit::textEdited, this, [this] { s_.nameTouched = true; });
    column->addWidget(fieldLabel(QStringLiteral("Как вас зовут?")));
    column->addSpacing(kAfterFieldLabel);
    column->addWidget(s_.name);
    column->addSpacing(kAfterField);

    kit::TextField::Options aliasOptions;
    aliasOptions.hint = QStringLiteral("Гриша, Григорий Павлович");
    s_.aliases = new kit::TextField(aliasOptions);
    s_.aliases->setObjectName(QStringLiteral("aliasesField"));
    connect(s_.aliases->lineEdit(), &QLineEdit::textEdited, this, [this] { s_.aliasesTouched = true; });
    column->addWidget(fieldLabel(QStringLiteral("Как к вам ещё обращаются (необязательно)")));
    column->addSpacing(kAfterFieldLabel);
    column->addWidget(s_.aliases);
    column->addSpacing(kit::metrics::spacing);
    column->addWidget(new kit::TextLabel(QStringLiteral("Орви отметит задачи, которые поручили лично вам."),
                                         kit::text(kNotePx, 400, kit::Role::Muted)));
    column->addSpacing(kAfterNote);

    column->addWidget(new kit::TextLabel(QStringLiteral("Кто вы? Можно выбрать несколько"), kit::text(kHeadingPx, 700)));
    column->addSpacing(kAfterHeading);
    grid_ = new QGridLayout;
    grid_->setSpacing(kCardGap);
    for (const Role& role : app::roles()) {
        auto* card = new OnboardingRoleCard(role);
        connect(card, &QAbstractButton::clicked, this, [this, id = role.id] { toggleRole(id); });
        // The cards are not put into the grid here; layoutCards places them.
        cards_ << card;
    }
    column->addLayout(grid_);
    column->addStretch(1);

    next_ = new kit::Button(QStringLiteral("Дальше"));
    next_->setObjectName(QStringLiteral("nextButton"));
    connect(next_, &QAbstractButton::clicked, this, &OnboardingScreen::next);
    box->addWidget(buttonBar(next_));
}

void OnboardingScreen::buildFoldersStep(QWidget* page) {
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    const auto [scroll, column] = scrollingColumn();
    foldersScroll_ = scroll;
    box->addWidget(foldersScroll_, 1);

    auto* head = new QHBoxLayout;
    head->setSpacing(kit::metrics::spacing / 2);
    auto* backButton = new kit::IconButton(QStringLiteral("arrow_back_rounded"), QStringLiteral("Назад"));
    backButton->setObjectName(QStringLiteral("backButton"));
    connect(backButton, &QAbstractButton::clicked, this, &OnboardingScreen::back);
    head->addWidget(backButton);
    head->addWidget(new kit::TextLabel(QStringLiteral("Ваши полки"), kit::display(kTitlePx)), 1);
    column->addLayout(head);
    column->addSpacing(kAfterTitle);
    column->addWidget(new kit::TextLabel(
        QStringLiteral("Записи можно раскладывать по полкам — или просто записывать, а Орви подскажет, куда положить."),
        kit::text(kit::metrics::bodyPx, 400, kit::Role::Muted, kLeadLineHeight)));
    column->addSpacing(kAfterLead);
    // refreshBlocks fills this column with the blocks of the picked roles.
    blocksColumn_ = new QVBoxLayout;
    blocksColumn_->setSpacing(kBlockGap);
    column->addLayout(blocksColumn_);
    column->addStretch(1);

    done_ = new kit::Button(QStringLiteral("Готово"));
    done_->setObjectName(QStringLiteral("doneButton"));
    connect(done_, &QAbstractButton::clicked, this, &OnboardingScreen::finish);
    box->addWidget(buttonBar(done_));
}

OnboardingRoleCard* OnboardingScreen::roleCard(const QString& id) const {
    for (auto* card : cards_)
        if (card->roleId() == id) return card;
    // Returns null when no card has that id.
    return nullptr;
}

void OnboardingScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutCards();
}

void OnboardingScreen::layoutCards() {
    // Two columns below kWideFrom, three from it. An unchanged count returns early, so ordinary
    // resizes do nothing.
    const int columns = width() >= kWideFrom ? 3 : 2;
    if (columns == columns_) return;
    columns_ = columns;
    for (auto* card : cards_) grid_->removeWidget(card);
    // Used columns get stretch 1 and the unused third column 0.
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    // Row-major placement: 5 cards in 2 columns fill rows 0, 0, 1, 1, 2.
    for (int i = 0; i < cards_.size(); ++i) grid_->addWidget(cards_[i], i / columns, i % columns);
}

void OnboardingScreen::showStep(int step) {
    s_.step = step;
    QWidget* page = steps_->widget(step);
    steps_->setCurrentIndex(step);
    const int ms = kit::animMs(kFadeMs);
    // With animations off, the step switches without a fade.
    if (ms <= 0) return;
    auto* effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
    // The animation is a child of the effect, so it goes away with the effect.
    auto* fade = new QVariantAnimation(effect);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& v) { effect->setOpacity(v.toDouble()); });
    // The effect goes when the fade ends, so the page draws straight again.
    connect(fade, &QVariantAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start();
}

void OnboardingScreen::refreshRoles() {
    for (auto* card : cards_) card->setPicked(s_.picked.contains(card->roleId()));
    // Next is enabled only while at least one role is picked.
    next_->setEnabled(!s_.picked.isEmpty());
}

void OnboardingScreen::refreshBlocks() {
    // Every block is removed and hidden first. The picked ones are then re-added in the order of
    // s_.picked, which is the order they were picked; blocks of roles no longer picked stay hidden
    // but are not deleted.
    for (auto* block : std::as_const(blocks_)) {
        blocksColumn_->removeWidget(block);
        block->hide();
    }
    for (const QString& id : std::as_const(s_.picked)) {
        OnboardingRoleBlock* block = blocks_.value(id);
        if (!block) continue;
        // Refreshed before it is shown, so changes made meanwhile, such as a new grade, appear.
        block->refresh();
        blocksColumn_->addWidget(block);
        block->show();
    }
}

void OnboardingScreen::refreshDone() {
    done_->setBusy(s_.busy);
    done_->setEnabled(!s_.busy);
}

void OnboardingScreen::toggleRole(const QString& id) {
    // Marks the picks as touched, so the prefill does not override them.
    s_.pickedTouched = true;
    // A new role goes to the end, keeping the picking order.
    if (s_.picked.contains(id)) s_.picked.removeAll(id);
    else s_.picked << id;
    refreshRoles();
}

void OnboardingScreen::next() {
    if (s_.picked.isEmpty()) return;
    // Only what is absent is set, so earlier choices for a role survive.
    for (const QString& id : std::as_const(s_.picked)) {
        if (!s_.picks.contains(id)) {
            QSet<QString> all;
            // Roles other than student start with all their options picked; student starts with
            // none.
            if (id != kStudent)
                for (const QString& o : roleOptions(id, s_.grade)) all.insert(o);
            s_.picks.insert(id, all);
        }
        if (!s_.own.contains(id)) s_.own.insert(id, {});
        if (!s_.addFields.contains(id)) {
            kit::TextField::Options o;
            // The placeholder depends on the role: a pupil's name for tutor, a subject or teacher
            // for school and student, a shelf for the rest.
            o.hint = id == QLatin1String("tutor")             ? QStringLiteral("Имя ученика")
                     : id == kSchool || id == kStudent ? QStringLiteral("Свой предмет или преподаватель")
                                                                 : QStringLiteral("Своя полка");
            auto* field = new kit::TextField(o);
            field->setObjectName(QStringLiteral("addField_") + id);
            s_.addFields.insert(id, field);
        }
        // Each role's block is created once, together with its own add field.
        if (!blocks_.contains(id)) blocks_.insert(id, new OnboardingRoleBlock(this, id, s_.addFields.value(id)));
    }
    refreshBlocks();
    showStep(1);
}

void OnboardingScreen::back() { showStep(0); }

void OnboardingScreen::setGrade(int grade) {
    s_.gradeTouched = true;
    s_.grade = grade;
    QSet<QString> all;
    for (const QString& o : schoolSubjects(grade)) all.insert(o);
    // Choosing a grade replaces the school picks with every subject of that grade, dropping
    // earlier school choices.
    s_.picks.insert(kSchool, all);
    if (auto* block = blocks_.value(kSchool)) block->refresh();
}

void OnboardingScreen::setOption(const QString& role, const QString& option, bool on) {
    // The role's set is created if it does not exist yet.
    if (on) s_.picks[role].insert(option);
    else s_.picks[role].remove(option);
    // Keeps every matching chip in step without firing its toggled signal.
    if (auto* block = blocks_.value(role)) block->showOption(option, on);
}

void OnboardingScreen::addOwn(const QString& role) {
    kit::TextField* field = s_.addFields.value(role);
    if (!field) return;
    const QString text = field->text().trimmed();
    // Blank input is ignored. The same name can be added twice, and each copy gets its own chip.
    if (text.isEmpty()) return;
    s_.own[role].append(text);
    // The field is cleared only after the name has been stored.
    field->setText(QString());
    if (auto* block = blocks_.value(role)) block->refresh();
}

void OnboardingScreen::removeOwn(const QString& role, const QString& name) {
    s_.own[role].removeOne(name);
    if (auto* block = blocks_.value(role)) block->refresh();
}

QCoro::Task<> OnboardingScreen::prefillTask(QPointer<OnboardingScreen> self) {
    const Profile p = co_await Repo::profile();
    if (!self) co_return;
    OnboardingScreenState& s = self->s_;
    // Only fields the user has not edited are filled.
    if (!s.nameTouched) s.name->setText(p.displayName.value_or(QString()));
    if (!s.aliasesTouched) s.aliases->setText(p.nameAliases.join(QStringLiteral(", ")));
    // Roles are prefilled only when editing, only when the profile has some, and only when the
    // user has not picked any yet. Duplicates are skipped, and first-time onboarding starts with
    // no role picked.
    if (self->editing_ && !p.roles.isEmpty() && !s.pickedTouched) {
        s.picked.clear();
        for (const QString& r : p.roles)
            if (!s.picked.contains(r)) s.picked << r;
        self->refreshRoles();
    }
    // Once the school subjects are laid out for a grade, the grade is the user's choice and stays.
    if (p.grade && !s.gradeTouched && !s.picks.contains(kSchool)) s.grade = int(std::clamp<qint64>(*p.grade, 1, 11));
}

void OnboardingScreen::finish() {
    // A second press while saving is ignored.
    if (s_.busy) return;
    s_.busy = true;
    refreshDone();
    // If saving fails, the handler turns busy off again and shows the error. On success busy stays
    // on.
    core::launch(this, finishTask(this), [this](const QString& error) {
        s_.busy = false;
        refreshDone();
        kit::showSnack(this, QStringLiteral("Не удалось сохранить: ") + error);
    });
}

QCoro::Task<> OnboardingScreen::finishTask(QPointer<OnboardingScreen> self) {
    // The choices as they stand now: nothing can change them while the finish runs, and the steps below still
    // complete when the page is closed meanwhile.
    const QStringList picked = self->s_.picked;
    const auto picks = self->s_.picks;
    const auto own = self->s_.own;
    const int grade = self->s_.grade;
    const QString name = self->s_.name->text().trimmed();
    const QStringList aliases = splitAliases(self->s_.aliases->text());

    const QList<Folder> folders = co_await Repo::loadFolders();
    QStringList existing;
    // The names of existing shelves go to buildShelfBatch.
    for (const Folder& f : folders) existing << f.name;
    co_await Repo::createFolders(buildShelfBatch(existing, picked, picks, own, grade));
    // The name and aliases are saved only when the name is not empty.
    if (!name.isEmpty()) co_await Repo::saveName(name, aliases);
    // The mode is the first picked role's default mode, and the grade is sent only when school is
    // picked.
    co_await Repo::saveOnboarding(roleById(picked.value(0)).defaultMode,
                                  picked.contains(kSchool) ? std::optional<int>(grade) : std::nullopt, picked);
    // This runs only after all the saves, so closing the page does not stop them; it only skips
    // onDone.
    if (!self) co_return;
    // busy stays: the owner replaces or closes the screen.
    const auto done = self->onDone_;
    if (done) done();
}

}  // namespace app
