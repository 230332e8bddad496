#pragma once
// Sheets and dialogs are overlays: children of the application's root view that cover it, dim it with a scrim
// and take its input, never windows of their own, so whatever clips the root view (the desktop frame's column)
// clips them too. The root is the nearest ancestor marked with markOverlayRoot, else the window. A pane of the
// view (the desktop centre pane) may be marked as a root for what is meant to stay in it: snack bars and the
// sheets that ask for it; dialogs and the other sheets pass it by and cover the whole view.
#include "kit/button.h"
#include "kit/completion.h"
#include "kit/style.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace kit {

class TextField;

enum class Reach { View, Pane };
void markOverlayRoot(QWidget* w, Reach kind = Reach::View);
// The root above anchor: with Reach::Pane the nearest one of either kind, else the nearest view root.
QWidget* overlayRoot(QWidget* anchor, Reach reach = Reach::Pane);

class Overlay : public QWidget {
    Q_OBJECT
public:
    ~Overlay() override;
    // Shows the overlay above everything else in its root.
    void open();
    // Shows it at a presence (0 absent … 1 present) that something else drives, such as a finger dragging the
    // panel in, without animation; open() or close() then settles it from there.
    void openAt(double t);
    // Closes with a result (once; later calls do nothing) and deletes the overlay after its exit animation.
    void close(const QVariant& result = {});
    // The result it was closed with (an invalid QVariant when dismissed or destroyed).
    QCoro::Task<QVariant> result();
    // Scrim clicks and Esc close it without a result (on by default).
    void setDismissible(bool on) { dismissible_ = on; }
    [[nodiscard]] bool isClosing() const { return closing_; }
    // The overlays open in a root, bottom first.
    static QList<Overlay*> openIn(QWidget* root);

signals:
    void finished(const QVariant& result);

protected:
    explicit Overlay(QWidget* anchor, Reach reach = Reach::View);
    // The panel's geometry inside the overlay at full presence.
    [[nodiscard]] virtual QRect panelRect() const = 0;
    // Draws the panel at its rect; t runs from 0 (absent) to 1 (present).
    virtual void paintPanel(QPainter& p, const QRectF& rect) = 0;
    [[nodiscard]] virtual QRect panelAt(double /*t*/) const { return panelRect(); }
    [[nodiscard]] QWidget* panel() const { return panel_; }
    [[nodiscard]] double presence() const { return presence_; }
    void relayout();

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    QWidget* panel_;

private:
    void animateTo(double target, std::function<void()> done);
    QPointer<QWidget> root_;
    QVariantAnimation* anim_;
    double presence_ = 0;
    bool dismissible_ = true;
    bool closing_ = false;
    Completion<QVariant> done_;
};

struct SheetOptions {
    double maxHeight = metrics::sheetMaxHeight;
    int maxWidth = metrics::sheetMaxWidth;
    bool draggable = false;
    double minFraction = 0.4;
    double maxFraction = 0.95;
    double initialFraction = 0.75;
    bool scrolls = true;  // content in a scroll area
    bool inPane = false;  // stays in the pane of its anchor instead of covering the whole view
};

// A sheet sliding up from the bottom: card fill, top radius 28, a grab handle, at most 560 wide. Its height fits
// its content up to a fraction of the root; a draggable sheet instead keeps a height fraction that the handle
// moves within [minFraction, maxFraction]. Dragging it down far enough closes it.
class BottomSheet : public Overlay {
    Q_OBJECT
public:
    using Options = SheetOptions;
    explicit BottomSheet(QWidget* anchor, Options o);
    explicit BottomSheet(QWidget* anchor) : BottomSheet(anchor, SheetOptions()) {}
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] double fraction() const { return fraction_; }
    // The grab handle at the top (drags move or close the sheet).
    [[nodiscard]] QWidget* handle() const { return handle_; }

protected:
    [[nodiscard]] QRect panelRect() const override;
    [[nodiscard]] QRect panelAt(double t) const override;
    void paintPanel(QPainter& p, const QRectF& rect) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    Options o_;
    QVBoxLayout* box_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* handle_;
    double fraction_;
    std::optional<int> dragFrom_;
    double dragFraction_ = 0;
    int dragOffset_ = 0;
};

