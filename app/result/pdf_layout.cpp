#include "app/result/pdf_layout.h"

#include "app/data/modes/modes.h"
#include "app/data/records/durations.h"
#include "app/data/records/local_time.h"
#include "app/result/pdf_fonts.h"
#include "app/result/pdf_plan.h"

#include <QHash>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <functional>
#include <vector>

namespace app {
namespace {

using pdf::Face;
using pdf::kUnit;
namespace colors = pdf::colors;

// kUnit dots per point (720 dots per inch).
QPaintDevice* layoutDevice() {
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int perMetre = qRound(72 * kUnit / 0.0254);
        img.setDotsPerMeterX(perMetre);
        img.setDotsPerMeterY(perMetre);
        return img;
    }();
    return &device;
}

// What one unit of absolute letter spacing comes to per letter on the layout device, in points: Qt scales it by the
// screen's resolution, so it is measured rather than assumed.
double spacingScale() {
    static const double scale = [] {
        const auto width = [](double spacing) {
            QFont f = pdf::font(Face::display, 10);
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
            QTextLayout tl(QStringLiteral("M"), f, layoutDevice());
            QTextOption opt;
            opt.setUseDesignMetrics(true);
            tl.setTextOption(opt);
            tl.beginLayout();
            QTextLine line = tl.createLine();
            line.setLineWidth(1e6);
            tl.endLayout();
            return line.naturalTextWidth();
        };
        const double perUnit = (width(10) - width(0)) / 10 / kUnit;
        return perUnit > 0 ? 1 / perUnit : 1.0;
    }();
    return scale;
}

// A run of text in one face and colour.
struct Span {
    QString text;
    QFont font;
    QColor color = colors::text;
};

// Latin, Cyrillic and Greek are set right glyph by glyph; the other scripts (Arabic joins its letters, Indic
// scripts reorder) need shaping. The faces leave shaping off, as Manrope's contextual alternates would swap the
// guillemets beside capitals for glyphs that copy out of the PDF as nothing; a run in another script gets it back.
enum class ScriptKind { plain, shaped, neutral };

ScriptKind scriptKind(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
    case QChar::Script_Unknown:
        return ScriptKind::neutral;
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
        return ScriptKind::plain;
    default:
        return ScriptKind::shaped;
    }
}

// The span cut where shaping is needed: a run of another script, with the spaces and marks between its letters,
// in a face with shaping on.
QList<Span> shapedRuns(const Span& span) {
    const QString& t = span.text;
    // The kind of each UTF-16 unit; neutrals between two shaped letters join their run.
    std::vector<ScriptKind> kinds(size_t(t.size()), ScriptKind::neutral);
    bool any = false;
    for (qsizetype i = 0; i < t.size();) {
        const char32_t c = t.at(i).isHighSurrogate() && i + 1 < t.size() ? QChar::surrogateToUcs4(t.at(i), t.at(i + 1)) : t.at(i).unicode();
        const qsizetype n = c > 0xFFFF ? 2 : 1;
        const ScriptKind k = scriptKind(c);
        any = any || k == ScriptKind::shaped;
        for (qsizetype j = 0; j < n; ++j) kinds[size_t(i + j)] = k;
        i += n;
    }
    if (!any) return {span};
    ScriptKind before = ScriptKind::plain;
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] != ScriptKind::neutral) {
            before = kinds[i];
            continue;
        }
        size_t j = i;
        while (j < kinds.size() && kinds[j] == ScriptKind::neutral) ++j;
        const ScriptKind after = j < kinds.size() ? kinds[j] : ScriptKind::plain;
        const ScriptKind k = before == ScriptKind::shaped && after == ScriptKind::shaped ? ScriptKind::shaped : ScriptKind::plain;
        for (size_t m = i; m < j; ++m) kinds[m] = k;
        i = j - 1;
    }
    QFont shaped = span.font;
    shaped.setStyleStrategy(QFont::PreferDefault);
    QList<Span> out;
    for (size_t i = 0; i < kinds.size();) {
        size_t j = i;
        while (j < kinds.size() && kinds[j] == kinds[i]) ++j;
        out.append({t.mid(qsizetype(i), qsizetype(j - i)), kinds[i] == ScriptKind::shaped ? shaped : span.font, span.color});
        i = j;
    }
    return out;
}

