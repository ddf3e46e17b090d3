#pragma once
// 8-bit texts and Qt strings: one byte is one character (Latin-1), so every byte survives the
// round trip.

#include <QString>
#include <string>
#include <string_view>

inline QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToBytes(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
