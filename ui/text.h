// Conversions at the edge between Qt and the core. Field texts are bytes, one
// character each (Latin-1), so every byte round-trips.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "core/format/byte_text.h"

namespace corvatel::ui {

inline QString FromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A text of the forms for the user (messages, tooltips): UTF-8.
inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

// Characters above 255 cannot be stored; the text boxes never let them in.
inline std::string ToBytes(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The core takes paths in the file system's own encoding; on Windows that is
// UTF-8, which its file layer turns into the system's UTF-16 (the toolkit's
// encodeName would give the ANSI code page, where most names are lost).
// A path is shown as well as it can be (PathText): UTF-8 as UTF-8,
// any other byte as its Latin-1 character, where the toolkit's decodeName
// would put replacement characters. PathToCore gives back the same bytes
// for a path in UTF-8; a name that is not keeps its bytes only on paths that
// never pass through a QString (the file chooser, drops, the command line).
inline QString PathFromCore(const std::string& path) { return FromUtf8(PathText(path)); }

inline std::string PathToCore(const QString& path) {
#ifdef Q_OS_WIN
    const QByteArray b = path.toUtf8();
#else
    const QByteArray b = QFile::encodeName(path);
#endif
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The file named on the command line: the whole argument text is one path,
// so words split at spaces are joined again. arguments is the program name
// followed by what the toolkit left after taking its own options.
inline QString CommandLinePath(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

// The same from the bytes the system gave (argv, after the toolkit took its
// own options away): a name that is not UTF-8 keeps its bytes, which the
// toolkit's strings would lose. POSIX only: on Windows the core's paths are
// UTF-8, made from the wide command line (CommandLinePath).
inline std::string CommandLineBytes(int argc, char** argv) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) path += ' ';
        path += argv[i];
    }
    return path;
}

}  // namespace corvatel::ui