// A piece of the user's text kept in its own direction: a right-to-left name neither takes the text after it into
// its run nor moves it.
QString isolated(const QString& text) {
    if (text.isEmpty()) return text;
    return QChar(0x2068) + text + QChar(0x2069);
}

// A text broken into lines for a column width. Lengths in points.
struct LaidText {
    std::shared_ptr<QTextLayout> layout;
    double height = 0;
    double naturalWidth = 0;

    [[nodiscard]] int lines() const { return layout->lineCount(); }
    // Top of line i from the top of the text, and the line's height.
    [[nodiscard]] double top(int i) const { return layout->lineAt(i).y() / kUnit; }
    [[nodiscard]] double bottom(int i) const { return (layout->lineAt(i).y() + layout->lineAt(i).height()) / kUnit; }
};

LaidText makeText(const QList<Span>& given, double width, Qt::Alignment align = Qt::AlignLeft, double leading = 0) {
    QList<Span> spans;
    for (const auto& s : given) spans += shapedRuns(s);
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const auto& s : spans) {
        QTextCharFormat f;
        f.setFont(s.font);
        f.setForeground(s.color);
        formats.append({int(text.size()), int(s.text.size()), f});
        text += s.text;
    }
    auto tl = std::make_shared<QTextLayout>(text, spans.first().font, layoutDevice());
    QTextOption opt(align);
    opt.setUseDesignMetrics(true);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The document reads left to right; the user's right-to-left text keeps its own direction inside its isolate.
    opt.setTextDirection(Qt::LeftToRight);
    tl->setTextOption(opt);
    if (spans.size() > 1) tl->setFormats(formats);
    double y = 0, natural = 0;
    tl->beginLayout();
    for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
        line.setLineWidth(width * kUnit);
        if (line.lineNumber() > 0) y += leading * kUnit;
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
    }
    tl->endLayout();
    return {std::move(tl), y / kUnit, natural / kUnit};
}

constexpr double kFooterGap = 8;
// The line of mode, shelf and date under the title.
constexpr double kMetaAbove = 4;
// Below each list item; the summary's paragraphs, their leading and the space below each; below an explanation.
constexpr double kItemBelow = 3;
constexpr double kSummaryLeading = 2;
constexpr double kSummaryBelow = 4;
constexpr double kExplanationBelow = 6;
// A figure: at most this tall, its corners, the space above it, between the picture and its caption and below it.
constexpr double kFigureHeight = 210;
constexpr double kFigureRadius = 6;
constexpr double kFigureAbove = 6;
constexpr double kCaptionGap = 4;
constexpr double kFigureBelow = 8;
// A turn of the transcript: the space above it and under its speaker line, its text's leading, the space below
// each of its chunks.
constexpr double kTurnAbove = 4;
constexpr double kTurnHeadGap = 2;
constexpr double kTurnLeading = 1.5;
constexpr double kChunkBelow = 4;
// A boxed key point (a formula, what is important).
constexpr double kBoxRadius = 4;
constexpr double kBoxPadX = 8;
constexpr double kBoxPadY = 4;
constexpr double kHeadingSpacing = 0.6;
// A paragraph is broken across pages only where each side keeps at least this many of its lines.
constexpr int kKeptLines = 2;

struct Piece {
    enum Kind { lines, box, picture } kind = lines;
    // lines: lines [from, to] of the layout, each drawn at its own position moved by offset (points).
    std::shared_ptr<const QTextLayout> layout;
    int from = 0;
    int to = 0;
    QPointF offset;
    QColor color;
    // box and picture
    QRectF rect;
    QColor fill;
    QColor stroke;
    double radius = 0;
    QString key;
};
using Page = std::vector<Piece>;

double footerHeight() {
    QFontMetricsF fm(pdf::font(Face::body, pdf::kFooterSize), layoutDevice());
    return (fm.ascent() + fm.descent()) / kUnit;
}

