#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The "--name VALUE" (or "--name=VALUE") options of one command.
class CommandOptions {
public:
    // names: the accepted options without their dashes. False with a one-line message for an
    // unknown or repeated option, a missing value or a stray argument.
    bool Parse(const QStringList& args, const QStringList& names, QString* error);
    std::optional<QString> Value(const QString& name) const;

private:
    QHash<QString, QString> Values;
};
