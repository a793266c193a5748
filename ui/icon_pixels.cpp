// Build step: writes the icon images as C++ arrays of premultiplied ARGB32
// pixels, the form a pixmap keeps them in, so the program makes its window
// icon without reading an image file (which would load the image-format
// plugins at start) and without converting them.
//   corvatel_icon_pixels OUT.cpp SIZE=IMAGE.png...
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.cpp SIZE=IMAGE.png...\n", argv[0]);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    QTextStream s(&out);
    s << "// Made by corvatel_icon_pixels from the icon images.\n"
         "#include \"ui/icon_pixels.h\"\n\n"
         "namespace corvatel::ui {\nnamespace {\n";
    QStringList images;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const qsizetype eq = arg.indexOf(u'=');
        const int size = arg.left(eq).toInt();
        const QImage image =
            QImage(arg.mid(eq + 1)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (eq < 0 || size <= 0 || image.size() != QSize(size, size)) {
            std::fprintf(stderr, "%s: not a %d-pixel square image\n", argv[i], size);
            return 1;
        }
        s << "const std::uint32_t kPixels" << size << "[] = {";
        for (int y = 0; y < size; ++y) {
            s << '\n';
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < size; ++x)
                s << "0x" << QString::number(line[x], 16).rightJustified(8, u'0') << ',';
        }
        s << "\n};\n";
        images << QStringLiteral("{%1, kPixels%1}").arg(size);
    }
    s << "const IconPixels kAll[] = {" << images.join(QStringLiteral(", ")) << "};\n\n"
      << "}  // namespace\n\nconst std::span<const IconPixels> kIconPixels(kAll);\n";
    s << "\n}  // namespace corvatel::ui\n";
    s.flush();
    return out.error() == QFile::NoError ? 0 : 1;
}
