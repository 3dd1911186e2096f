#include "app/TestFormFields.h"

#include "settings/IniFile.h"

namespace {
const QString Section = QStringLiteral("Test");
const QString PlanKey = QStringLiteral("Plan");
const QString OperatorKey = QStringLiteral("Operator");
const QString BenchKey = QStringLiteral("Bench");
const QString ReportKey = QStringLiteral("ReportFolder");
const QString LogKey = QStringLiteral("LogFile");
const QString LogOnKey = QStringLiteral("Log");
}

TestFormFields TestFormFields::Load(const QString& iniFile)
{
    TestFormFields f;
    if (iniFile.isEmpty())
        return f;
    const IniFile ini(iniFile);
    f.Known = ini.Value(Section, PlanKey).has_value();
    f.Plan = ini.ReadString(Section, PlanKey, QString());
    f.Operator = ini.ReadString(Section, OperatorKey, QString());
    f.Bench = ini.ReadString(Section, BenchKey, QString());
    f.ReportFolder = ini.ReadString(Section, ReportKey, QString());
    f.LogFile = ini.ReadString(Section, LogKey, QString());
    f.LogOn = ini.ReadBool(Section, LogOnKey, false);
    return f;
}

bool TestFormFields::Save(const QString& iniFile, QString* why) const
{
    // A line break pasted into a field would start a line of its own in the file.
    const auto oneLine = [](QString v) { return v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    IniFile ini(iniFile);
    ini.WriteString(Section, PlanKey, oneLine(Plan));
    ini.WriteString(Section, OperatorKey, oneLine(Operator));
    ini.WriteString(Section, BenchKey, oneLine(Bench));
    ini.WriteString(Section, ReportKey, oneLine(ReportFolder));
    ini.WriteString(Section, LogKey, oneLine(LogFile));
    ini.WriteBool(Section, LogOnKey, LogOn);
    if (ini.ToBytes() == IniFile(iniFile).ToBytes())
        return true; // nothing new: the file is not touched
    return ini.Save(why);
}
