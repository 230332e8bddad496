/*
 * Appends an incremental update to a finished PDF. It reads the last trailer's /Size, /Root and
 * /ID and the offset after the last startxref, and takes /Producer from the object that the
 * trailer's /Info names. It then writes a new information object, a one-entry cross-reference
 * section and a trailer whose /Prev points back to the old section. The helpers encode text as
 * hexadecimal UTF-16 and dates in the format's D: form.
 */
#include "app/result/pdf_info.h"

#include <QRegularExpression>

namespace app::pdf {
namespace {

// A text string as UTF-16 with its byte-order mark, in hexadecimal: nothing in it needs escaping.
QByteArray textString(const QString& s) {
    QByteArray out = "<FEFF";
    // Each UTF-16 unit becomes four uppercase hex digits, so "é" gives <FEFF00E9>; a surrogate
    // pair is written as its two units.
    for (const QChar ch : s) out += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

QByteArray dateString(const QDateTime& t) {
    // The offset is in minutes: +180 gives "+03'00'", and zero gives "Z".
    const int offset = t.offsetFromUtc() / 60;
    const QByteArray zone = offset == 0 ? QByteArray("Z")
                                        : QByteArray(offset > 0 ? "+" : "-") +
                                              QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\'' +
                                              QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + '\'';
    return "(D:" + t.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone + ')';
}

QByteArray lastMatch(const QRegularExpression& re, const QByteArray& text, int group = 1) {
    QByteArray found;
    // Latin-1 maps each byte to one character and back, so the captured bytes come out unchanged;
    // the last match wins because the final entry counts.
    const QString latin = QString::fromLatin1(text);
    for (auto it = re.globalMatch(latin); it.hasNext();) found = it.next().captured(group).toLatin1();
    return found;
}

}  // namespace

QByteArray withInfo(const QByteArray& pdf, const Info& info) {
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    const qsizetype startAt = pdf.lastIndexOf("startxref");
    // Without a trailer followed by startxref there is nothing to chain to, so the bytes are
    // returned untouched.
    if (trailerAt < 0 || startAt < trailerAt) return pdf;
    const QByteArray trailer = pdf.mid(trailerAt, startAt - trailerAt);
    const QByteArray tail = pdf.mid(startAt);

    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression idRe(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression prevRe(QStringLiteral("startxref\\s+(\\d+)"));
    // A literal string (escapes included) or a hexadecimal one.
    static const QRegularExpression producerRe(QStringLiteral("/Producer\\s*(\\((?:\\\\.|[^\\\\)])*\\)|<[0-9A-Fa-f\\s]*>)"));
    const QByteArray size = lastMatch(sizeRe, trailer);
    const QByteArray root = lastMatch(rootRe, trailer);
    const QByteArray prev = lastMatch(prevRe, tail);
    if (size.isEmpty() || root.isEmpty() || prev.isEmpty()) return pdf;
    const QByteArray id = lastMatch(idRe, trailer);
    // The producer entry is read from the writer's own information object only.
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    QByteArray producer;
    if (const QByteArray info = lastMatch(infoRe, trailer); !info.isEmpty()) {
        // The leading newline keeps "12 0 obj" from matching inside "112 0 obj".
        const qsizetype at = pdf.lastIndexOf("\n" + info + " 0 obj");
        const qsizetype end = at < 0 ? -1 : pdf.indexOf("endobj", at);
        if (end > at) producer = lastMatch(producerRe, pdf.mid(at, end - at));
    }

    QByteArray out = pdf;
    if (!out.endsWith('\n')) out += '\n';
    // The old /Size is the first free object number: /Size 40 gives object 40 and a new /Size of
    // 41.
    const QByteArray object = size;
    const qsizetype objectAt = out.size();
    out += object + " 0 obj\n<<\n/Title " + textString(info.title) + "\n/Author " + textString(info.author) +
           "\n/Creator " + textString(info.creator) + '\n';
    if (!producer.isEmpty()) out += "/Producer " + producer + '\n';
    if (info.created.isValid()) out += "/CreationDate " + dateString(info.created) + '\n';
    out += ">>\nendobj\n";
    // The byte offset of the new section from the start of the file, which startxref must name.
    const qsizetype xrefAt = out.size();
    // Each entry is exactly twenty bytes, its end of line included.
    out += "xref\n" + object + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(object.toLongLong() + 1) + "\n/Root " + root + "\n/Info " +
           object + " 0 R\n/Prev " + prev + '\n';
    if (!id.isEmpty()) out += "/ID " + id + '\n';
    out += ">>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

}  // namespace app::pdf
