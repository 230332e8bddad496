#pragma once
// The views of the preparation material: the quiz with its result, the flip cards and the ticket answers. Each
// is given the items of one reply, already checked by the screen.
#include <QAbstractButton>
#include <QJsonArray>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QVariantAnimation;

namespace kit {
class Button;
class TextLabel;
}  // namespace kit

namespace app {

// The quiz's source line: trimmed, "null" and empty give empty, a zero time at the very end is dropped.
QString quizSource(const QJsonValue& v);
// The result's verdict for score right answers of n.
QString quizVerdict(int score, int n);
// Why a quiz reply cannot be shown (a question without options, an answer that names no option), or none.
std::optional<QString> quizProblem(const QJsonArray& items);

class Quiz : public QWidget {
    Q_OBJECT
public:
    Quiz(QJsonArray items, std::function<void()> onRestart, QWidget* parent = nullptr);

    [[nodiscard]] int index() const { return index_; }
    [[nodiscard]] int score() const { return score_; }
    [[nodiscard]] std::optional<int> selected() const { return selected_; }
    [[nodiscard]] QList<QAbstractButton*> optionTiles() const { return tiles_; }
    // Answers the current question with the option at pos; the first answer of a question is final.
    void answer(int pos);
    // Moves to the next question (or the result).
    void next();

private:
    void render();

    QJsonArray items_;
    std::function<void()> onRestart_;
    int index_ = 0;
    int score_ = 0;
    std::optional<int> selected_;
    QVBoxLayout* box_;
    QWidget* body_ = nullptr;
    QList<QAbstractButton*> tiles_;
};

class Cards : public QWidget {
    Q_OBJECT
public:
    explicit Cards(QJsonArray items, QWidget* parent = nullptr);

    [[nodiscard]] int page() const { return page_; }
    [[nodiscard]] const QSet<int>& flipped() const { return flipped_; }
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] QString shownText() const;
    void setPage(int page);
    // Turns the card at pos over.
    void flip(int pos);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void render();
    // The row of cards stands this far to the side of its rest (a finger dragging it, or a page change sliding in).
    void setSlide(double slide);
    void slideTo(double target);
    [[nodiscard]] double step() const;
    [[nodiscard]] int slidX() const;

    QJsonArray items_;
    QSet<int> flipped_;
    int page_ = 0;
    kit::TextLabel* counter_;
    QWidget* card_;
    kit::TextLabel* text_;
    // Where the press was, in global coordinates: the card moves under the finger while it is dragged.
    QPointF pressAt_;
    bool dragging_ = false;
    // The turn of the card in view: 0 front, 1 back.
    double turn_ = 0;
    QVariantAnimation* anim_;
    double slide_ = 0;
    QVariantAnimation* slideAnim_;
};

class TicketAnswers : public QWidget {
    Q_OBJECT
public:
    explicit TicketAnswers(const QJsonArray& items, QWidget* parent = nullptr);
    [[nodiscard]] QString headline() const;

private:
    QString headline_;
};

}  // namespace app
