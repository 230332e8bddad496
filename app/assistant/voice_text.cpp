/*
 * Builds word-wrapped, non-interactive rich-text labels whose markup comes from a compose
 * function, along with helpers that make escaped, coloured spans and fixed-height paragraphs for
 * that markup. RichLine calls compose when it is built, on setCompose and on each style revision,
 * so any colours read inside compose follow the current theme.
 */
#include "app/assistant/voice_text.h"

#include "kit/style.h"

namespace app {

RichLine::RichLine(double px, std::function<QString()> compose, QWidget* parent)
    : QLabel(parent), compose_(std::move(compose)) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setFont(kit::baseFont(px));
    kit::styleRevision().subscribe(this, [this](int) { refresh(); });
    refresh();
}

void RichLine::setCompose(std::function<QString()> compose) {
    compose_ = std::move(compose);
    refresh();
}

// An empty compose function leaves the label blank instead of being called.
void RichLine::refresh() { setText(compose_ ? compose_() : QString()); }

QString richSpan(const QString& data, const QColor& color, int weight, bool strike) {
    // Escaping happens before newlines become <br/>, so only the inserted tags act as markup; e.g.
    // "a<b", a newline, then "c" gives "a&lt;b<br/>c".
    return QStringLiteral("<span style=\"color:%1; font-weight:%2;%3\">%4</span>")
        .arg(color.name(), QString::number(weight), strike ? QStringLiteral(" text-decoration:line-through;") : QString(),
             data.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
}

QString richParagraph(const QString& spans, double px, double lineHeight) {
    // A fixed height per line: Qt's proportional line height multiplies the font's own line spacing, not its size.
    return QStringLiteral("<p style=\"line-height:%1px; -qt-line-height-type:fixed; margin:0;\">%2</p>")
        .arg(QString::number(qRound(px * lineHeight)), spans);
}

}  // namespace app
