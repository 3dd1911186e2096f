// Any bytes as the settings file: loading never fails, an untouched file is written back byte
// for byte, a save changes nothing but the values of the tool's own keys (and adds the missing
// ones), the settings read back are the settings saved, and a second save is the first again.
#include "settings/CommSettings.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "IniFile_fuzz: %s\n", what);
        std::abort();
    }
}

const char* const OwnSections[] = {"Set", "Timer"};
const char* const OwnKeys[] = {"IsCard",   "IsCAN", "IsExt", "PortNo",   "SerialBaud",
                               "CANBaud",  "NodeAddr", "PWM1", "PWM2",   "Inter",
                               "Timers",   "PortName", "CanPlugin", "CanInterface",
                               "ReplyTimeout"};

bool IsOwnKey(const QByteArray& name)
{
    const QString key = QString::fromUtf8(name.trimmed());
    for (const char* own : OwnKeys)
        if (key.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The part of a key line the tool keeps when it rewrites the value: up to the '=' and the
// blanks after it; empty for a line that is no key of ours.
QByteArray KeptPrefix(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    const QByteArray t = line.trimmed();
    if (t.startsWith('[') || t.startsWith(';') || t.startsWith('#'))
        return {};
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || !IsOwnKey(line.left(eq)))
        return {};
    qsizetype v = eq + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t' || line[v] == '\r'
                               || line[v] == '\v' || line[v] == '\f'))
        ++v;
    return line.left(v);
}

// A line a save may add: one of our section headers or one of our keys.
bool IsAddedLine(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    for (const char* s : OwnSections)
        if (line == QByteArray("[") + s + "]")
            return true;
    for (const char* k : OwnKeys)
        if (line.startsWith(QByteArray(k) + "="))
            return true;
    return false;
}

// Every line of the original stands in the saved file in its order, unchanged or (for a key of
// ours) with only its value rewritten; every other saved line is one a save may add.
void RequireKept(const QByteArray& original, const QByteArray& saved)
{
    const QByteArray bom("\xEF\xBB\xBF", 3);
    const bool marked = original.startsWith(bom);
    Require(marked == saved.startsWith(bom), "byte-order mark changed");
    // The mark belongs to the file, not to its first line: a section added to a file that held
    // only the mark starts right after it.
    const qsizetype skip = marked ? bom.size() : 0;
    const QList<QByteArray> from = original.mid(skip).split('\n');
    const QList<QByteArray> to = saved.mid(skip).split('\n');
    qsizetype j = 0;
    for (qsizetype i = 0; i < from.size(); ++i) {
        const QByteArray& line = from[i];
        const bool last = i == from.size() - 1;
        if (last && line.isEmpty())
            break; // the file ended with a line end
        for (;; ++j) {
            Require(j < to.size(), "a line of the file is lost");
            const QByteArray& out = to[j];
            // A last line without a line end gets one when something follows it.
            if (out == line || (last && out == line + '\r'))
                break;
            const QByteArray prefix = KeptPrefix(line);
            if (!prefix.isEmpty() && out.startsWith(prefix)
                && (last || !line.endsWith('\r') || out.endsWith('\r')))
                break;
            Require(IsAddedLine(out), "a line of the file is changed");
        }
        ++j;
    }
    for (; j < to.size(); ++j)
        Require(to[j].isEmpty() || IsAddedLine(to[j]), "a stray line is added");
}

bool SameSettings(const CommSettings& a, const CommSettings& b)
{
    return a.IsCard == b.IsCard && a.IsCAN == b.IsCAN && a.IsExt.load() == b.IsExt.load()
           && a.PortNo == b.PortNo && a.SerialBaud == b.SerialBaud && a.CANBaud == b.CANBaud
           && a.NodeAddr == b.NodeAddr && a.PWM1 == b.PWM1 && a.PWM2 == b.PWM2
           && a.Inter == b.Inter && a.Timers == b.Timers && a.PortName == b.PortName
           && a.CanPlugin == b.CanPlugin && a.CanInterface == b.CanInterface;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    Require(f.open(QIODevice::ReadOnly), "saved file cannot be read");
    return f.readAll();
}

CommSettings Load(const QString& path)
{
    CommSettings s;
    s.IniFileName = path;
    Require(LoadSettingsFile(s), "load failed");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the system has it: a save syncs the file to disk, which on a real disk
    // would leave the fuzzer a few runs a second.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/IniFile_fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/IniFile_fuzz-XXXXXX"));
    Require(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(QStringLiteral("VeldrinE.INI"));
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write input");
        Require(f.write(original) == original.size(), "cannot write input");
    }

    Require(IniFile(path).ToBytes() == original, "an untouched file is not written back as it was");

    const CommSettings loaded = Load(path);
    QString error;
    Require(SaveSettingsFile(loaded, &error), "first save failed");
    const QByteArray first = ReadAll(path);
    RequireKept(original, first);

    const CommSettings reloaded = Load(path);
    Require(SameSettings(loaded, reloaded), "the settings read back are not those saved");
    Require(SaveSettingsFile(reloaded, &error), "second save failed");
    Require(ReadAll(path) == first, "a second save differs from the first");
    return 0;
}
