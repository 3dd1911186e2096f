#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The "--name VALUE" (or "--name=VALUE") options and "--flag" switches of one command.
class CommandOptions {
public:
    // names: the accepted options without their dashes. False with a one-line message for an
    // unknown or repeated option, a missing value or a stray argument.
    // flags: accepted options that take no value ("--name").
    bool Parse(const QStringList& args, const QStringList& names, QString* error,
               const QStringList& flags = {});
    std::optional<QString> Value(const QString& name) const;
    bool Has(const QString& name) const { return Values.contains(name); }

private:
    QHash<QString, QString> Values;
};
