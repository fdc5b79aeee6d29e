// qt_bmp_writer SOURCE OUTDIR
//
// Writes SOURCE with Qt's own bitmap writer into OUTDIR, once for each kind
// it writes: 24-bit (qt_24.bmp), 8-bit palette (qt_8.bmp), 1-bit (qt_1.bmp).
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qt_bmp_writer SOURCE OUTDIR\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "qt_bmp_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const struct {
        const char* name;
        QImage::Format format;
    } kinds[] = {{"qt_24", QImage::Format_RGB32}, {"qt_8", QImage::Format_Indexed8}, {"qt_1", QImage::Format_Mono}};
    for (const auto& kind : kinds) {
        const QString name = dir + "/" + kind.name + ".bmp";
        if (!source.convertToFormat(kind.format).save(name, "BMP")) {
            std::fprintf(stderr, "qt_bmp_writer: cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
