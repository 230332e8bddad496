#pragma once
// A paragraph that mixes styles over data (a bold prefix before a reply, a word before its translation): rich
// text whose every piece of data is escaped, composed again on a change of theme so its colours follow.
#include <QLabel>
#include <functional>

namespace app {

class RichLine : public QLabel {
    Q_OBJECT
public:
    // compose gives the markup from the colours in force; the font is the kit's base face at px.
    RichLine(double px, std::function<QString()> compose, QWidget* parent = nullptr);
    void setCompose(std::function<QString()> compose);
    // Composes the markup again.
    void refresh();

private:
    std::function<QString()> compose_;
};

// A span of data in a colour and weight, escaped.
QString richSpan(const QString& data, const QColor& color, int weight = 400, bool strike = false);
// The markup of a paragraph in a font of px with a line height (a multiple of the font size).
QString richParagraph(const QString& spans, double px, double lineHeight);

}  // namespace app