// A centred dialog: card fill, radius 24; a title, a body and a row of actions, each closing it with its value.
class Dialog : public Overlay {
    Q_OBJECT
public:
    explicit Dialog(QWidget* anchor, const QString& title = {});
    void setBody(QWidget* body);
    void setText(const QString& text);
    // An action closing the dialog with value, drawn as a button of that kind (the main one filled or danger).
    Button* addAction(const QString& label, const QVariant& value, Button::Kind kind = Button::Kind::Text);
    // An action that decides itself when to close the dialog.
    void addActionButton(Button* b);
    [[nodiscard]] QList<Button*> actions() const;
    // Test API: presses the action with this label; false when there is none.
    bool trigger(const QString& label);
    // The action Enter presses when no button has the keyboard: the last filled or danger one, enabled.
    [[nodiscard]] Button* mainAction() const;

protected:
    [[nodiscard]] QRect panelRect() const override;
    void paintPanel(QPainter& p, const QRectF& rect) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVBoxLayout* box_;
    QHBoxLayout* actions_;
};

// A panel sliding in from the left edge over a scrim, with rounded right corners (the phone layout's shelf
// list).
class Drawer : public Overlay {
    Q_OBJECT
public:
    explicit Drawer(QWidget* anchor, int maxWidth = kMaxWidth);
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }
    // The panel's width at full presence.
    [[nodiscard]] int panelWidth() const { return panelRect().width(); }
    static constexpr int kMaxWidth = 320;

protected:
    [[nodiscard]] QRect panelRect() const override;
    [[nodiscard]] QRect panelAt(double t) const override;
    void paintPanel(QPainter& p, const QRectF& rect) override;

private:
    int maxWidth_;
    QWidget* content_ = nullptr;
};

// Opens a drawer by a drag from the left edge of area, as a touch screen's drawer opens: a press within the edge
// zone that moves to the right hands the pointer to a drawer that make creates (nullptr: none now), which follows
// it and, when let go, stays open past a third of its width or after a flick, and closes otherwise. A press that
// does not move that way (a tap, a scroll) reaches the widget under it as usual; once the drag has begun, that
// widget is told the press ended away from it, so nothing under the finger is clicked.
class EdgeDrag : public QObject {
public:
    EdgeDrag(QWidget* area, std::function<Drawer*()> make);
    ~EdgeDrag() override;
    static constexpr int kEdgeWidth = 20;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cancelPress();
    void follow(const QPointF& at, quint64 ms);
    QWidget* area_;
    std::function<Drawer*()> make_;
    bool armed_ = false;
    quint64 pressMs_ = 0;
    QPointF from_;
    QPointer<QWidget> pressedOn_;
    QPointer<Drawer> drawer_;
    bool cancelling_ = false;
    double share_ = 0;
    double speed_ = 0;  // px per ms, to the right
    QPointF lastAt_;
    quint64 lastMs_ = 0;
};

struct ConfirmArgs {
    QString title;
    QString text;
    QString confirmText = QStringLiteral("ОК");
    QString cancelText = QStringLiteral("Отмена");
    bool danger = false;
};
// Opens a confirmation; the task yields true only for the confirm action.
Dialog* openConfirm(QWidget* anchor, ConfirmArgs a);
QCoro::Task<bool> confirm(QWidget* anchor, ConfirmArgs a);

struct PromptArgs {
    QString title;
    QString hint;
    QString initial;
    QString okText = QStringLiteral("Сохранить");
    QString cancelText = QStringLiteral("Отмена");
    int maxLength = 0;
    bool multiLine = false;
    bool enterSubmits = true;
    bool singleAction = false;  // no cancel action
    bool allowEmpty = false;    // else an empty (blank) text keeps the dialog open
};
// Opens a text prompt; the task yields the entered text, or none when cancelled.
Dialog* openPrompt(QWidget* anchor, PromptArgs a);
QCoro::Task<std::optional<QString>> prompt(QWidget* anchor, PromptArgs a);

}  // namespace kit
