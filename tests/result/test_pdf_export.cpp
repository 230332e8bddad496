// The PDF of a result: the pure rules as tables (chunks, what each template keeps, times, file names), then
// documents built for real and read back with QtPdf and poppler's tools: sections, order, footer, document
// information, embedded fonts, the print path, board photos from the fake backend's storage over loopback, and a
// missing font.
#include "app/data/records/durations.h"
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"
#include "app/result/pdf_plan.h"
#include "core/clock.h"
#include "core/config.h"
#include "data/repo/repo_rig.h"
#include "pdf_stream.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using app::PdfExport;
using app::PdfTemplate;
using app::pdf::BlockKind;

// Registers PdfTemplate as a metatype so that it can serve as a QTest data column and be read back
// with QFETCH in the table-driven tests below.
Q_DECLARE_METATYPE(PdfTemplate)

namespace {

// A sentence of `length` characters: words of five letters and a final full stop.
QString sentence(qsizetype length) {
    // The text grows by whole words until it reaches length − 1 characters, and the cut then lands
    // wherever that count falls. A cut can fall inside a word or just after a space. For 10 the
    // loop reaches "Слово слово" (11), the cut leaves "Слово сло", and the stop makes 10. For 7
    // the cut leaves "Слово ", trimming drops the space, and the result is "Слово." of 6
    // characters.
    QString s;
    while (s.size() < length - 1) s += s.isEmpty() ? QStringLiteral("Слово") : QStringLiteral(" слово");
    s.truncate(length - 1);
    return s.trimmed() + QLatin1Char('.');
}

// The braces fill the key point in the order text, kind, time. Kinds are ASCII identifiers and are
// read as Latin-1; texts are Cyrillic or Hebrew source literals and are read as UTF-8.
app::KeyPoint kp(const char* kind, const char* text, std::optional<qint64> t = std::nullopt) {
    return {QString::fromUtf8(text), QString::fromLatin1(kind), t};
}

// Every figure sits at 754 seconds, which is 12 × 60 + 34. figuresComeFromStorage finds that value
// as "12:34" after the caption.
app::Figure figure(const QString& key, std::optional<QString> section, const char* caption = "Схема на доске") {
    return {.key = key, .tSec = 754, .caption = QString::fromUtf8(caption), .section = std::move(section)};
}

// The recording gives the title, the mode and the recording time used by the document information,
// the meta line and the file names. Only speaker "1" is named, so the transcript has to fall back
// to a label for speaker 2.
app::Recording recording() {
    app::Recording r;
    r.id = QStringLiteral("r1");
    r.title = QStringLiteral("Физика: законы Ньютона и импульс");
    r.mode = QStringLiteral("lesson");
    r.status = QStringLiteral("ready");
    r.recordedAt = QDateTime(QDate(2026, 3, 7), QTime(9, 30));
    r.speakerNames = QJsonObject{{QStringLiteral("1"), QStringLiteral("Ольга Петровна")}};
    return r;
}

// A summary with every block, a section for the cheat sheet and one figure of no section.
app::Summary summary(const QString& keyPrefix = QStringLiteral("u/r1")) {
    // keyPrefix chooses where the two figure keys point: at storedPrefix, where storePhoto puts a
    // picture, or at keys of recording r1, which only figuresComeFromStorage fills.
    app::Summary s;
    s.summary = QStringLiteral("Разобрали три закона Ньютона. Решили задачи на импульс.\n \nВторой абзац о силах трения.");
    // The key point at 3725 seconds is shown as "62:05". The six kinds let the cheat sheet keep
    // definition, formula, important and mistake and drop example and note.
    s.keyPoints = {kp("definition", "Импульс — произведение массы на скорость", 3725), kp("formula", "F = ma"),
                   kp("example", "Брусок на наклонной плоскости", 120), kp("important", "Силы приложены к разным телам", 300),
                   kp("mistake", "Путать массу и вес", 400), kp("note", "Единица силы — ньютон")};
    s.explanations = QJsonArray{QJsonObject{{QStringLiteral("topic"), QStringLiteral("Почему тело движется по инерции")},
                                            {QStringLiteral("answer"), QStringLiteral("Потому что на него не действуют силы.")}}};
    s.sections = {{QStringLiteral("Законы Ньютона"), {QStringLiteral("Первый закон"), QStringLiteral("Второй закон")}},
                  {QStringLiteral("Контрольная работа"), {QStringLiteral("Задачи 1–5")}}};
    s.events = {app::EventItem{.title = QStringLiteral("Контрольная по динамике"),
                               .date = QDateTime(QDate(2026, 3, 14), QTime(0, 0)),
                               .time = QStringLiteral("10:00")}};
    s.decisions = {QStringLiteral("Контрольная в пятницу")};
    s.openQuestions = {QStringLiteral("Можно ли пользоваться калькулятором?")};
    s.responsibilities = QJsonArray{QJsonObject{{QStringLiteral("person"), QStringLiteral("Дежурный")},
                                                {QStringLiteral("area"), QStringLiteral("СТЕРЕТЬ ДОСКУ")}}};
    // The first figure names an existing section. The second names none of the summary's sections,
    // so the plan puts it under the board block.
    s.figures = {figure(keyPrefix + QStringLiteral("/1.png"), QStringLiteral("Законы Ньютона")),
                 figure(keyPrefix + QStringLiteral("/2.png"), QStringLiteral("Раздел, которого нет"))};
    return s;
}

// Fields go in the order id, speaker, start in milliseconds, text. The last turn starts at 3725400
// ms, which the full transcript prints as "1:02:05"; its speaker 2 has no name.
QList<app::Segment> segments() {
    return {{1, 1, 0, QStringLiteral("Начнём с первого закона.")},
            {2, 1, 5000, QStringLiteral("Тело сохраняет скорость.")},
            {3, 2, 3725400, QStringLiteral("А если есть трение?")}};
}

// Gives the blocks' headings in plan order, so a whole plan can be compared with an expected list
// at once.
QStringList headings(const QList<app::pdf::Block>& blocks) {
    QStringList out;
    for (const auto& b : blocks) out << b.heading;
    return out;
}

// Builds a small, valid PNG to store as a board photo; its content does not matter to any test.
QByteArray png() {
    QImage img(QSize(64, 48), QImage::Format_RGB32);
    img.fill(QColor(0x2E, 0xC4, 0xB6));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Every text size drawn in the document, to a hundredth of a point.
QSet<double> textSizes(const QByteArray& pdf) {
    // Rounding to a hundredth merges sizes that differ only by float noise, such as 7.4999 and
    // 7.5. The set keeps each size once however many runs use it.
    QSet<double> out;
    for (const auto& page : testing::readPages(pdf))
        for (const auto& run : page.runs) out.insert(std::round(run.size * 100) / 100);
    return out;
}

// Bidirectional marks that poppler adds around right-to-left text, and line breaks, taken out.
QString plainRaw(QString text) {
    // Besides LRM and RLM, the class covers the embeddings and overrides U+202A–U+202E and the
    // isolates U+2066–U+2069. Newlines are removed so that one regular expression can match a meta
    // line that pdftotext wrapped.
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\n]"));
    return text.remove(marks);
}

// Returns only standard output and ignores the exit code. A missing tool or one still running
// after 20 s gives empty or partial text, so the test fails on the content it expected.
QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A finished PDF read back: its pages' texts and information.
struct Read {
    // A default Read, with zero pages, is what read() returns when the file does not load, so a
    // check for at least one page also catches a PDF that is not readable.
    int pages = 0;
    QStringList texts;
    QString title, author;
    // Pages are joined with newlines so that order and contains checks can span page breaks.
    QString all() const { return texts.join(QLatin1Char('\n')); }
};

class PdfFile {
public:
    // path_ is built from dir_ in the initializer list. This works only because dir_ is declared
    // first and so is constructed first. A short write stops the whole run with qFatal rather than
    // letting later checks read a truncated file.
    explicit PdfFile(const QByteArray& bytes) : path_(dir_.filePath(QStringLiteral("doc.pdf"))) {
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the PDF");
    }
    [[nodiscard]] const QString& path() const { return path_; }
    // The text of each page comes from QtPdf. Title and author come from the document information
    // dictionary.
    [[nodiscard]] Read read() const {
        QPdfDocument doc;
        if (doc.load(path_) != QPdfDocument::Error::None) return {};
        Read r;
        r.pages = doc.pageCount();
        for (int i = 0; i < r.pages; ++i) r.texts << doc.getAllText(i).text();
        r.title = doc.metaData(QPdfDocument::MetaDataField::Title).toString();
        r.author = doc.metaData(QPdfDocument::MetaDataField::Author).toString();
        return r;
    }
private:
    // The temporary directory and the file in it are removed when the PdfFile is destroyed, so a
    // path() handed to a tool is only valid while its PdfFile lives. This field has to stay
    // declared before path_.
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace

// The faces the export compiles into the application; removed and put back by the missing-font test.
int qInitResources_pdf_fonts();
// These are the functions rcc generates for the resource named pdf_fonts. Calling them unregisters
// and registers the compiled faces at run time.
int qCleanupResources_pdf_fonts();

class PdfExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;

