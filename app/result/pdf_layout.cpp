#include "app/result/pdf_layout.h"

#include "app/data/modes/modes.h"
#include "app/data/records/local_time.h"
#include "app/result/pdf_fonts.h"
#include "app/result/pdf_plan.h"

#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace app {
namespace {

using pdf::Face;
namespace colors = pdf::colors;

// Text is laid out for 72 dots per inch, so one unit is one PDF point on every device it is painted on.
const QPaintDevice* pointDevice() {
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

// A run of text in one face and colour.
struct Span {
    QString text;
    QFont font;
    QColor color = colors::text;
};

constexpr double kFooterGap = 8;
constexpr double kFigureHeight = 210;
constexpr double kFigureRadius = 6;
constexpr double kBoxRadius = 4;
constexpr double kBoxPadX = 8;
constexpr double kBoxPadY = 4;
constexpr double kHeadingSpacing = 0.6;

}  // namespace

// Places the document's pieces one after another, starting a page whenever the next one does not fit.
class PdfFlow {
public:
    PdfFlow(PdfDocument& doc, const pdf::Metrics& m)
        : doc_(doc), m_(m), left_(m.margin), width_(pdf::kPageWidth - 2 * m.margin), top_(m.margin),
          bottom_(pdf::kPageHeight - m.margin - footerHeight() - kFooterGap) {
        newPage();
    }

    static double footerHeight() {
        QFontMetricsF fm(pdf::font(Face::body, pdf::kFooterSize), pointDevice());
        return fm.ascent() + fm.descent();
    }

    [[nodiscard]] double width() const { return width_; }

    // Space above or below a piece; none at the top of a page.
    void space(double s) {
        if (y_ > top_) y_ = std::min(y_ + s, bottom_);
    }
    // Starts a page unless `need` points are left on this one.
    void keep(double need) {
        if (y_ > top_ && y_ + need > bottom_) newPage();
    }

    // A laid-out text: its layout's index and height.
    struct Text {
        int layout;
        double height;
        double naturalWidth;
        double firstLine;
    };
    Text layout(const QList<Span>& spans, double width, Qt::Alignment align = Qt::AlignLeft, double leading = 0) {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        for (const auto& s : spans) {
            QTextCharFormat f;
            f.setFont(s.font);
            f.setForeground(s.color);
            formats.append({int(text.size()), int(s.text.size()), f});
            text += s.text;
        }
        auto tl = std::make_unique<QTextLayout>(text, spans.first().font, const_cast<QPaintDevice*>(pointDevice()));
        QTextOption opt(align);
        opt.setUseDesignMetrics(true);
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl->setTextOption(opt);
        if (spans.size() > 1) tl->setFormats(formats);
        tl->setCacheEnabled(true);
        double y = 0, natural = 0, first = 0;
        tl->beginLayout();
        for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
            line.setLineWidth(width);
            if (line.lineNumber() > 0) y += leading;
            line.setPosition(QPointF(0, y));
            if (line.lineNumber() == 0) first = line.height();
            y += line.height();
            natural = std::max(natural, line.naturalTextWidth());
        }
        tl->endLayout();
        doc_.layouts_.push_back(std::move(tl));
        return {int(doc_.layouts_.size()) - 1, y, natural, first};
    }

    // The lines of a text at x from the left margin, broken across pages where they do not fit.
    void flowLines(const Text& t, QColor color, double x = 0) {
        const QTextLayout& tl = *doc_.layouts_[size_t(t.layout)];
        PdfDocument::Piece* piece = nullptr;
        for (int i = 0; i < tl.lineCount(); ++i) {
            const QTextLine line = tl.lineAt(i);
            if (i > 0) y_ += line.y() - (tl.lineAt(i - 1).y() + tl.lineAt(i - 1).height());
            if (y_ > top_ && y_ + line.height() > bottom_) {
                newPage();
                piece = nullptr;
            }
            if (!piece) {
                page().push_back({.kind = PdfDocument::Piece::lines, .layout = t.layout, .from = i, .to = i,
                                  .offset = QPointF(left_ + x, y_ - line.y()), .color = color});
                piece = &page().back();
            }
            piece->to = i;
            y_ += line.height();
        }
    }