// Places the document's pieces one after another, handing each page on as soon as the next one starts.
class Flow {
public:
    Flow(const pdf::Metrics& m, std::function<void(Page&&)> sink)
        : sink_(std::move(sink)), left_(m.margin), width_(pdf::kPageWidth - 2 * m.margin), top_(m.margin),
          bottom_(pdf::kPageHeight - m.margin - footerHeight() - kFooterGap), y_(top_) {}

    [[nodiscard]] double width() const { return width_; }

    // Space above or below a piece; none at the top of a page.
    void space(double s) {
        if (y_ > top_) y_ = std::min(y_ + s, bottom_);
    }
    // Starts a page unless `need` points are left on this one.
    void keep(double need) {
        if (y_ > top_ && y_ + need > bottom_) newPage();
    }

    struct Box {
        QColor fill;
        QColor stroke;
    };

    // The lines of a text at x from the left margin, broken across pages where they do not fit, never leaving a
    // single line of it alone at the foot or the head of a page. A boxed text gets a box for its part on each page.
    void lines(const LaidText& t, QColor color, double x = 0, const std::optional<Box>& box = std::nullopt) {
        const int n = t.lines();
        const double pad = box ? kBoxPadY : 0;
        int i = 0;
        while (i < n) {
            // How many lines from i fit in what is left of the page (the box's padding below them included).
            const auto fitting = [&] {
                int k = 0;
                while (i + k < n && y_ + pad + (t.bottom(i + k) - t.top(i)) + pad <= bottom_ + 1e-6) ++k;
                return k;
            };
            int k = fitting();
            const int left = n - i;
            if (k < left) {
                // The last lines go over together; the first ones stay together, or the text starts on the next page.
                if (left - k < kKeptLines) k = left - kKeptLines;
                if (i == 0 && k < kKeptLines && y_ > top_) {
                    newPage();
                    continue;
                }
                // At the head of a page whatever fits goes, at least one line.
                k = std::max(k, 1);
            }
            const double height = t.bottom(i + k - 1) - t.top(i);
            if (box)
                page_.push_back({.kind = Piece::box,
                                 .rect = QRectF(left_, y_, t.naturalWidth + 2 * kBoxPadX, height + 2 * pad),
                                 .fill = box->fill,
                                 .stroke = box->stroke,
                                 .radius = kBoxRadius});
            page_.push_back({.kind = Piece::lines, .layout = t.layout, .from = i, .to = i + k - 1,
                             .offset = QPointF(left_ + x + (box ? kBoxPadX : 0), y_ + pad - t.top(i)), .color = color});
            y_ += height + 2 * pad;
            i += k;
            if (i < n) newPage();
        }
    }

    void picture(const QString& key, QSizeF fit) {
        keep(fit.height());
        page_.push_back({.kind = Piece::picture, .rect = QRectF(QPointF(left_, y_), fit), .radius = kFigureRadius, .key = key});
        y_ += fit.height();
    }

    void newPage() {
        sink_(std::move(page_));
        page_ = {};
        y_ = top_;
    }
    void finish() { sink_(std::move(page_)); }

private:
    std::function<void(Page&&)> sink_;
    Page page_;
    double left_, width_, top_, bottom_;
    double y_;
};

// The transcript's faces: the speaker in bold, the start in grey, the text a half point below the body size.
struct TranscriptFaces {
    explicit TranscriptFaces(double base)
        : speaker(pdf::font(Face::bold, base - 1)), start(pdf::font(Face::body, base - 2)),
          text(pdf::font(Face::body, base - 0.5)) {}
    QFont speaker, start, text;
};

// The document's blocks, written into the flow in order. Stops early when cancel is set.
class Writer {
public:
    Writer(Flow& flow, const PdfContent& c, const std::atomic<bool>* cancel)
        : flow_(flow), c_(c), cancel_(cancel), m_(pdf::metricsFor(c.tpl)), body_(pdf::font(Face::body, m_.base)),
          bold_(pdf::font(Face::bold, m_.base)), italic_(pdf::font(Face::italic, m_.base)),
          time_(pdf::font(Face::body, m_.base - 2)) {}

