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

/// Whether a byte is a control character (C0, DEL or C1): drawn as it is, it breaks a line,
/// jumps to a tab stop, or shows nothing.
inline bool IsControlByte(unsigned char c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

/// The text as a line of a list draws it: each control character as a visible symbol of its own
/// (the Unicode control pictures; a replacement character for those that have none), so that a
/// unit's text stays one line with its columns in place and no byte of it goes unseen.
inline QString WithVisibleControls(QString text) {
    constexpr char16_t CONTROL_PICTURES = 0x2400;
    constexpr char16_t DELETE_PICTURE = 0x2421;
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code < 0x100 && IsControlByte(static_cast<unsigned char>(code))) {
            c = code < 0x20    ? QChar(static_cast<char16_t>(CONTROL_PICTURES + code))
                : code == 0x7F ? QChar(DELETE_PICTURE)
                               : QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}