    // A text with a rounded box behind it, kept on one page; the box hugs the text.
    void boxed(const QList<Span>& spans, QColor fill, QColor stroke) {
        const Text t = layout(spans, width_ - 2 * kBoxPadX);
        const double h = t.height + 2 * kBoxPadY;
        keep(h);
        page().push_back({.kind = PdfDocument::Piece::box,
                          .rect = QRectF(left_, y_, t.naturalWidth + 2 * kBoxPadX, h),
                          .fill = fill,
                          .stroke = stroke,
                          .radius = kBoxRadius});
        y_ += kBoxPadY;
        flowLines(t, spans.first().color, kBoxPadX);
        y_ += kBoxPadY;
    }

    void picture(const QString& key, QSizeF size) {
        const QSizeF fit = size.scaled(QSizeF(width_, kFigureHeight), Qt::KeepAspectRatio);
        keep(fit.height());
        page().push_back({.kind = PdfDocument::Piece::picture,
                          .rect = QRectF(QPointF(left_, y_), fit),
                          .radius = kFigureRadius,
                          .key = key});
        y_ += fit.height();
    }

    void newPage() {
        doc_.pages_.emplace_back();
        y_ = top_;
    }

private:
    std::vector<PdfDocument::Piece>& page() { return doc_.pages_.back(); }

    PdfDocument& doc_;
    pdf::Metrics m_;
    double left_, width_, top_, bottom_;
    double y_ = 0;
};

namespace {

// The document's blocks, written into the flow in order.
class Writer {
public:
    Writer(PdfFlow& flow, const PdfContent& c)
        : flow_(flow), c_(c), m_(pdf::metricsFor(c.tpl)), body_(pdf::font(Face::body, m_.base)),
          bold_(pdf::font(Face::bold, m_.base)), italic_(pdf::font(Face::italic, m_.base)),
          time_(pdf::font(Face::body, m_.base - 2)) {}

    void write() {
        title();
        QSet<QString> fetched;
        for (auto it = c_.pictures.cbegin(); it != c_.pictures.cend(); ++it) fetched.insert(it.key());
        for (const auto& b : pdf::plan(c_.summary, c_.tpl, !c_.segments.isEmpty(), fetched)) block(b);
    }

private:
    void title() {
        flow_.flowLines(flow_.layout({{c_.recording.title, pdf::font(Face::display, m_.titleSize)}}, flow_.width()),
                        colors::text);
        QStringList meta{modeById(c_.recording.mode).title};
        if (c_.shelfName && !c_.shelfName->isEmpty()) meta << *c_.shelfName;
        if (c_.recording.recordedAt.isValid())
            meta << QLocale(QLocale::Russian).toString(localTime(c_.recording.recordedAt), QStringLiteral("d MMMM yyyy, HH:mm"));
        flow_.space(4);
        flow_.flowLines(flow_.layout({{meta.join(QStringLiteral(" · ")), pdf::font(Face::body, m_.base - 1)}}, flow_.width()),
                        colors::grey);
    }

    // A heading, kept on the page of what follows it.
    void heading(const QString& text) {
        if (text.trimmed().isEmpty()) return;
        QFont f = pdf::font(Face::display, m_.headingSize);
        f.setLetterSpacing(QFont::AbsoluteSpacing, kHeadingSpacing);
        const auto t = flow_.layout({{text.toUpper(), f, colors::accent}}, flow_.width());
        flow_.space(m_.headingAbove);
        flow_.keep(t.height + m_.headingBelow + 3 * m_.base);
        flow_.flowLines(t, colors::accent);
        flow_.space(m_.headingBelow);
    }

