#pragma once
// What a PDF's pages draw, read back from their content streams: the size of every text run as it stands on the
// page (its font size times the scale in force), the bounds of every filled or stroked path, the pictures drawn
// and the glyph codes of each run with its font's name. Enough of the format for the files our writer makes.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <cmath>

namespace testing {

struct TextRun {
    double size = 0;
    QString font;             // the font's base name, subset prefix removed ("Manrope-Regular")
    QList<uint> glyphs;       // the codes shown, in order
};

struct PageDrawing {
    QList<TextRun> runs;
    QList<QRectF> paths;  // in PDF space: origin at the bottom left, y upwards
    int pictures = 0;
};

inline QByteArray inflate(const QByteArray& deflated) {
    // qUncompress wants the expected length first; it is only a hint.
    for (quint32 guess = quint32(deflated.size()) * 8 + 1024; guess < (1u << 30); guess *= 4) {
        QByteArray withSize(4, '\0');
        withSize[0] = char(guess >> 24);
        withSize[1] = char(guess >> 16);
        withSize[2] = char(guess >> 8);
        withSize[3] = char(guess);
        const QByteArray out = qUncompress(withSize + deflated);
        if (!out.isEmpty()) return out;
    }
    return {};
}

// The stream of object n, inflated when it is compressed.
inline QByteArray objectStream(const QByteArray& pdf, int n) {
    const qsizetype at = pdf.indexOf("\n" + QByteArray::number(n) + " 0 obj");
    if (at < 0) return {};
    const qsizetype end = pdf.indexOf("endobj", at);
    const qsizetype begin = pdf.indexOf("stream", at);
    if (begin < 0 || begin > end) return {};
    qsizetype data = begin + 6;
    if (pdf[data] == '\r') ++data;
    if (pdf[data] == '\n') ++data;
    const qsizetype stop = pdf.lastIndexOf("endstream", end);
    QByteArray body = pdf.mid(data, stop - data);
    const QByteArray dict = pdf.mid(at, begin - at);
    return dict.contains("/FlateDecode") ? inflate(body) : body;
}

// Resource name ("F7") to the font's base name.
inline QHash<QString, QString> fontNames(const QByteArray& pdf) {
    QHash<QString, QString> out;
    static const QRegularExpression ref(QStringLiteral("/(F\\d+)\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression base(QStringLiteral("/BaseFont\\s*/(?:[A-Z]{6}\\+)?([^\\s/>]+)"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qsizetype at = text.indexOf(QStringLiteral("\n%1 0 obj").arg(m.captured(2)));
        if (at < 0) continue;
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), at);
        const auto b = base.match(text.mid(at, end - at));
        if (b.hasMatch()) out.insert(m.captured(1), b.captured(1));
    }
    return out;
}

inline PageDrawing readContent(const QByteArray& content, const QHash<QString, QString>& fonts) {
    PageDrawing page;
    QList<QTransform> stack;
    QTransform ctm;
    QList<double> nums;
    QRectF path;
    bool inPath = false;
    TextRun* run = nullptr;
    const auto point = [&](double x, double y) {
        const QPointF p = ctm.map(QPointF(x, y));
        path = inPath ? path.united(QRectF(p, QSizeF(0, 0))) : QRectF(p, QSizeF(0, 0));
        inPath = true;
    };
    qsizetype i = 0;
    const qsizetype n = content.size();
    QString name;
    while (i < n) {
        const char c = content[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '<') {
            const qsizetype end = content.indexOf('>', i);
            const QByteArray hex = content.mid(i + 1, end - i - 1).simplified().replace(" ", "");
            if (run)
                for (qsizetype k = 0; k + 4 <= hex.size(); k += 4) run->glyphs.append(hex.mid(k, 4).toUInt(nullptr, 16));
            i = end + 1;
            continue;
        }
        if (c == '[' || c == ']') {
            ++i;
            continue;
        }
        if (c == '(') {  // literal strings are not used for text by our writer; skipped
            int depth = 0;
            for (; i < n; ++i) {
                if (content[i] == '\\') { ++i; continue; }
                if (content[i] == '(') ++depth;
                if (content[i] == ')' && --depth == 0) break;
            }
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !QByteArray(" \n\r\t<[]()/").contains(content[j])) ++j;
        if (c == '/') {
            j = i + 1;
            while (j < n && !QByteArray(" \n\r\t<[]()/").contains(content[j])) ++j;
            name = QString::fromLatin1(content.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        const QByteArray token = content.mid(i, j - i);
        i = j;
        bool isNumber = false;
        const double v = token.toDouble(&isNumber);
        if (isNumber) {
            nums.append(v);
            continue;
        }
        if (token == "q") {
            stack.append(ctm);
        } else if (token == "Q") {
            if (!stack.isEmpty()) ctm = stack.takeLast();
        } else if (token == "cm" && nums.size() >= 6) {
            const auto k = nums.size() - 6;
            ctm = QTransform(nums[k], nums[k + 1], nums[k + 2], nums[k + 3], nums[k + 4], nums[k + 5]) * ctm;
        } else if (token == "Tf" && !nums.isEmpty()) {
            const double scale = std::sqrt(std::abs(ctm.determinant()));
            page.runs.append({nums.last() * scale, fonts.value(name, name), {}});
            run = &page.runs.last();
        } else if (token == "ET") {
            run = nullptr;
        } else if ((token == "m" || token == "l") && nums.size() >= 2) {
            point(nums[nums.size() - 2], nums.last());
        } else if (token == "c" && nums.size() >= 6) {
            for (int k = 0; k < 3; ++k) point(nums[nums.size() - 6 + 2 * k], nums[nums.size() - 5 + 2 * k]);
        } else if (token == "re" && nums.size() >= 4) {
            const auto k = nums.size() - 4;
            point(nums[k], nums[k + 1]);
            point(nums[k] + nums[k + 2], nums[k + 1] + nums[k + 3]);
        } else if (token == "f" || token == "f*" || token == "F" || token == "B" || token == "B*" || token == "S" ||
                   token == "s" || token == "b" || token == "b*") {
            if (inPath) page.paths.append(path);
            inPath = false;
        } else if (token == "n") {
            inPath = false;  // a clip
        } else if (token == "Do") {
            ++page.pictures;
        }
        nums.clear();
    }
    return page;
}

// Every page in order.
inline QList<PageDrawing> readPages(const QByteArray& pdf) {
    const QHash<QString, QString> fonts = fontNames(pdf);
    QList<PageDrawing> pages;
    static const QRegularExpression contents(QStringLiteral("/Type\\s*/Page\\b[^>]*?/Contents\\s+(\\d+)\\s+0\\s+R"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = contents.globalMatch(text); it.hasNext();)
        pages.append(readContent(objectStream(pdf, it.next().captured(1).toInt()), fonts));
    return pages;
}

}  // namespace testing
