#include "app/result/pdf_fonts.h"

#include "core/error.h"

#include <QFontDatabase>
#include <QHash>
#include <QResource>

namespace app::pdf {
namespace {

// The body and display faces are the kit's own files; the rest come with the PDF export.
constexpr const char* kFiles[] = {
    ":/kit/fonts/Manrope-Regular.ttf",  ":/kit/fonts/Manrope-Bold.ttf",   ":/kit/fonts/Unbounded-Bold.ttf",
    ":/pdf/fonts/Roboto-Italic.ttf",    ":/pdf/fonts/NotoSans-Regular.ttf", ":/pdf/fonts/NotoSans-Bold.ttf",
    ":/pdf/fonts/NotoSansMath-Regular.ttf",
};

const QStringList& fallbacks() {
    static const QStringList f{QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Math")};
    return f;
}

}  // namespace

void loadFonts() {
    // A file stays registered once added; every build still checks that each one is there.
    static QHash<QString, int> loaded;
    for (const char* name : kFiles) {
        const QString path = QString::fromLatin1(name);
        const QResource res(path);
        const QString file = path.section(QLatin1Char('/'), -1);
        if (!res.isValid() || res.size() == 0) throw core::Error(QStringLiteral("Нет шрифта %1").arg(file));
        if (loaded.contains(path)) continue;
        // Uncompressed resources are read where they lie instead of copied.
        const QByteArray data = res.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray::fromRawData(reinterpret_cast<const char*>(res.data()), res.size())
                                    : res.uncompressedData();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) throw core::Error(QStringLiteral("Шрифт %1 не читается").arg(file));
        loaded.insert(path, id);
    }
}

QFont font(Face face, double size) {
    QFont f;
    QStringList families{face == Face::display  ? QStringLiteral("Unbounded")
                         : face == Face::italic ? QStringLiteral("Roboto")
                                                : QStringLiteral("Manrope")};
    families += fallbacks();
    f.setFamilies(families);
    f.setPointSizeF(size);
    f.setWeight(face == Face::bold || face == Face::display ? QFont::Bold : QFont::Normal);
    f.setItalic(face == Face::italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping, the alternates that a face's contextual rules pick (Manrope's guillemets beside capitals)
    // stay the glyphs of the characters, so the text copied out of the PDF reads as written; Cyrillic and Latin
    // need no shaping, and a long transcript lays out much faster without it. Runs of the scripts that do need it
    // (Arabic joins its letters) get it back in the layout.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

}  // namespace app::pdf
