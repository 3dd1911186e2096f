#include "cli/CliCommand.h"

#include "cli/CliContext.h"
#include "cli/CliLanguage.h"
#include "cli/CliOptions.h"

#include <algorithm>

namespace {
// A function-local list, so registration from static objects in any file is safe whatever
// order their files are initialised in.
QList<const CliCommand*>& Registry()
{
    static QList<const CliCommand*> commands;
    return commands;
}
} // namespace

CliCommand::CliCommand(QString name_, QString usage_, const char* summary_, Handler run_,
                       Output output_)
    : name(std::move(name_)), usage(std::move(usage_)), summary(summary_), run(std::move(run_)),
      output(output_)
{
    Registry().append(this);
}

CliCommand::CliCommand(QString name_, QString usage_, const char* summary_,
                       std::function<QString()> summaryArg_, Handler run_, Output output_)
    : CliCommand(std::move(name_), std::move(usage_), summary_, std::move(run_), output_)
{
    summaryArg = std::move(summaryArg_);
}

CliCommand::~CliCommand()
{
    Registry().removeAll(this);
}

QString CliCommand::Summary() const
{
    const QString text = CliLanguage::tr(summary);
    return summaryArg ? text.arg(summaryArg()) : text;
}

int CliCommand::UsageError(CliContext& c, const QString& message) const
{
    c.Err << "veldrin-cli: " << name << ": " << message << "\n"
          << CliLanguage::tr("usage: veldrin-cli [options] %1").arg(usage) << "\n";
    c.Err.flush();
    return CliContext::BadUsage;
}

const CliCommand* CliCommand::Find(const QString& name)
{
    for (const CliCommand* c : Registry())
        if (c->name == name)
            return c;
    return nullptr;
}

QList<const CliCommand*> CliCommand::All()
{
    QList<const CliCommand*> all = Registry();
    std::sort(all.begin(), all.end(),
              [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
    return all;
}

QString CliCommand::CommandsUsage()
{
    QString text = CliLanguage::tr("commands:") + u'\n';
    for (const CliCommand* c : All())
        text += CliOptions::HelpLine(c->usage, c->Summary());
    return text;
}
