// kelvora-pdf: a recording fixture to a PDF, so the document can be made and checked without the window.
//   kelvora-pdf --template notes|cheat|full --in rec.json --out rec.pdf
// The fixture holds the rows as the backend delivers them: {"recording": {…}, "summary": {…}, "segments": […],
// "shelf": "name", "photos": {"storage key": "file"}}; all but "recording" may be left out. No backend is asked:
// a figure's photo is the file that "photos" names for its key (relative to the fixture); a figure without one is
// left out, as the application leaves out a photo that does not arrive.
#include "app/result/pdf_export.h"
#include "app/result/pdf_figures.h"
#include "core/error.h"
#include "core/launch.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

struct Fixture {
    app::Recording recording;
    app::Summary summary;
    QList<app::Segment> segments;
    std::optional<QString> shelf;
    QHash<QString, QString> photos;  // storage key → file
};

Fixture readFixture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw core::Error(QStringLiteral("cannot read %1").arg(path));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) throw core::Error(QStringLiteral("%1 is not a JSON object: %2").arg(path, error.errorString()));
    const QJsonObject root = doc.object();
    Fixture f;
    f.recording = app::Recording::fromMap(root.value(QStringLiteral("recording")).toObject());
    if (root.contains(QStringLiteral("summary"))) f.summary = app::Summary::fromMap(root.value(QStringLiteral("summary")).toObject());
    for (const auto& v : root.value(QStringLiteral("segments")).toArray()) f.segments.append(app::Segment::fromMap(v.toObject()));
    if (root.value(QStringLiteral("shelf")).isString()) f.shelf = root.value(QStringLiteral("shelf")).toString();
    const QDir base = QFileInfo(path).absoluteDir();
    const QJsonObject photos = root.value(QStringLiteral("photos")).toObject();
    for (auto it = photos.begin(); it != photos.end(); ++it) f.photos.insert(it.key(), base.absoluteFilePath(it.value().toString()));
    return f;
}

QCoro::Task<int> run(QString tplName, QString in, QString out) {
    const std::optional<app::PdfTemplate> tpl = tplName == QLatin1String("notes")   ? app::PdfTemplate::notes
                                                : tplName == QLatin1String("cheat") ? app::PdfTemplate::cheat
                                                : tplName == QLatin1String("full")  ? app::PdfTemplate::full
                                                                                    : std::optional<app::PdfTemplate>{};
    if (!tpl) {
        std::fprintf(stderr, "kelvora-pdf: --template is notes, cheat or full\n");
        co_return 2;
    }
    try {
        Fixture f = readFixture(in);
        app::pdf::setPictureSource([photos = f.photos](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            QFile file(photos.value(key));
            if (photos.contains(key) && file.open(QIODevice::ReadOnly)) co_return file.readAll();
            if (photos.contains(key)) std::fprintf(stderr, "kelvora-pdf: cannot read %s\n", qPrintable(photos.value(key)));
            co_return std::nullopt;
        });
        const QString name = app::PdfExport::fileName(f.recording, *tpl);
        const QByteArray pdf = co_await app::PdfExport::build(std::move(f.recording), std::move(f.summary),
                                                              std::move(f.segments), *tpl, std::move(f.shelf));
        QSaveFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw core::Error(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
        std::printf("%s: %lld bytes (the app would suggest \"%s\")\n", qPrintable(out), static_cast<long long>(pdf.size()),
                    qPrintable(name));
        co_return 0;
    } catch (...) {
        std::fprintf(stderr, "kelvora-pdf: %s\n", qPrintable(core::errorText(std::current_exception())));
        co_return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing is shown: the font database is all that is needed of the window system.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a recording fixture to a PDF."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("template"), QStringLiteral("notes, cheat or full"), QStringLiteral("name"), QStringLiteral("notes")});
    parser.addOption({QStringLiteral("in"), QStringLiteral("the fixture (JSON)"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("the PDF to write"), QStringLiteral("file")});
    parser.process(qapp);
    if (!parser.isSet(QStringLiteral("in")) || !parser.isSet(QStringLiteral("out"))) parser.showHelp(2);

    const auto finish = [](QCoro::Task<int> task) -> QCoro::Task<> { QCoreApplication::exit(co_await std::move(task)); };
    // Started from the running loop, so an exit asked for before the first wait still ends it.
    QTimer::singleShot(0, &qapp, [&] {
        core::launch(finish(run(parser.value(QStringLiteral("template")), parser.value(QStringLiteral("in")),
                                parser.value(QStringLiteral("out")))));
    });
    return qapp.exec();
}
