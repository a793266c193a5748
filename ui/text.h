// Conversions at the edge between Qt and the core. Field texts are bytes, one
// character each (Latin-1), so every byte round-trips; paths are the file
// system's own encoding.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

namespace corvatel::ui {

inline QString FromBytes(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters above 255 cannot be stored; the text boxes never let them in.
inline std::string ToBytes(const QString& text) {
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

inline QString PathFromCore(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string PathToCore(const QString& path) {
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The file named on the command line: the whole argument text is one path,
// so words split at spaces are joined again. arguments is the program name
// followed by what the toolkit left after taking its own options.
inline QString CommandLinePath(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

}  // namespace corvatel::ui
