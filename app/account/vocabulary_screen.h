#pragma once
// The glossary: the user's names and terms (colleagues, companies, products, special words) that the server takes
// into account when it writes a summary and corrects a transcript. The page lists, adds and removes them; it keeps
// nothing after it closes.
#include "kit/navigator.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace kit {
class IconButton;
class TextField;
}  // namespace kit

namespace app {

// One row of the glossary as it is read.
struct GlossaryTerm {
    QString id;
    QString term;
    QString createdAt;

    static GlossaryTerm fromMap(const QJsonObject& m);
};

class VocabularyScreen : public kit::Page {
    Q_OBJECT
public:
    explicit VocabularyScreen(QWidget* parent = nullptr);

    [[nodiscard]] const QList<GlossaryTerm>& terms() const { return terms_; }
    [[nodiscard]] kit::TextField* field() const { return field_; }
    [[nodiscard]] kit::IconButton* addButton() const { return add_; }
    // The remove button of the shown row of a term; none when it is not shown.
    [[nodiscard]] kit::IconButton* removeButton(const QString& id) const;
    [[nodiscard]] bool adding() const { return adding_; }

    void reload();
    // Adds the field's text; a blank field, or an add still running, does nothing.
    void add();
    void remove(const QString& id);

private:
    static QCoro::Task<> reloadTask(QPointer<VocabularyScreen> self, quint64 seq);
    static QCoro::Task<> addTask(QPointer<VocabularyScreen> self, QString text);
    static QCoro::Task<> removeTask(QPointer<VocabularyScreen> self, QString id);
    void showTerms(QList<GlossaryTerm> terms);
    void failed(const QString& error);

    QList<GlossaryTerm> terms_;
    // Only the reply to the latest read is shown.
    quint64 readSeq_ = 0;
    bool adding_ = false;
    kit::TextField* field_;
    kit::IconButton* add_;
    QWidget* list_;
    QVBoxLayout* rows_;
};

}  // namespace app