    // False when cancelled.
    bool write() {
        title();
        QSet<QString> fetched;
        for (auto it = c_.pictures.cbegin(); it != c_.pictures.cend(); ++it) fetched.insert(it.key());
        const auto segments = c_.segments.isEmpty() ? pdf::Transcript::Absent : pdf::Transcript::Present;
        for (const auto& b : pdf::plan(c_.summary, c_.tpl, segments, fetched)) {
            if (cancelled()) return false;
            block(b);
        }
        flow_.finish();
        return !cancelled();
    }

private:
    [[nodiscard]] bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    void text(const QList<Span>& spans, Qt::Alignment align = Qt::AlignLeft, double leading = 0) {
        flow_.lines(makeText(spans, flow_.width(), align, leading), spans.first().color);
    }

    void title() {
        text({{isolated(c_.recording.title), pdf::font(Face::display, m_.titleSize)}});
        QStringList meta{modeById(c_.recording.mode).title};
        if (c_.shelfName && !c_.shelfName->isEmpty()) meta << isolated(*c_.shelfName);
        if (c_.recording.recordedAt.isValid())
            meta << QLocale(QLocale::Russian).toString(localTime(c_.recording.recordedAt), QStringLiteral("d MMMM yyyy, HH:mm"));
        flow_.space(kMetaAbove);
        text({{meta.join(QStringLiteral(" · ")), pdf::font(Face::body, m_.base - 1), colors::grey}});
    }

    // A heading, kept on the page of the first thing under it (`next` points tall).
    void heading(const QString& title, double next) {
        if (title.trimmed().isEmpty()) return;
        QFont f = pdf::font(Face::display, m_.headingSize);
        f.setLetterSpacing(QFont::AbsoluteSpacing, kHeadingSpacing * spacingScale());
        const LaidText t = makeText({{isolated(title.toUpper()), f, colors::accent}}, flow_.width());
        flow_.space(m_.headingAbove);
        flow_.keep(t.height + m_.headingBelow + next);
        flow_.lines(t, colors::accent);
        flow_.space(m_.headingBelow);
    }

    void paragraph(const QString& s, const QFont& font, double leading, double below) {
        text({{s, font}}, Qt::AlignJustify, leading);
        flow_.space(below);
    }

    void list(const QStringList& items) {
        for (const auto& item : items) {
            const QStringList parts = pdf::chunks(item);
            // The bullet is bound to the first word, so a word too long for the line takes it along.
            for (qsizetype i = 0; i < parts.size(); ++i)
                paragraph(i == 0 ? QStringLiteral("•\u00A0") + isolated(parts[i]) : isolated(parts[i]), body_, 0, kItemBelow);
        }
    }

    void point(const KeyPoint& p) {
        const Span time{pdf::pointTime(p.tSec), time_, colors::grey};
        const QString own = isolated(p.text);
        const auto line = [&](QList<Span> spans) {
            if (!time.text.isEmpty()) spans.append(time);
            text(spans);
        };
        if (p.kind == QLatin1String("definition")) {
            line({{own, bold_, colors::blue}});
        } else if (p.kind == QLatin1String("formula")) {
            flow_.lines(makeText({{own, bold_}}, flow_.width() - 2 * kBoxPadX), colors::text, 0,
                        Flow::Box{Qt::transparent, colors::text});
        } else if (p.kind == QLatin1String("example")) {
            line({{own, italic_, colors::grey}});
        } else if (p.kind == QLatin1String("important")) {
            QList<Span> spans{{QStringLiteral("Важно: ") + own, bold_, colors::red}};
            if (!time.text.isEmpty()) spans.append(time);
            flow_.lines(makeText(spans, flow_.width() - 2 * kBoxPadX), colors::red, 0,
                        Flow::Box{colors::paleRed, Qt::transparent});
        } else if (p.kind == QLatin1String("mistake")) {
            line({{QStringLiteral("Частая ошибка: ") + own, bold_, colors::green}});
        } else {
            line({{QStringLiteral("•\u00A0") + own, body_}});
        }
        flow_.space(m_.pointBelow);
    }

