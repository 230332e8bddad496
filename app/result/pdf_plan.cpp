/*
 * Turns a summary into the ordered, plain-data blocks a PDF template shows, plus the text helpers
 * those blocks and the file name need. plan builds each candidate block and passes it through a
 * local add that drops any block with nothing to list, except the transcript block, whose turns
 * come from the segments. chunks and paragraphChunks cut long text through ChunkBuffer, which
 * collects pieces and emits a chunk when the next piece would pass kChunk. fileTitle and
 * fitFileName make a title usable as a file name within kMaxNameBytes of UTF-8.
 */
#include "app/result/pdf_plan.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace app::pdf {
namespace {

// Upper bound, in UTF-16 code units, on a chunk built from several pieces; a single piece longer
// than this still becomes one chunk of its own.
constexpr qsizetype kChunk = 700;
// Linux refuses longer names (NAME_MAX counts bytes, not characters).
constexpr qsizetype kMaxNameBytes = 255;

const QString kSummary = QStringLiteral("Кратко");
const QString kKeyPoints = QStringLiteral("Главное");
const QString kExplanations = QStringLiteral("Орви объясняет");
const QString kBoard = QStringLiteral("С доски");
const QString kEvents = QStringLiteral("Даты");
const QString kDecisions = QStringLiteral("Решения");
const QString kQuestions = QStringLiteral("Открытые вопросы");
const QString kTranscript = QStringLiteral("Расшифровка");

// The kinds a cheat sheet keeps; the others are dropped unless the summary has none of these.
bool cheatKind(const QString& kind) {
    return kind == QLatin1String("definition") || kind == QLatin1String("formula") ||
           kind == QLatin1String("important") || kind == QLatin1String("mistake");
}

// On the cheat template only the kinds cheatKind accepts survive: points of kinds definition,
// example and mistake keep definition and mistake. When none survives, the whole list is returned
// so the block does not vanish.
QList<KeyPoint> keptPoints(const QList<KeyPoint>& points, PdfTemplate tpl) {
    if (tpl != PdfTemplate::cheat) return points;
    QList<KeyPoint> kept;
    for (const auto& p : points)
        if (cheatKind(p.kind)) kept.append(p);
    return kept.isEmpty() ? points : kept;
}

// A figure counts only when it has a storage key and that key is in fetched, so a figure without a
// key is never shown.
bool fetchedFigure(const Figure& f, const QSet<QString>& fetched) { return f.key && fetched.contains(*f.key); }

// A buffer of sentences or words that becomes a chunk whenever the next piece would take it past the limit.
class ChunkBuffer {
public:
    explicit ChunkBuffer(QStringList& out) : out_(out) {}
    void add(const QString& piece) {
        // The non-empty check lets the first piece in however long it is, so a word over kChunk
        // becomes a chunk alone. The size includes the trailing separator: a buffer of 690 units
        // plus a 15-unit piece gives 705, so the buffer is emitted first.
        if (!buf_.trimmed().isEmpty() && buf_.size() + piece.size() > kChunk) flush();
        buf_ += piece;
        buf_ += QLatin1Char(' ');
    }
    void flush() {
        // trimmed drops the trailing separator space and any leading whitespace; a buffer holding
        // only spaces from empty pieces yields no chunk.
        const QString chunk = buf_.trimmed();
        if (!chunk.isEmpty()) out_.append(chunk);
        buf_.clear();
    }

private:
    QStringList& out_;
    QString buf_;
};

}  // namespace

Metrics metricsFor(PdfTemplate tpl) {
    // Only the cheat template gets smaller sizes; every other template uses the Metrics defaults.
    if (tpl == PdfTemplate::cheat)
        return {.base = 8.5, .margin = 22, .titleSize = 13, .headingSize = 8, .headingAbove = 6, .headingBelow = 3,
                .pointBelow = 3};
    return {};
}

QStringList chunks(const QString& text) {
    // Splits at the whitespace after ., !, ? or …, with the lookbehind keeping the mark on its
    // sentence: "A. B? C" gives "A.", "B?" and "C".
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?…])\\s+"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    ChunkBuffer buffer(out);
    for (const QString& sentence : text.split(sentenceEnd)) {
        if (sentence.size() <= kChunk) {
            buffer.add(sentence);
            continue;
        }
        // A sentence over kChunk is fed word by word so the buffer can break inside it.
        for (const QString& word : sentence.split(QLatin1Char(' '))) buffer.add(word);
    }
    // The last partial chunk is emitted only here.
    buffer.flush();
    return out;
}