    // Runs the asynchronous build to completion and passes a limit of 30000 to testing::run. By
    // default the build uses all three segments and a shelf name, so the meta line and the
    // transcript are present.
    QByteArray build(PdfTemplate tpl, app::Summary s, QList<app::Segment> segs = segments(),
                     std::optional<QString> shelf = QStringLiteral("Физика 9 «Б»")) {
        return testing::run(PdfExport::build(recording(), std::move(s), std::move(segs), tpl, std::move(shelf)), 30000);
    }
    // Keys under the signed-in user's id and recording r1. Only figuresComeFromStorage stores one
    // of them.
    QString key(int n) const { return QStringLiteral("%1/r1/%2.png").arg(rig_->uid).arg(n); }
    // Photos of another recording, stored by the tests that need one; the others see none of them.
    QString storedPrefix() const { return QStringLiteral("%1/r9").arg(rig_->uid); }
    // The stored object gets an image/png content type. The rig lives for the whole test case, so
    // a photo stored by one test stays for the later ones.
    void storePhoto(int n) {
        rig_->backend->putObject(QStringLiteral("photos"), QStringLiteral("%1/%2.png").arg(storedPrefix()).arg(n), png(),
                                 QStringLiteral("image/png"));
    }

private slots:
    void initTestCase() {
        // One rig serves every test. The site address set here is what siteDomain() later returns
        // for the footer check.
        rig_ = std::make_unique<testing::RepoRig>();
        core::mutableConfig().siteUrl = QStringLiteral("https://kelvora.example.com");
    }
    void cleanupTestCase() { rig_.reset(); }