    void paragraph(const QString& text, const QFont& font, double leading, double below) {
        flow_.flowLines(flow_.layout({{text, font}}, flow_.width(), Qt::AlignJustify, leading), colors::text);
        flow_.space(below);
    }

    void list(const QStringList& items) {
        for (const auto& item : items) {
            const QStringList parts = pdf::chunks(item);
            for (qsizetype i = 0; i < parts.size(); ++i)
                paragraph(i == 0 ? QStringLiteral("• ") + parts[i] : parts[i], body_, 0, 3);
        }
    }

    void point(const KeyPoint& p) {
        const Span time{pdf::pointTime(p.tSec), time_, colors::grey};
        const auto line = [&](QList<Span> spans) {
            if (!time.text.isEmpty()) spans.append(time);
            flow_.flowLines(flow_.layout(spans, flow_.width()), spans.first().color);
        };
        if (p.kind == QLatin1String("definition")) {
            line({{p.text, bold_, colors::blue}});
        } else if (p.kind == QLatin1String("formula")) {
            flow_.boxed({{p.text, bold_}}, Qt::transparent, colors::text);
        } else if (p.kind == QLatin1String("example")) {
            line({{p.text, italic_, colors::grey}});
        } else if (p.kind == QLatin1String("important")) {
            QList<Span> spans{{QStringLiteral("Важно: ") + p.text, bold_, colors::red}};
            if (!time.text.isEmpty()) spans.append(time);
            flow_.boxed(spans, colors::paleRed, Qt::transparent);
        } else if (p.kind == QLatin1String("mistake")) {
            line({{QStringLiteral("Частая ошибка: ") + p.text, bold_, colors::green}});
        } else {
            line({{QStringLiteral("• ") + p.text, body_}});
        }
        flow_.space(m_.pointBelow);
    }

    void figures(const QList<Figure>& list) {
        const QFont caption = pdf::font(Face::body, m_.base - 1.5);
        for (const auto& f : list) {
            const pdf::Picture& pic = c_.pictures[*f.key];
            flow_.space(6);
            if (f.caption.isEmpty()) {
                flow_.picture(*f.key, pic.size);
            } else {
                QString text = f.caption;
                if (f.tSec) text += QStringLiteral("  ") + fmtDuration(f.tSec);
                const auto t = flow_.layout({{text, caption, colors::grey}}, flow_.width());
                // The caption stays under its picture.
                const QSizeF fit = QSizeF(pic.size).scaled(QSizeF(flow_.width(), kFigureHeight), Qt::KeepAspectRatio);
                flow_.keep(fit.height() + 4 + t.firstLine);
                flow_.picture(*f.key, pic.size);
                flow_.space(4);
                flow_.flowLines(t, colors::grey);
            }
            flow_.space(8);
        }
    }

    void transcript() {
        const QFont speaker = pdf::font(Face::bold, m_.base - 1);
        const QFont start = pdf::font(Face::body, m_.base - 2);
        const QFont text = pdf::font(Face::body, m_.base - 0.5);
        for (const auto& turn : groupTurns(c_.segments)) {
            flow_.space(4);
            const auto head = flow_.layout({{c_.recording.speakerName(turn.speaker) + QStringLiteral("  "), speaker, colors::accent},
                                            {fmtDuration(turn.startMs / 1000), start, colors::grey}},
                                           flow_.width());
            flow_.keep(head.height + 2 + 2 * m_.base);
            flow_.flowLines(head, colors::accent);
            flow_.space(2);
            for (const auto& chunk : pdf::chunks(turn.texts.join(QLatin1Char(' ')))) paragraph(chunk, text, 1.5, 4);
        }
    }