QStringList paragraphChunks(const QString& text) {
    // A blank line may hold spaces or tabs between its two line breaks; trimming each part keeps
    // edge whitespace out of the chunks.
    static const QRegularExpression blankLine(QStringLiteral("\\n\\s*\\n"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (const QString& part : text.split(blankLine)) out += chunks(part.trimmed());
    return out;
}

QString pointTime(std::optional<qint64> seconds) {
    if (!seconds) return {};
    // Negative times show as 00:00, and minutes are not folded into hours: 3725 seconds gives "
    // 62:05".
    const qint64 s = std::max<qint64>(*seconds, 0);
    return QStringLiteral("  %1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString eventLine(const EventItem& event) {
    QString line = event.title + QStringLiteral(" — ") +
                   QLocale(QLocale::Russian).toString(event.date.date(), QStringLiteral("d MMMM"));
    if (event.time) line += QStringLiteral(", ") + *event.time;
    return line;
}

QString valueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers print without a decimal point: 3.0 gives "3", while 2.5 stays "2.5". Null
        // and undefined values fall to the default and give empty text.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}

QList<Block> plan(const Summary& summary, PdfTemplate tpl, Transcript transcript, const QSet<QString>& fetched) {
    const bool cheat = tpl == PdfTemplate::cheat;
    QList<Block> blocks;
    // Drops a block with no entries. The transcript block is always empty here and is kept anyway.
    const auto add = [&](Block b) {
        if (!b.items.isEmpty() || !b.points.isEmpty() || !b.explanations.isEmpty() || !b.figures.isEmpty() ||
            b.kind == BlockKind::transcript)
            blocks.append(std::move(b));
    };

    if (!cheat) add({.kind = BlockKind::summary, .heading = kSummary, .items = paragraphChunks(summary.summary)});
    add({.kind = BlockKind::keyPoints, .heading = kKeyPoints, .points = keptPoints(summary.keyPoints, tpl)});
    if (!cheat) {
        Block b{.kind = BlockKind::explanations, .heading = kExplanations};
        for (const auto& v : summary.explanations) {
            const QJsonObject e = v.toObject();
            b.explanations.append({valueText(e.value(QStringLiteral("topic"))), valueText(e.value(QStringLiteral("answer")))});
        }
        add(std::move(b));
    }

    // The set of section titles decides which figures belong to a section block and which fall to
    // the board block below.
    QSet<QString> titles;
    for (const auto& s : summary.sections) titles.insert(s.title);
    for (const auto& s : summary.sections) {
        // The cheat template keeps only sections whose lower-cased title contains this stem, and
        // it gives them no figures.
        if (cheat && !s.title.toLower().contains(QStringLiteral("контрольн"))) continue;
        Block b{.kind = BlockKind::section, .heading = s.title, .items = s.items};
        if (!cheat)
            for (const auto& f : summary.figures)
                if (f.section == s.title && fetchedFigure(f, fetched)) b.figures.append(f);
        add(std::move(b));
    }
    if (!cheat) {
        // Only its own figures count: a fetched figure of a section leaves no empty heading here.
        Block b{.kind = BlockKind::board, .heading = kBoard};
        for (const auto& f : summary.figures)
            if ((!f.section || !titles.contains(*f.section)) && fetchedFigure(f, fetched)) b.figures.append(f);
        add(std::move(b));
    }

    Block events{.kind = BlockKind::events, .heading = kEvents};
    for (const auto& e : summary.events) events.items.append(eventLine(e));
    add(std::move(events));
    add({.kind = BlockKind::decisions, .heading = kDecisions, .items = summary.decisions});
    if (!cheat) add({.kind = BlockKind::openQuestions, .heading = kQuestions, .items = summary.openQuestions});
    // The transcript block comes last and only on the full template when segments exist.
    if (tpl == PdfTemplate::full && transcript == Transcript::Present) add({.kind = BlockKind::transcript, .heading = kTranscript});
    return blocks;
}

QString fileTitle(const QString& title) {
    // Characters that common file systems refuse in names.
    static const QString removed = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(title.size());
    for (const QChar ch : title) {
        if (removed.contains(ch)) continue;
        // Marks that turn the direction of what follows would show the name reversed in a file manager.
        const char16_t u = ch.unicode();
        if (u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        // A line break or tab between two words keeps them apart.
        out += ch.category() == QChar::Other_Control ? QLatin1Char(' ') : ch;
    }
    // simplified collapses runs of whitespace and trims the ends: "a\tb  c " becomes "a b c".
    return out.simplified();
}

QString fitFileName(const QString& stem, const QString& tail) {
    // Room is counted in UTF-8 bytes. A tail of ".pdf" leaves 251 bytes, and Cyrillic letters take
    // two bytes each, so a stem of 130 of them (260 bytes) must be cut.
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    if (stem.toUtf8().size() <= room) return stem + tail;
    // Cut between whole letters: never inside a surrogate pair nor between a letter and its accents.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, stem);
    qsizetype end = 0;
    // Walks grapheme boundaries forward and keeps the last one whose prefix still fits;
    // toNextBoundary returns -1 at the end, which stops the loop. If even the first letter does
    // not fit, end stays 0 and only the tail remains.
    for (qsizetype next = letters.toNextBoundary(); next > 0; next = letters.toNextBoundary()) {
        if (QStringView(stem).left(next).toUtf8().size() > room) break;
        end = next;
    }
    // Trimming keeps a space left at the cut from sitting right before the tail.
    return stem.left(end).trimmed() + tail;
}

}  // namespace app::pdf