    [[nodiscard]] QSizeF fitted(const Figure& f) const {
        return QSizeF(c_.pictures.value(*f.key).size).scaled(QSizeF(flow_.width(), kFigureHeight), Qt::KeepAspectRatio);
    }

    void figures(const QList<Figure>& list) {
        const QFont caption = pdf::font(Face::body, m_.base - 1.5);
        for (const auto& f : list) {
            flow_.space(kFigureAbove);
            if (f.caption.isEmpty()) {
                flow_.picture(*f.key, fitted(f));
            } else {
                QList<Span> spans{{isolated(f.caption), caption, colors::grey}};
                if (f.tSec) spans.append({QStringLiteral("  ") + fmtDuration(f.tSec), caption, colors::grey});
                const LaidText t = makeText(spans, flow_.width());
                // The caption stays under its picture.
                flow_.keep(fitted(f).height() + kCaptionGap + t.bottom(0));
                flow_.picture(*f.key, fitted(f));
                flow_.space(kCaptionGap);
                flow_.lines(t, colors::grey);
            }
            flow_.space(kFigureBelow);
        }
    }

    void transcript() {
        const TranscriptFaces faces(m_.base);
        for (const auto& turn : groupTurns(c_.segments)) {
            if (cancelled()) return;
            flow_.space(kTurnAbove);
            const LaidText head =
                makeText({{isolated(c_.recording.speakerName(turn.speaker)) + QStringLiteral("  "), faces.speaker, colors::accent},
                          {fmtDuration(turn.startMs / 1000), faces.start, colors::grey}},
                         flow_.width());
            flow_.keep(head.height + kTurnHeadGap + 2 * m_.base);
            flow_.lines(head, colors::accent);
            flow_.space(kTurnHeadGap);
            for (const auto& chunk : pdf::chunks(turn.texts.join(QLatin1Char(' ')))) {
                flow_.lines(makeText({{isolated(chunk), faces.text}}, flow_.width(), Qt::AlignJustify, kTurnLeading),
                            colors::text);
                flow_.space(kChunkBelow);
            }
        }
    }

