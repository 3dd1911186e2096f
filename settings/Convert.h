#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

// An error the user is shown in a message box captioned with the application title; the
// handler that raised it stops, the program goes on.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// A typed number that does not convert, e.g. "'$1G' is not a valid integer value".
class ConvertError : public UserError {
public:
    using UserError::UserError;
};

// Integer text as the settings file and the typed fields take it: optional blanks, optional
// sign, decimal digits, or hexadecimal after "$" or "0x"/"0X". Values outside 32 bits fail.
std::optional<int32_t> ParseInt(const QString& text);
// Like ParseInt, but throws ConvertError("'%s' is not a valid integer value").
int32_t StrToInt(const QString& text);
// A decimal number in the locale (its decimal separator; "." is also taken); throws
// ConvertError("'%s' is not a valid floating point value").
double StrToFloat(const QString& text, const QLocale& locale = QLocale());
std::optional<double> ParseFloat(const QString& text, const QLocale& locale = QLocale());
