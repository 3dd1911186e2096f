#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// An INI file in the format of the Windows profile functions, edited in place: every line the
// caller does not write (unknown sections and keys, comments, blank lines, garbage) is kept
// byte for byte, with its line end and any UTF-8 byte-order mark. Section and key names match
// without regard to case; the first occurrence of a key wins on read and is the one rewritten.
class IniFile {
public:
    // Reads the file at once; a missing file reads as empty.
    explicit IniFile(const QString& fileName);

    QString FileName() const { return Name; }
    // False when the file exists but could not be read; Save then refuses, so a file we could
    // not see is never replaced by one holding only our keys.
    bool Readable() const { return ReadOk; }
    // Why it could not be read: no regular file, larger than a settings file can be, or the
    // system's reason. Empty when Readable().
    QString ReadProblem() const { return ReadWhy; }

    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal, or hex after "0x"/"$"; a non-number or missing key gives def.
    int32_t ReadInteger(const QString& section, const QString& key, int32_t def) const;
    // Read as an integer; anything but 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Replaces the value of the key's first occurrence, or appends the key to its section (the
    // section is appended to the file when missing). A line break in the value is written as a
    // blank, as the format has no way to hold one. Changes nothing on disk until Save.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // The file's bytes as Save would write them.
    QByteArray ToBytes() const;
    // Writes a new file and renames it over the old one, so the old file stays whole on any
    // failure; through a symbolic link, over the file it names. A device or other non-file
    // there is refused. On failure *error gets "Error writing <file>: <reason>".
    bool Save(QString* error = nullptr) const;

private:
    struct Line {
        QByteArray text; // without the line end
        QByteArray eol;  // "\n", "\r\n" or empty for a last line without one
    };
    struct Found {
        qsizetype line = -1;
        qsizetype valueStart = 0;
    };

    void Parse(const QByteArray& data);
    qsizetype FindSection(const QString& section) const;
    Found FindKey(const QString& section, const QString& key) const;
    QByteArray NewLineEnd() const;

    QString Name;
    bool ReadOk = true;
    QString ReadWhy;
    QByteArray Bom;
    QList<Line> Lines;
};