    void block(const pdf::Block& b) {
        // A block of photos alone keeps its heading with the first photo, any other with a few lines of text.
        const bool photosFirst = b.items.isEmpty() && !b.figures.isEmpty();
        heading(b.heading, photosFirst ? kFigureAbove + fitted(b.figures.first()).height() + kCaptionGap + 2 * m_.base
                                       : 3 * m_.base);
        switch (b.kind) {
        case pdf::BlockKind::summary:
            for (const auto& chunk : b.items) paragraph(isolated(chunk), body_, kSummaryLeading, kSummaryBelow);
            break;
        case pdf::BlockKind::keyPoints:
            for (const auto& p : b.points) point(p);
            break;
        case pdf::BlockKind::explanations:
            for (const auto& e : b.explanations) {
                if (!e.topic.isEmpty()) text({{isolated(e.topic), bold_}});
                if (!e.answer.isEmpty()) text({{isolated(e.answer), body_}});
                flow_.space(kExplanationBelow);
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

    Flow& flow_;
    const PdfContent& c_;
    const std::atomic<bool>* cancel_;
    pdf::Metrics m_;
    QFont body_, bold_, italic_, time_;
};

// Paints the pages as the flow hands them on, each with its footer.
class PagePainter {
public:
    PagePainter(QPainter& p, QPagedPaintDevice& device, const PdfContent& c, int total, QHash<QString, int> uses)
        : p_(p), device_(device), c_(c), total_(total), uses_(std::move(uses)),
          sx_(device.logicalDpiX() / 72.0), sy_(device.logicalDpiY() / 72.0) {}

    [[nodiscard]] bool ok() const { return ok_; }

    void operator()(Page&& page) {
        if (!ok_) return;
        if (index_ > 0 && !device_.newPage()) {
            ok_ = false;
            return;
        }
        p_.save();
        p_.scale(sx_, sy_);
        paint(page);
        p_.restore();
        ++index_;
    }

private:
    void paint(const Page& page) {
        p_.setRenderHint(QPainter::Antialiasing);
        for (const Piece& piece : page) {
            switch (piece.kind) {
            case Piece::lines:
                p_.setPen(piece.color);
                p_.save();
                p_.scale(1 / kUnit, 1 / kUnit);
                for (int i = piece.from; i <= piece.to; ++i) piece.layout->lineAt(i).draw(&p_, piece.offset * kUnit);
                p_.restore();
                break;
            case Piece::box:
                p_.setPen(piece.stroke.alpha() ? QPen(piece.stroke, 0.5) : QPen(Qt::NoPen));
                p_.setBrush(piece.fill.alpha() ? QBrush(piece.fill) : QBrush(Qt::NoBrush));
                p_.drawRoundedRect(piece.rect, piece.radius, piece.radius);
                break;
            case Piece::picture:
                picture(piece);
                break;
            }
        }
        footer();
    }

    // A picture shown more than once is decoded once and kept until its last use: the writer embeds the same
    // image once, so the file holds each photo once however often it appears.
    void picture(const Piece& piece) {
        const auto it = c_.pictures.constFind(piece.key);
        if (it == c_.pictures.cend()) return;
        QImage img = kept_.value(piece.key);
        if (img.isNull()) img = pdf::decodePicture(*it);
        if (img.isNull()) return;
        if (--uses_[piece.key] > 0) kept_.insert(piece.key, img);
        else kept_.remove(piece.key);
        p_.save();
        QPainterPath clip;
        clip.addRoundedRect(piece.rect, piece.radius, piece.radius);
        p_.setClipPath(clip);
        p_.drawImage(piece.rect, img);
        p_.restore();
    }

    // Product and site on the left, the page of the pages on the right, on the bottom margin.
    void footer() {
        const pdf::Metrics m = pdf::metricsFor(c_.tpl);
        const QFont f = pdf::font(Face::body, pdf::kFooterSize);
        const double width = pdf::kPageWidth - 2 * m.margin;
        const auto line = [&](const QString& text, bool right) {
            const LaidText t = makeText({{text, f, colors::grey}}, width);
            const QTextLine l = t.layout->lineAt(0);
            const double x = right ? m.margin + width - l.naturalTextWidth() / kUnit : m.margin;
            p_.setPen(colors::grey);
            p_.save();
            p_.scale(1 / kUnit, 1 / kUnit);
            l.draw(&p_, QPointF(x, pdf::kPageHeight - m.margin - l.height() / kUnit) * kUnit);
            p_.restore();
        };
        line(QStringLiteral("Келвора · ") + c_.siteDomain, false);
        line(QStringLiteral("%1 / %2").arg(index_ + 1).arg(total_), true);
    }

    QPainter& p_;
    QPagedPaintDevice& device_;
    const PdfContent& c_;
    int total_;
    QHash<QString, int> uses_;
    QHash<QString, QImage> kept_;
    double sx_, sy_;
    int index_ = 0;
    bool ok_ = true;
};

}  // namespace

namespace pdf {

bool render(const PdfContent& content, QPagedPaintDevice& device, const std::atomic<bool>* cancel) {
    const Metrics m = metricsFor(content.tpl);
    // First the pages are only counted (and each picture's uses), their text dropped as each page ends.
    int total = 0;
    QHash<QString, int> uses;
    {
        Flow counting(m, [&](Page&& page) {
            ++total;
            for (const Piece& piece : page)
                if (piece.kind == Piece::picture) ++uses[piece.key];
        });
        if (!Writer(counting, content, cancel).write()) return false;
    }
    QPainter p;
    if (!p.begin(&device)) return false;
    PagePainter painter(p, device, content, total, std::move(uses));
    bool ok = false;
    {
        Flow painting(m, [&](Page&& page) { painter(std::move(page)); });
        ok = Writer(painting, content, cancel).write();
    }
    return p.end() && ok && painter.ok();
}

}  // namespace pdf
}  // namespace app
