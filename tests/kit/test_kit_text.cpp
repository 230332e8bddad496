// The kit's text label over long texts: what its layout keeps grows with the text, not with its square, and a
// paragraph far longer than any one layout pass wraps exactly as one pass would wrap it.
#include "kit/style.h"
#include "kit/text.h"

#include <QTextLayout>
#include <QtTest>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kPhone = 320;

// Words of several lengths and long runs without a space, so lines break at words and inside a word.
QString paragraph(int chars) {
    static const QStringList words{QStringLiteral("лекция"), QStringLiteral("по"), QStringLiteral("органической"),
                                   QStringLiteral("химии,"), QStringLiteral("и"), QStringLiteral("вопросы"),
                                   QStringLiteral("к"), QStringLiteral("семинару."),
                                   QStringLiteral("Оченьдлинноесловобезединогопробеласкорееадресчемслово")};
    // Now and then a run wider than a whole line, as an address is.
    const QString run = QStringLiteral("https://example.com/") + QString(150, QLatin1Char('x'));
    QString out;
    out.reserve(chars + 256);
    for (int i = 0; out.size() < chars; ++i)
        out += (i % 97 == 96 ? run : words[(i * 7) % words.size()]) + QLatin1Char(' ');
    out.truncate(chars);
    return out;
}

// The line starts one layout pass gives the paragraph at the width.
QList<int> lineStarts(const QString& text, const QFont& font, double width) {
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    return starts;
}

// Bytes of the heap in use, or -1 where the C library cannot tell.
qint64 heapInUse() {
#ifdef __GLIBC__
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    return -1;
#endif
}

}  // namespace

class KitText : public QObject {
    Q_OBJECT
private slots:
    void layoutKeepsMemoryLinearInTheText() {
        if (heapInUse() < 0) QSKIP("the heap is measured through glibc");
        const kit::TextStyle style = kit::text(14);
        {
            // Fonts and shaping caches fill once, on the first text laid out.
            kit::TextLabel warm(paragraph(4000), style);
            warm.resize(kPhone, 100);
            QVERIFY(warm.heightForWidth(kPhone) > 0);
        }
        for (const int chars : {16000, 64000}) {
            kit::TextLabel label(paragraph(chars), style);
            label.resize(kPhone, 100);
            const qint64 before = heapInUse();
            const int height = label.heightForWidth(kPhone);  // the lines stay for the paint at this width
            const qint64 kept = heapInUse() - before;
            QVERIFY(height > chars / 60 * 10);
            // At most a few times the text itself.
            QVERIFY2(kept <= 4 * chars * qint64(sizeof(QChar)),
                     qPrintable(QStringLiteral("%1 chars keep %2 bytes").arg(chars).arg(kept)));
        }
    }

    // Line starts across the whole paragraph equal one pass's, checked through where a click lands at the start
    // of the last line, and the height counts the same lines; a cut keeps the ellipsis.
    void longParagraphWrapsAsOnePass() {
        const kit::TextStyle style = kit::text(14);
        const QString text = paragraph(40000);
        const QList<int> starts = lineStarts(text, style.font, kPhone);
        kit::TextLabel label(text, style);
        label.setSelectable(true);
        const QFontMetricsF fm(style.font);
        const double step = style.lineHeight > 0 ? style.lineHeight * style.font.pixelSize() : fm.lineSpacing();
        const int height = label.heightForWidth(kPhone);
        QCOMPARE(height, int(std::ceil(starts.size() * step)));
        label.resize(kPhone, height);
        // A click at the very start (QTest would take a null point for the middle), then a shift-click.
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(1, 1));
        const int lastY = int((starts.size() - 0.5) * step);
        QTest::mouseClick(&label, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, lastY));
        QCOMPARE(label.selectedText().size(), starts.last());
        const int midY = int((starts.size() / 2 + 0.5) * step);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(&label, Qt::LeftButton, Qt::ShiftModifier, QPoint(0, midY));
        QCOMPARE(label.selectedText().size(), starts.at(starts.size() / 2));

        label.setMaxLines(3);
        QCOMPARE(label.heightForWidth(kPhone), int(std::ceil(3 * step)));
        label.resize(kPhone, label.heightForWidth(kPhone));
        label.grab();
        QVERIFY(label.elided());
    }
};

QTEST_MAIN(KitText)
#include "test_kit_text.moc"
