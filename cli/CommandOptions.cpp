#include "cli/CommandOptions.h"
#include "cli/CliLanguage.h"

bool CommandOptions::Parse(const QStringList& args, const QStringList& names, QString* error,
                           const QStringList& flags)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!args[i].startsWith(QStringLiteral("--")))
            return fail(CliLanguage::tr("unexpected argument '%1'").arg(args[i]));
        QString name = args[i].mid(2);
        if (flags.contains(name)) {
            if (Values.contains(name))
                return fail(CliLanguage::tr("option %1 given twice").arg(QStringLiteral("--") + name));
            Values.insert(name, QString());
            continue;
        }
        std::optional<QString> value;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (!names.contains(name))
            return fail(CliLanguage::tr("unknown option %1").arg(QStringLiteral("--") + name));
        if (Values.contains(name))
            return fail(CliLanguage::tr("option %1 given twice").arg(QStringLiteral("--") + name));
        if (!value)
            return fail(CliLanguage::tr("option %1 needs a value").arg(QStringLiteral("--") + name));
        Values.insert(name, *value);
    }
    return true;
}

std::optional<QString> CommandOptions::Value(const QString& name) const
{
    const auto it = Values.constFind(name);
    if (it == Values.constEnd())
        return std::nullopt;
    return *it;
}
