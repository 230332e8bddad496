#pragma once
// What a PDF of a result holds, as plain data: the blocks of each template in document order with the entries they
// keep, the template's sizes, and the texts cut for justified paragraphs. Nothing here paints or fetches.
#include "app/data/records/summary.h"
#include "app/result/pdf_export.h"

#include <QColor>
#include <QSet>

namespace app::pdf {

// Sizes in PDF points.
struct Metrics {
    double base = 11;  // the body text size the others derive from
    double margin = 40;
    double titleSize = 20;
    double headingSize = 10;
    double headingAbove = 14;
    double headingBelow = 6;
    double pointBelow = 6;  // below each key point
};
Metrics metricsFor(PdfTemplate tpl);

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kFooterSize = 8;

// Fixed colours: the document does not follow the application's theme.
namespace colors {
inline const QColor text{0, 0, 0};
inline const QColor grey{95, 98, 115};
inline const QColor accent{91, 75, 219};
inline const QColor blue{31, 91, 214};
inline const QColor red{192, 38, 63};
inline const QColor paleRed{252, 232, 236};
inline const QColor green{31, 122, 80};
}  // namespace colors

enum class BlockKind { summary, keyPoints, explanations, section, board, events, decisions, openQuestions, transcript };

struct Explanation {
    QString topic;
    QString answer;
};

// One block of the document: its heading as written (painted in upper case) and what it lists.
struct Block {
    BlockKind kind = BlockKind::summary;
    QString heading;
    // The summary's chunks (one paragraph each), a section's items, the event lines, decisions, questions.
    QStringList items;
    QList<KeyPoint> points;
    QList<Explanation> explanations;
    // Only figures whose picture was fetched.
    QList<Figure> figures;
};

// Whether the recording has transcript segments for the document's transcript block.
enum class Transcript { Absent, Present };

// The blocks of the template in document order, empty ones left out. fetched holds the storage keys of the
// figures whose pictures arrived; the transcript block stands for the turns of the segments.
QList<Block> plan(const Summary& summary, PdfTemplate tpl, Transcript transcript, const QSet<QString>& fetched);

// A text cut into chunks of at most 700 UTF-16 code units at sentence ends, at word ends where one sentence is
// longer; a single longer word stays whole.
QStringList chunks(const QString& text);
// The summary text's paragraphs (parts between blank lines, trimmed) cut into chunks, empty ones dropped.
QStringList paragraphChunks(const QString& text);
// A key point's time: two spaces, whole minutes with at least two digits, ":" and two-digit seconds; empty
// without a time.
QString pointTime(std::optional<qint64> seconds);
// An event as its list line: "title — d MMMM" and ", time" when it has one.
QString eventLine(const EventItem& event);
// A value of an explanation as text: missing is empty, text as it is, anything else written out.
QString valueText(const QJsonValue& value);

// The title without the characters that file systems refuse and the marks that turn the text's direction, its
// spaces collapsed, fit for a file name.
QString fileTitle(const QString& title);
// stem + tail within the 255 bytes a file name may take, the stem cut at a whole letter where it must be.
QString fitFileName(const QString& stem, const QString& tail);

}  // namespace app::pdf
