/*
 * Reads and writes whole text files as lists of lines, taking the encoding from a leading
 * byte-order mark or else using the system encoding. The mark table serves both directions: read
 * matches it against the file's first bytes, and converterFor maps an encoding back to its
 * converter. Before writing in the system encoding, undecodableLines reads the file about to be
 * replaced. Lines whose bytes would not survive a decode and re-encode are then written back byte
 * for byte when an unchanged line asks for them.
 */
#include "TextFile.h"

#include "FileError.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

struct ByteOrderMark {
    TextEncoding encoding;
    QStringConverter::Encoding converter;
    QByteArrayView bytes;
};

// Each mark starts with a different byte, so at most one can match and their order here decides
// nothing.
constexpr ByteOrderMark byteOrderMarks[] = {
    {TextEncoding::Utf8Bom, QStringConverter::Utf8, "\xEF\xBB\xBF"},
    {TextEncoding::Utf16LeBom, QStringConverter::Utf16LE, "\xFF\xFE"},
    {TextEncoding::Utf16BeBom, QStringConverter::Utf16BE, "\xFE\xFF"},
};

QStringConverter::Encoding converterFor(TextEncoding encoding)
{
    for (const ByteOrderMark &mark : byteOrderMarks) {
        if (mark.encoding == encoding)
            return mark.converter;
    }
    // TextEncoding::System is the only value missing from the table, so it alone falls through to
    // the system converter.
    return QStringConverter::System;
}

bool startsWithMark(QByteArrayView bytes)
{
    for (const ByteOrderMark &mark : byteOrderMarks) {
        if (bytes.startsWith(mark.bytes))
            return true;
    }
    return false;
}

// The lines of a file in the system encoding that do not survive decoding and encoding again,
// by the text they were read as, in file order.
QHash<QString, QList<QByteArray>> undecodableLines(const QString &fileName)
{
    QHash<QString, QList<QByteArray>> lines;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray bytes = file.readAll();
    // A marked file was not written in the system encoding, so none of its lines are kept.
    if (startsWithMark(bytes))
        return lines;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        const QByteArray raw = bytes.sliced(start, end - start);
        QStringDecoder decode(QStringConverter::System,
                              QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        const QString text = decode(raw);
        QStringEncoder encode(QStringConverter::System);
        // A line counts only when its round trip changes the bytes. Keying by the decoded text
        // lets write match it against a line the program read, and repeats of the same text
        // collect in file order.
        if (QByteArray(encode(text)) != raw)
            lines[text].append(raw);
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(i);
        // A CR LF pair ends one line, not two, as in splitLines.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        take(bytes.size());
    return lines;
}

} // namespace

TextFile::Content TextFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("open"), fileName, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("read"), fileName, file.errorString());

    Content content;
    QByteArrayView body(bytes);
    for (const ByteOrderMark &mark : byteOrderMarks) {
        if (body.startsWith(mark.bytes)) {
            content.encoding = mark.encoding;
            body = body.sliced(mark.bytes.size());
            break;
        }
    }
    // The mark has been taken off; a second one would be text, so keep it as a character.
    // Stateless: bytes cut short at the end of the file become a replacement character, not nothing.
    QStringDecoder decode(converterFor(content.encoding),
                          QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decode(body);
    content.lines = splitLines(text);
    return content;
}

void TextFile::write(const QString &fileName, const QStringList &lines, TextEncoding encoding)
{
    QStringConverter::Flags flags = QStringConverter::Flag::Default;
    if (encoding != TextEncoding::System)
        flags |= QStringConverter::Flag::WriteBom;
    QStringEncoder encode(converterFor(encoding), flags);

    // This must come before the open with Truncate below, which would empty the file first.
    QHash<QString, QList<QByteArray>> kept;
    if (encoding == TextEncoding::System)
        kept = undecodableLines(fileName);
    QByteArray bytes;
    for (const QString &line : lines) {
        const auto original = kept.find(line);
        if (original != kept.end()) {
            // Repeated lines take the file's lines in turn; the last one serves any further repeat.
            bytes += original->size() > 1 ? original->takeFirst() : original->first();
        } else {
            bytes += encode(line);
        }
        // With WriteBom the first encode call emits the mark. Kept lines only occur in the system
        // encoding, which writes no mark, so raw bytes never land before it.
        bytes += encode(u"\r\n");
    }
    if (lines.isEmpty())
        bytes += encode(u""); // an empty file still carries its mark

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("create"), fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileError(QStringLiteral("write"), fileName, file.errorString());
}

// Example: "a\r\nb\n" gives a and b; "a\n\n" gives a and an empty line; empty text gives no lines.
QStringList TextFile::splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    return lines;
}