    // Chunks hold at most 700 characters and break after a sentence's end when a whole sentence
    // fits.
    void chunks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QString s300 = sentence(300), s400 = sentence(400), s700 = sentence(700);
        QTest::newRow("short text, one chunk") << QStringLiteral("Один. Два!") << QStringList{QStringLiteral("Один. Два!")};
        QTest::newRow("empty text, none") << QString() << QStringList{};
        // 300 + 1 + 300 = 601 fits. Adding 1 + 400 would make 1002, so the third sentence opens a
        // new chunk.
        QTest::newRow("sentences never split when they fit")
            << (s300 + QLatin1Char(' ') + s300 + QLatin1Char(' ') + s400)
            << QStringList{s300 + QLatin1Char(' ') + s300, s400};
        QTest::newRow("a sentence of exactly 700 stays whole") << s700 << QStringList{s700};
        // The white space after "…" is dropped at the chunk break. Inside a chunk the two spaces
        // after "?" become one: 400 + 2 + 10 = 412 characters.
        QTest::newRow("ends at … ! and ? and any white space")
            << (s400 + QStringLiteral("…\n\t") + s400 + QStringLiteral("?  ") + sentence(10))
            << QStringList{s400 + QStringLiteral("…"), s400 + QStringLiteral("? ") + sentence(10)};
        const QString word = QStringLiteral("ж").repeated(900);
        // With no space to cut at, the word stays whole even past the 700 limit.
        QTest::newRow("a single 900-character word stays one chunk") << word << QStringList{word};
    }
    void chunks() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(app::pdf::chunks(text), expected);
    }

    // The long sentence is cut after a whole word. Joining the parts with one space gives back the
    // input, so the cut removes exactly one space and nothing else.
    void longSentenceIsCutBetweenWords() {
        const QString s = sentence(900);
        const QStringList parts = app::pdf::chunks(s);
        QCOMPARE(parts.size(), 2);
        QVERIFY(parts[0].size() <= 700);
        QVERIFY(parts[0].endsWith(QStringLiteral("слово")));
        QCOMPARE(parts.join(QLatin1Char(' ')), s);
        // Its words join the sentence before it while they fit.
        const QStringList withLead = app::pdf::chunks(QStringLiteral("Вступление. ") + s);
        QCOMPARE(withLead.size(), 2);
        QVERIFY(withLead[0].startsWith(QStringLiteral("Вступление. Слово слово")));
        QVERIFY(withLead[0].size() <= 700 && withLead[1].size() <= 700);
    }

    void plans_data() {
        QTest::addColumn<PdfTemplate>("tpl");
        QTest::addColumn<bool>("hasSegments");
        QTest::addColumn<QStringList>("expected");
        // The expected notes order: summary, key points, explanations, the summary's two sections,
        // board, dates, decisions and open questions. Responsibilities have no block.
        const QStringList notes{"Кратко", "Главное", "Орви объясняет", "Законы Ньютона", "Контрольная работа", "С доски",
                                "Даты", "Решения", "Открытые вопросы"};
        QTest::newRow("notes: every block, no transcript") << PdfTemplate::notes << true << notes;
        QTest::newRow("full: the transcript last") << PdfTemplate::full << true << (notes + QStringList{"Расшифровка"});
        QTest::newRow("full without segments: no transcript") << PdfTemplate::full << false << notes;
        QTest::newRow("cheat: key points, the test's section, dates, decisions")
            << PdfTemplate::cheat << true << QStringList{"Главное", "Контрольная работа", "Даты", "Решения"};
    }
    void plans() {
        QFETCH(PdfTemplate, tpl);
        QFETCH(bool, hasSegments);
        QFETCH(QStringList, expected);
        const app::Summary s = summary();
        const auto transcript = hasSegments ? app::pdf::Transcript::Present : app::pdf::Transcript::Absent;
        // Both figure keys count as fetched, so every figure can be placed.
        const auto blocks = app::pdf::plan(s, tpl, transcript, {*s.figures[0].key, *s.figures[1].key});
        QCOMPARE(headings(blocks), expected);
        for (const auto& b : blocks) {
            // The cheat sheet shows no photos; the others show each under its own section or the board.
            if (tpl == PdfTemplate::cheat) QVERIFY(b.figures.isEmpty());
            if (b.kind == BlockKind::section && b.heading == QLatin1String("Законы Ньютона") && tpl != PdfTemplate::cheat)
                QCOMPARE(b.figures.size(), 1);
            // The board's first figure is the one whose section matches none of the summary's
            // sections.
            if (b.kind == BlockKind::board) QCOMPARE(*b.figures.value(0).section, QStringLiteral("Раздел, которого нет"));
        }
    }

    // When a summary holds any of the four cheat kinds, only those are kept. With none of them, as
    // in the second case, all key points stay.
    void cheatFilters() {
        app::Summary s = summary();
        auto points = [](const app::Summary& sum) {
            QStringList kinds;
            for (const auto& b : app::pdf::plan(sum, PdfTemplate::cheat, app::pdf::Transcript::Absent, {}))
                for (const auto& p : b.points) kinds << p.kind;
            return kinds;
        };
        QCOMPARE(points(s), (QStringList{"definition", "formula", "important", "mistake"}));
        s.keyPoints = {kp("example", "Пример"), kp("note", "Заметка")};
        QCOMPARE(points(s), (QStringList{"example", "note"}));

        // Section matching ignores case and accepts another form of the word, while "Контроль
        // качества", which shares only a shorter stem, is dropped.
        s.sections = {{QStringLiteral("Подготовка к контрольной"), {QStringLiteral("а")}},
                      {QStringLiteral("КОНТРОЛЬНАЯ РАБОТА"), {QStringLiteral("б")}},
                      {QStringLiteral("Контроль качества"), {QStringLiteral("в")}},
                      {QStringLiteral("Домашнее задание"), {QStringLiteral("г")}}};
        QStringList kept;
        for (const auto& b : app::pdf::plan(s, PdfTemplate::cheat, app::pdf::Transcript::Absent, {}))
            if (b.kind == BlockKind::section) kept << b.heading;
        QCOMPARE(kept, (QStringList{"Подготовка к контрольной", "КОНТРОЛЬНАЯ РАБОТА"}));
    }

    void boardNeedsOneOfItsOwnFigures() {
        const app::Summary s = summary();
        // Each call lists only the blocks that carry figures, plus any board block, for a given
        // set of fetched keys.
        const auto kinds = [&](const QSet<QString>& fetched) {
            QList<BlockKind> out;
            for (const auto& b : app::pdf::plan(s, PdfTemplate::notes, app::pdf::Transcript::Absent, fetched))
                if (b.kind == BlockKind::board || !b.figures.isEmpty()) out << b.kind;
            return out;
        };
        // With nothing fetched, no block carries a figure and no board heading appears.
        QCOMPARE(kinds({}), QList<BlockKind>{});
        // Only the section's figure arrived: the section shows it and no empty board heading appears.
        QCOMPARE(kinds({*s.figures[0].key}), QList<BlockKind>{BlockKind::section});
        // Only the board's own figure was fetched, so the board appears and the section shows
        // nothing.
        QCOMPARE(kinds({*s.figures[1].key}), QList<BlockKind>{BlockKind::board});

        // The only content is a single note, so every empty block is left out. The full template
        // without a transcript then has just the key points heading.
        app::Summary empty;
        empty.keyPoints = {kp("note", "Только одна заметка")};
        QCOMPARE(headings(app::pdf::plan(empty, PdfTemplate::full, app::pdf::Transcript::Absent, {})), QStringList{"Главное"});
    }

    void times() {
        // Point times use two leading spaces and count minutes past 59 (3725 s is 62 min 5 s),
        // while fmtDuration switches to hours. A missing time gives an empty string.
        QCOMPARE(app::pdf::pointTime(3725), QStringLiteral("  62:05"));
        QCOMPARE(app::pdf::pointTime(65), QStringLiteral("  01:05"));
        QCOMPARE(app::pdf::pointTime(std::nullopt), QString());
        QCOMPARE(app::fmtDuration(3725400 / 1000), QStringLiteral("1:02:05"));
        // The event line is the title, a dash, the day with the month name in the genitive, and
        // the time.
        QCOMPARE(app::pdf::eventLine(summary().events.first()), QStringLiteral("Контрольная по динамике — 14 марта, 10:00"));
        QCOMPARE(app::pdf::valueText(QJsonValue(3)), QStringLiteral("3"));
        QCOMPARE(app::pdf::valueText(QJsonValue()), QString());
    }

    void fileNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<PdfTemplate>("tpl");
        QTest::addColumn<QString>("expected");
        // Notes and full share one prefix and the cheat sheet has its own. The title follows an em
        // dash and ".pdf" ends the name.
        QTest::newRow("Russian") << "Лекция по истории" << PdfTemplate::notes << "Конспект — Лекция по истории.pdf";
        QTest::newRow("Latin, cheat sheet") << "Math review" << PdfTemplate::cheat << "Шпаргалка — Math review.pdf";
        QTest::newRow("the nine removed characters, trimmed, spaces collapsed")
            << "  Физика: 9\\10 \"А\" <итог> | план/2? *  " << PdfTemplate::full << "Конспект — Физика 910 А итог план2.pdf";
        // Directional overrides and isolates are removed without leaving a space, so "Отчёт" and
        // "fdp.exe" join.
        QTest::newRow("bidirectional controls dropped")
            << "Отчёт\u202Efdp.exe\u2067 \u200Fитог\u2069" << PdfTemplate::notes << "Конспект — Отчётfdp.exe итог.pdf";
        QTest::newRow("a removed control character leaves one space")
            << "Урок \x01 химии" << PdfTemplate::notes << "Конспект — Урок химии.pdf";
        // A title left empty after removal falls back to "запись" for every template.
        QTest::newRow("only removed characters, notes") << "\\/:*?\"<>|" << PdfTemplate::notes << "Конспект — запись.pdf";
        QTest::newRow("only removed characters, full") << "???" << PdfTemplate::full << "Конспект — запись.pdf";
        QTest::newRow("only removed characters, cheat") << ":::" << PdfTemplate::cheat << "Шпаргалка — запись.pdf";
        // Newline, tab and other control characters become spaces before spaces are collapsed and
        // trimmed, so words stay apart and the trailing one is dropped.
        QTest::newRow("control characters keep words apart")
            << "Урок\nпо\tхимии\x01" << PdfTemplate::notes << "Конспект — Урок по химии.pdf";
        QTest::newRow("punctuation that files allow stays") << "Итоги, планы (и вопросы)!" << PdfTemplate::notes
                                                            << "Конспект — Итоги, планы (и вопросы)!.pdf";
    }
    void fileNames() {
        QFETCH(QString, title);
        QFETCH(PdfTemplate, tpl);
        QFETCH(QString, expected);
        app::Recording r = recording();
        r.title = title;
        QCOMPARE(PdfExport::fileName(r, tpl), expected);
    }

    // The limit is 255 UTF-8 bytes. The units take 2, 1, 4 and 3 bytes; the emoji is a surrogate
    // pair and the accented letter is two code points. "Конспект — " is 21 bytes and ".pdf" is 4,
    // so 300 "ж" are cut to at most 115 of them, 230 + 25 = 255.
    void longTitlesFitAFileName() {
        app::Recording r = recording();
        // A letter with its accent as two code points ("é" decomposed) stays whole.
        for (const QString& unit : {QStringLiteral("ж"), QStringLiteral("a"), QStringLiteral("😀"), QStringLiteral("e\u0301")}) {
            r.title = unit.repeated(300);
            const QString name = PdfExport::fileName(r, PdfTemplate::notes);
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
            QVERIFY(name.toUtf8().size() > 240);
            QVERIFY(name.endsWith(unit + QStringLiteral(".pdf")));
            QVERIFY(name.startsWith(QStringLiteral("Конспект — ") + unit));
            // A cut between the two halves of a surrogate pair would not survive the UTF-8 round
            // trip, so the comparison would fail.
            QCOMPARE(QString::fromUtf8(name.toUtf8()), name);  // no half of a surrogate pair
            // A numbered copy of the name fits as well.
            const QString copy = app::pdf::fitFileName(name.chopped(4), QStringLiteral(" (2).pdf"));
            QVERIFY(copy.toUtf8().size() <= 255);
            QVERIFY(copy.endsWith(unit + QStringLiteral(" (2).pdf")));
        }
    }

    void templatesDifferAsTheyShould() {
        const QString domain = core::config().siteDomain();
        QHash<int, Read> docs;
        for (PdfTemplate tpl : {PdfTemplate::notes, PdfTemplate::cheat, PdfTemplate::full}) {
            PdfFile file(build(tpl, summary()));
            const Read r = file.read();
            QVERIFY(r.pages >= 1);
            QCOMPARE(r.title, recording().title);
            QCOMPARE(r.author, QStringLiteral("Келвора"));
            for (int i = 0; i < r.pages; ++i) {
                // Every page carries its number and the total in the footer, along with the brand
                // and the configured domain.
                QVERIFY2(r.texts[i].contains(QStringLiteral("%1 / %2").arg(i + 1).arg(r.pages)), qPrintable(r.texts[i]));
                QVERIFY(r.texts[i].contains(QStringLiteral("Келвора · ") + domain));
            }
            // Every face is embedded, and the Cyrillic text is there for poppler as well.
            const QStringList fonts = runTool(QStringLiteral("pdffonts"), {file.path()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
            QVERIFY(fonts.size() >= 3);
            for (const QString& line : fonts) QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(line));
            // Headings are drawn in capitals, so the text extracted by poppler must contain the
            // capitalised heading.
            QVERIFY(runTool(QStringLiteral("pdftotext"), {file.path(), QStringLiteral("-")}).contains(QStringLiteral("ГЛАВНОЕ")));
            docs.insert(int(tpl), r);
        }

        // Each word is searched for only after the previous match. indexOf gives −1 when a word is
        // missing, and −1 is never above the position reached, so a missing or out-of-order word
        // fails.
        const auto order = [](const QString& text, const QStringList& words) {
            qsizetype at = -1;
            for (const auto& w : words) {
                const qsizetype next = text.indexOf(w, at + 1);
                if (next <= at) return false;
                at = next;
            }
            return true;
        };
        const QString notes = docs[int(PdfTemplate::notes)].all(), cheat = docs[int(PdfTemplate::cheat)].all(),
                      full = docs[int(PdfTemplate::full)].all();
        const QStringList notesOrder{"КРАТКО", "ГЛАВНОЕ", "ОРВИ ОБЪЯСНЯЕТ", "ЗАКОНЫ НЬЮТОНА", "КОНТРОЛЬНАЯ РАБОТА",
                                     "ДАТЫ", "РЕШЕНИЯ", "ОТКРЫТЫЕ ВОПРОСЫ"};
        QVERIFY(order(notes, notesOrder));
        // The transcript follows the notes blocks. The named speaker comes before the fallback
        // label "Спикер 2" given to the unnamed speaker.
        QVERIFY(order(full, notesOrder + QStringList{"РАСШИФРОВКА", "Ольга Петровна", "Спикер 2"}));
        QVERIFY(!notes.contains(QStringLiteral("РАСШИФРОВКА")));
        QVERIFY(order(cheat, {"ГЛАВНОЕ", "КОНТРОЛЬНАЯ РАБОТА", "ДАТЫ", "РЕШЕНИЯ"}));
        // The cheat sheet leaves out the example and note key points as well as these blocks.
        for (const char* absent : {"КРАТКО", "ОРВИ ОБЪЯСНЯЕТ", "ЗАКОНЫ НЬЮТОНА", "ОТКРЫТЫЕ ВОПРОСЫ", "РАСШИФРОВКА",
                                   "Брусок", "Единица силы"})
            QVERIFY2(!cheat.contains(QString::fromUtf8(absent)), absent);
        // Responsibilities are in no template.
        for (const QString& text : {notes, cheat, full}) QVERIFY(!text.contains(QStringLiteral("СТЕРЕТЬ ДОСКУ")));

        // The meta line is the mode's label, the shelf and the recording date, each separated by a
        // middle dot.
        QVERIFY2(notes.contains(QStringLiteral("Урок · Физика 9 «Б» · 7 марта 2026, ")), qPrintable(notes.left(200)));
        QVERIFY(notes.contains(QStringLiteral("Важно: Силы приложены")));
        QVERIFY(notes.contains(QStringLiteral("Частая ошибка: Путать массу и вес")));
        QVERIFY(notes.contains(QStringLiteral("62:05")));
        // The same transcript start shows in hour form in the transcript, while the notes show key
        // point times in minute form.
        QVERIFY(full.contains(QStringLiteral("1:02:05")));
        QVERIFY(notes.contains(QStringLiteral("Контрольная по динамике — 14 марта, 10:00")));
    }

    // Sizes as drawn on the page: the half points of the templates stay half points.
    void textSizesAreTheTemplates_data() {
        QTest::addColumn<PdfTemplate>("tpl");
        QTest::addColumn<QList<double>>("expected");
        // Title, meta, headings, body, times, footer; for full also captions and the transcript's three sizes.
        QTest::newRow("cheat: 13, 7.5, 8, 8.5, 6.5") << PdfTemplate::cheat << QList<double>{13, 7.5, 8, 8.5, 6.5};
        QTest::newRow("full: 20, 10, 11, 9, 9.5, 10.5, 8") << PdfTemplate::full << QList<double>{20, 10, 11, 9, 9.5, 10.5, 8};
    }
    void textSizesAreTheTemplates() {
        QFETCH(PdfTemplate, tpl);
        QFETCH(QList<double>, expected);
        // Storing the picture makes the first figure fetchable, so the full template draws a
        // caption and that size is counted.
        storePhoto(1);
        const QSet<double> sizes = textSizes(build(tpl, summary(storedPrefix())));
        QList<double> got = sizes.values();
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
    }

    // A boxed key point longer than a page: a box on each page for its part, every one within the margins.
    void boxesSplitWithTheirText() {
        // The important key point is about 8800 characters and the formula about 7700, each long
        // enough to overflow a page. The two long sentences of the summary push them further down.
        app::Summary s;
        s.summary = sentence(600) + QLatin1Char(' ') + sentence(600);
        s.keyPoints = {kp("important", ""), kp("formula", "")};
        s.keyPoints[0].text = QStringLiteral("Очень важное правило ").repeated(400);
        s.keyPoints[1].text = QStringLiteral("a + b = c; ").repeated(700);
        const auto pages = testing::readPages(build(PdfTemplate::notes, s, {}));
        QVERIFY(pages.size() >= 3);
        int boxes = 0, pagesWithBoxes = 0;
        for (const auto& page : pages) {
            pagesWithBoxes += !page.paths.isEmpty();
            for (const QRectF& r : page.paths) {
                ++boxes;
                // PDF space: the bottom margin lies above the footer line.
                QVERIFY2(r.left() >= 40 - 0.01 && r.right() <= 595.28 - 40 + 0.01, qPrintable(QString::number(r.right())));
                // In y-up PDF space the rectangle's smaller y is its lower edge on paper. That
                // edge must stay 8 points above the 40-point margin, and the upper edge must stay
                // within half a point of the top margin.
                QVERIFY2(r.top() >= 40 + 8 && r.bottom() <= 842 - 40 + 0.5, qPrintable(QString::number(r.top())));
            }
        }
        // Two split key points give at least four boxes, spread over at least three pages.
        QVERIFY(boxes >= 4);
        QVERIFY(pagesWithBoxes >= 3);
    }

    // Right-to-left text of the user stays in its place: the shelf's name between the mode and the date, a key
    // point's time after its text.
    void rightToLeftTextKeepsTheOrder() {
        app::Summary s;
        s.keyPoints = {kp("note", "שלום עולם", 65)};
        PdfFile file(build(PdfTemplate::notes, s, {}, QStringLiteral("ספר תורה")));
        // -raw keeps the order of the content stream. Stripping the direction marks lets the meta
        // line be matched as one string.
        const QString raw = plainRaw(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file.path(), QStringLiteral("-")}));
        QVERIFY2(raw.contains(QRegularExpression(QStringLiteral("Урок · [\\x{0590}-\\x{05FF} ]+ · 7 марта 2026, \\d\\d:\\d\\d"))), qPrintable(raw));

        // Where the words stand on the line: the time right of every Hebrew word of its line.
        const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file.path(), QStringLiteral("-")});
        // Captures each word's xMin, yMin and xMax from the -bbox output, together with its text.
        static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
        double timeX = -1, timeY = -1;
        QList<std::tuple<double, double>> hebrew;  // (yMin, xMax)
        for (auto it = word.globalMatch(boxes); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(4) == QLatin1String("01:05")) {
                timeX = m.captured(1).toDouble();
                timeY = m.captured(2).toDouble();
            } else if (m.captured(4).contains(QRegularExpression(QStringLiteral("[\\x{05D0}-\\x{05EA}]")))) {
                hebrew.append({m.captured(2).toDouble(), m.captured(3).toDouble()});
            }
        }
        QVERIFY2(timeX > 0, qPrintable(boxes));
        int sameLine = 0;
        for (const auto& [y, xMax] : hebrew) {
            // Words whose yMin is within 3 points of the time's are taken to be on its line.
            if (std::abs(y - timeY) > 3) continue;
            ++sameLine;
            QVERIFY2(xMax <= timeX, qPrintable(QStringLiteral("%1 > %2").arg(xMax).arg(timeX)));
        }
        // The key point's text is two Hebrew words, and both have to be found on the time's line.
        QVERIFY(sameLine >= 2);
    }

    // Arabic letters join: three behs in a row take their initial, medial and final forms.
    void arabicIsShaped() {
        app::Summary s;
        s.decisions = {QStringLiteral("ببب")};
        const auto pages = testing::readPages(build(PdfTemplate::cheat, s, {}));
        QSet<uint> glyphs;
        bool anyArabicFace = false;
        for (const auto& page : pages)
            for (const auto& run : page.runs) {
                // Runs in the two Latin faces are skipped, so only the fallback face that carries
                // Arabic is examined.
                if (run.font.startsWith(QLatin1String("Manrope")) || run.font.startsWith(QLatin1String("Unbounded")))
                    continue;
                anyArabicFace = true;
                for (uint g : run.glyphs) glyphs.insert(g);
            }
        if (!anyArabicFace) QSKIP("no face on this machine has Arabic letters");
        // Unshaped text would repeat one glyph id three times. Initial, medial and final forms
        // give three distinct ids.
        QCOMPARE(glyphs.size(), 3);
    }

    // Page breaks keep at least two lines of a paragraph on each side, and a bullet with its first word.
    void pageBreaksKeepLinesTogether() {
        QList<app::Segment> segs;
        for (int i = 0; i < 200; ++i) {
            const QString word = QStringLiteral("реплика%1 ").arg(i);
            // Each turn one paragraph (under 700 characters), from one line to eight.
            segs.append({i + 1, 1 + i % 2, i * 60000LL, word.repeated(4 + (i * 37) % 58).trimmed() + QLatin1Char('.')});
        }
        app::Summary s = summary();
        s.decisions.prepend(QStringLiteral("ж").repeated(300));
        PdfFile file(build(PdfTemplate::full, s, segs));
        // pdftotext separates pages with form feeds, so each element of the list is one page.
        const QStringList pages = runTool(QStringLiteral("pdftotext"), {file.path(), QStringLiteral("-")}).split(QLatin1Char('\f'));
        QVERIFY(pages.size() > 5);
        static const QRegularExpression marker(QStringLiteral("реплика(\\d+)"));
        QHash<int, QList<int>> linesByTurn;  // turn → lines on each page it is on
        for (const QString& page : pages) {
            QHash<int, int> here;
            for (const QString& line : page.split(QLatin1Char('\n'))) {
                QVERIFY2(line.trimmed() != QStringLiteral("•"), "a bullet alone on its line");
                // The turn's number appears in each line of its text, so counting matching lines
                // per page gives how many lines of that turn the page holds.
                if (const auto m = marker.match(line); m.hasMatch()) ++here[m.captured(1).toInt()];
            }
            for (auto it = here.cbegin(); it != here.cend(); ++it) linesByTurn[it.key()].append(it.value());
        }
        int split = 0;
        for (auto it = linesByTurn.cbegin(); it != linesByTurn.cend(); ++it) {
            // Turns that sit on a single page are skipped. Each part of a split turn must have at
            // least two lines.
            if (it.value().size() < 2) continue;
            ++split;
            for (int n : it.value()) QVERIFY2(n >= 2, qPrintable(QStringLiteral("turn %1 split as %2").arg(it.key()).arg(n)));
        }
        // At least two turns have to cross a page break, so the check is not passed by a layout
        // with no splits.
        QVERIFY(split >= 2);
    }

    // Two figures of one photo: the file holds the picture once, drawn twice.
    void aPhotoShownTwiceIsEmbeddedOnce() {
        storePhoto(1);
        app::Summary s = summary(storedPrefix());
        // The second figure keeps its unmatched section, so it is drawn on the board while the
        // first is drawn under its section.
        s.figures[1].key = s.figures[0].key;
        const QByteArray bytes = build(PdfTemplate::notes, s, {});
        int drawn = 0;
        for (const auto& page : testing::readPages(bytes)) drawn += page.pictures;
        QCOMPARE(drawn, 2);
        // The image dictionary appears once, so both drawings refer to one embedded picture.
        QCOMPARE(bytes.count("/Subtype /Image"), 1);
    }

    // A 108-megapixel phone photo is decoded at the size it is drawn, not refused for its full size.
    void aHugeJpegIsDecodedSmall() {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty()) QSKIP("ffmpeg is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.jpg"));
        QProcess p;
        // ffmpeg's lavfi testsrc source writes one 12000 × 9000 frame as a JPEG, which is 108
        // megapixels.
        p.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                         QStringLiteral("-i"), QStringLiteral("testsrc=size=12000x9000"), QStringLiteral("-frames:v"),
                         QStringLiteral("1"), QStringLiteral("-y"), path});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto picture = app::pdf::preparePicture(f.readAll());
        QVERIFY(picture);
        // Each side is one eighth of the source, 12000 / 8 = 1500 and 9000 / 8 = 1125, which keeps
        // the 4:3 shape. The encoded bytes decode to the same size.
        QCOMPARE(picture->size, QSize(1500, 1125));
        QCOMPARE(QImage::fromData(picture->encoded).size(), QSize(1500, 1125));
    }

    // A photo that trickles in, a byte at a time, is given up when its time is over.
    void aTricklingPhotoIsGivenUp() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> sockets;
        QTimer drip;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            sockets.append(s);
            // Every request is answered with headers announcing 100000 bytes, and the body never
            // completes.
            connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
            });
        });
        // Each open socket gets one byte every 50 ms, so data keeps arriving without end.
        connect(&drip, &QTimer::timeout, this, [&] {
            for (QTcpSocket* s : sockets) s->write("x");
        });
        drip.start(50);
        core::ManualClock clock;
        core::setClock(&clock);
        const auto body = testing::run(
            app::pdf::download(QUrl(QStringLiteral("http://127.0.0.1:%1/p.png").arg(server.serverPort())), std::chrono::milliseconds(20000)),
            10000);
        // The global clock is reset before the checks, because a failing QVERIFY returns and
        // destroys the local clock.
        core::setClock(nullptr);
        QVERIFY(!body);
        // The waits hold exactly one entry of 20000 ms: the download asked the clock for its whole
        // limit once, and the bytes that kept arriving did not make it ask again.
        QCOMPARE(clock.waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(20000)}));
    }

    void transcriptOnlyWithSegments() {
        // An empty segment list takes the full template's transcript out entirely.
        const Read r = PdfFile(build(PdfTemplate::full, summary(), {})).read();
        QVERIFY(r.pages >= 1);
        QVERIFY(!r.all().contains(QStringLiteral("РАСШИФРОВКА")));
    }

    void longDocumentsBreakAcrossPages() {
        QList<app::Segment> many;
        // The turns start 9000 ms apart. The last one, at 399 × 9000 = 3591000 ms, is 59 minutes
        // 51 seconds and stays in minute form.
        for (int i = 0; i < 400; ++i)
            many.append({i + 1, 1 + i % 2, i * 9000LL, sentence(120) + QLatin1Char(' ') + sentence(200)});
        const Read r = PdfFile(build(PdfTemplate::full, summary(), many)).read();
        QVERIFY(r.pages > 10);
        // The footer of the last page shows the total page count twice.
        QVERIFY(r.texts.last().contains(QStringLiteral("%1 / %1").arg(r.pages)));
        QVERIFY(r.texts.last().contains(QStringLiteral("59:51")));
    }

    void figuresComeFromStorage() {
        // Neither photo is stored: every address answers 404, so no board heading and no picture.
        QByteArray bytes = build(PdfTemplate::notes, summary(QStringLiteral("%1/r1").arg(rig_->uid)));
        QVERIFY(!PdfFile(bytes).read().all().contains(QStringLiteral("С ДОСКИ")));
        QVERIFY(!bytes.contains("/Subtype /Image"));

        // Only the second photo, the board's own figure, is stored, so the board block appears
        // with one picture.
        rig_->backend->putObject(QStringLiteral("photos"), key(2), png(), QStringLiteral("image/png"));
        bytes = build(PdfTemplate::notes, summary(QStringLiteral("%1/r1").arg(rig_->uid)));
        const Read withPhoto = PdfFile(bytes).read();
        const QString text = withPhoto.all();
        QVERIFY(text.contains(QStringLiteral("С ДОСКИ")));
        // The heading goes to the page of its photo rather than stay alone at the foot of the one before.
        for (const QString& page : withPhoto.texts)
            if (page.contains(QStringLiteral("С ДОСКИ"))) QVERIFY(page.contains(QStringLiteral("Схема на доске")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Схема на доске\\s+12:34"))));
        QCOMPARE(bytes.count("/Subtype /Image"), 1);
        // The cheat sheet asks for no photo at all.
        rig_->backend->clearLog();
        bytes = build(PdfTemplate::cheat, summary(QStringLiteral("%1/r1").arg(rig_->uid)));
        QCOMPARE(rig_->backend->count("POST", QStringLiteral("/storage/v1/object/sign/")), 0);
        QVERIFY(!bytes.contains("/Subtype /Image"));
    }

    void printPathPaintsTheSamePages() {
        const Read built = PdfFile(build(PdfTemplate::full, summary())).read();
        QByteArray printed;
        {
            QBuffer buffer(&printed);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter device(&buffer);
            device.setPageSize(QPageSize(QPageSize::A4));
            device.setPageMargins(QMarginsF(0, 0, 0, 0));
            // A device of zero margins and 600 dpi, where paint has to lay out the same pages the
            // build produced.
            device.setResolution(600);
            testing::run(PdfExport::paint(device, recording(), summary(), segments(), PdfTemplate::full,
                                          QStringLiteral("Физика 9 «Б»")));
        }
        const Read r = PdfFile(printed).read();
        QCOMPARE(r.pages, built.pages);
        QCOMPARE(r.texts, built.texts);
    }

    void missingFontFailsTheBuild() {
        // With the compiled faces unregistered, the build must fail and name the missing face
        // file.
        qCleanupResources_pdf_fonts();
        const auto failure = testing::failureOf(
            PdfExport::build(recording(), summary(), segments(), PdfTemplate::cheat, std::nullopt));
        // The fonts are put back before any check, so a failing QVERIFY here leaves them
        // registered for the tests that follow.
        qInitResources_pdf_fonts();
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("Roboto-Italic.ttf")), qPrintable(*failure));
        QVERIFY(!build(PdfTemplate::cheat, summary()).isEmpty());
    }
};

// QTEST_MAIN creates the application object and runs every private slot in the order declared.
QTEST_MAIN(PdfExportTest)
#include "test_pdf_export.moc"