    void block(const pdf::Block& b) {
        heading(b.heading);
        switch (b.kind) {
        case pdf::BlockKind::summary:
            for (const auto& chunk : b.items) paragraph(chunk, body_, 2, 4);
            break;
        case pdf::BlockKind::keyPoints:
            for (const auto& p : b.points) point(p);
            break;
        case pdf::BlockKind::explanations:
            for (const auto& e : b.explanations) {
                if (!e.topic.isEmpty()) flow_.flowLines(flow_.layout({{e.topic, bold_}}, flow_.width()), colors::text);
                if (!e.answer.isEmpty()) flow_.flowLines(flow_.layout({{e.answer, body_}}, flow_.width()), colors::text);
                flow_.space(6);
            }
            break;
        case pdf::BlockKind::section:
        case pdf::BlockKind::board:
            list(b.items);
            figures(b.figures);
            break;
        case pdf::BlockKind::events:
        case pdf::BlockKind::decisions:
        case pdf::BlockKind::openQuestions:
            list(b.items);
            break;
        case pdf::BlockKind::transcript:
            transcript();
            break;
        }
    }

    PdfFlow& flow_;
    const PdfContent& c_;
    pdf::Metrics m_;
    QFont body_, bold_, italic_, time_;
};

void drawPicture(QPainter& p, const PdfDocument::Piece& piece, const pdf::Picture& picture) {
    const QImage img = pdf::decodePicture(picture);
    if (img.isNull()) return;
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(piece.rect, piece.radius, piece.radius);
    p.setClipPath(clip);
    p.drawImage(piece.rect, img);
    p.restore();
}

}  // namespace

PdfDocument::PdfDocument(PdfContent content) : content_(std::move(content)) {
    PdfFlow flow(*this, pdf::metricsFor(content_.tpl));
    Writer(flow, content_).write();
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::paintPage(QPainter& p, int index) const {
    p.setRenderHint(QPainter::Antialiasing);
    for (const Piece& piece : pages_[size_t(index)]) {
        switch (piece.kind) {
        case Piece::lines: {
            const QTextLayout& tl = *layouts_[size_t(piece.layout)];
            p.setPen(piece.color);
            for (int i = piece.from; i <= piece.to; ++i) tl.lineAt(i).draw(&p, piece.offset);
            break;
        }
        case Piece::box:
            p.setPen(piece.stroke.alpha() ? QPen(piece.stroke, 0.5) : QPen(Qt::NoPen));
            p.setBrush(piece.fill.alpha() ? QBrush(piece.fill) : QBrush(Qt::NoBrush));
            p.drawRoundedRect(piece.rect, piece.radius, piece.radius);
            break;
        case Piece::picture:
            if (auto it = content_.pictures.constFind(piece.key); it != content_.pictures.cend()) drawPicture(p, piece, *it);
            break;
        }
    }

    // The footer: product and site on the left, the page of the pages on the right, on the bottom margin.
    const pdf::Metrics m = pdf::metricsFor(content_.tpl);
    const QFont f = pdf::font(Face::body, pdf::kFooterSize);
    const double width = pdf::kPageWidth - 2 * m.margin;
    const auto footer = [&](const QString& text, bool right) {
        QTextLayout tl(text, f, const_cast<QPaintDevice*>(pointDevice()));
        QTextOption opt;
        opt.setUseDesignMetrics(true);
        tl.setTextOption(opt);
        tl.beginLayout();
        QTextLine line = tl.createLine();
        line.setLineWidth(width);
        tl.endLayout();
        const double x = right ? m.margin + width - line.naturalTextWidth() : m.margin;
        p.setPen(colors::grey);
        line.draw(&p, QPointF(x, pdf::kPageHeight - m.margin - line.height()));
    };
    footer(QStringLiteral("Келвора · ") + content_.siteDomain, false);
    footer(QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount()), true);
}

bool PdfDocument::paint(QPagedPaintDevice& device) const {
    QPainter p;
    if (!p.begin(&device)) return false;
    const double sx = device.logicalDpiX() / 72.0, sy = device.logicalDpiY() / 72.0;
    for (int i = 0; i < pageCount(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        p.save();
        p.scale(sx, sy);
        paintPage(p, i);
        p.restore();
    }
    return p.end();
}

}  // namespace app
