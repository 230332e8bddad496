#pragma once
// Snack bars float in a column at the bottom of the root view (insets 16/16/0/104): text-coloured fill, text in
// the background colour at 15/600, an optional accent action. A bar lasts 4 s unless told otherwise, or stays
// until it is closed (announcements of background events: a close button, an action such as "Открыть"). Newer
// bars stack below older ones (at most three shown), so a staying announcement never hides later messages; staying
// announcements show one at a time, the others waiting their turn, so they neither pile up nor push a passing
// message out before its time. Bars lie under the sheets and dialogs of their root, and above the controls that a
// page keeps clear of them.
#include "kit/style.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace kit {

struct SnackArgs {
    QString text;
    QString action;                  // label of the action, empty for none
    std::function<void()> onAction;  // runs after the bar has closed
    int durationMs = metrics::snackDefaultMs;
    bool persistent = false;  // stays until closed
    int maxLines = metrics::snackMaxLines;
};

class SnackHost;

class SnackBar : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QString text() const { return a_.text; }
    // A new text in the same bar (a copy's percentage, say).
    void setText(const QString& text);
    [[nodiscard]] QString actionText() const { return a_.action; }
    [[nodiscard]] bool persistent() const { return a_.persistent; }
    void triggerAction();
    void dismiss();
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class SnackHost;
    SnackBar(SnackArgs a, QWidget* parent);
    SnackArgs a_;
    class TextLabel* label_;
    QWidget* action_ = nullptr;
    bool gone_ = false;
};

class SnackHost : public QWidget {
    Q_OBJECT
public:
    // The host of the root view above anchor (created on first use).
    static SnackHost* of(QWidget* anchor);
    SnackBar* show(SnackArgs a);
    // Test API.
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] QList<SnackBar*> bars() const;
    bool triggerAction(const QString& text);
    void clear();
    // Places the bars again (a control kept clear of them has moved).
    void relayout();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class SnackBar;
    explicit SnackHost(QWidget* root);
    void remove(SnackBar* bar);
    void reveal(SnackBar* bar);
    [[nodiscard]] int clearLine() const;
    QPointer<QWidget> root_;
    QList<QPointer<SnackBar>> bars_;     // shown, oldest first
    QList<QPointer<SnackBar>> waiting_;  // staying announcements not shown yet, oldest first
};

// Snack bars of w's root stay above w (its top edge) while w is shown: a page's own controls, which a tap must
// reach.
void keepClearOfSnacks(QWidget* w);

// Shows a bar in the root view above anchor.
SnackBar* showSnack(QWidget* anchor, SnackArgs a);
inline SnackBar* showSnack(QWidget* anchor, const QString& text) {
    SnackArgs a;
    a.text = text;
    return showSnack(anchor, std::move(a));
}

}  // namespace kit
