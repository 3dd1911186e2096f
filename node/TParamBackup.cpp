#include "node/TParamBackup.h"

#include "node/TNodeOps.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"
#include "settings/PlainFile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <set>

namespace {

const QString FormatName = QStringLiteral("veldrin-params");
constexpr int FormatVersion = 1;

std::optional<ParamValue> RawFromText(const QString& text)
{
    if (text.size() != 8)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.size() != 4 || bytes.toHex().toUpper() != text.toUpper().toLatin1())
        return std::nullopt;
    return ParamValue{uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])};
}

QString BusName(bool onCan)
{
    return onCan ? QStringLiteral("CAN") : QStringLiteral("RS485");
}

// Files that carry no "bus" say it in their link text, which names one of the two.
std::optional<bool> BusFromLinkText(const QString& link)
{
    const bool can = link.contains(QLatin1String("CAN"));
    if (can == link.contains(QLatin1String("RS485")))
        return std::nullopt;
    return can;
}

QString Damaged(const QString& what)
{
    return QCoreApplication::translate("TParamBackup", "备份文件损坏：%1").arg(what);
}

} // namespace

const BackupRow* ParamSnapshot::Find(uint16_t object) const
{
    for (const BackupRow& r : Rows)
        if (r.Object == object)
            return &r;
    return nullptr;
}

TParamBackup::TParamBackup(TNodeOps& ops, const QLocale& locale)
    : Settings(ops.LinkSettings()), Locale(locale), Ops(&ops),
      Access(std::make_unique<TParamAccess>(Settings, ops, locale))
{
}

TParamBackup::~TParamBackup() = default;

QString TParamBackup::LinkFailureText() const
{
    const QString lost = Ops->LinkLostText();
    return lost.isEmpty() ? Failure : lost;
}

NodeTarget TParamBackup::Target(uint8_t priority) const
{
    return {Settings.NodeAddr, priority};
}

const RowResult& TParamBackup::Note(const RowResult& r)
{
    if (!r.LinkFailure.isEmpty())
        Failure = r.LinkFailure;
    return r;
}

ParamSnapshot TParamBackup::Take(const QString& link, uint8_t priority,
                                 const TParamAccess::Progress& progress)
{
    Failure.clear();
    const std::vector<RowResult> read = Access->ReadAll(Target(priority), progress);
    for (const RowResult& r : read)
        Note(r);
    return SnapshotOf(read, link);
}

ParamSnapshot TParamBackup::SnapshotOf(const std::vector<RowResult>& read,
                                       const QString& link) const
{
    ParamSnapshot s;
    s.Node = Settings.NodeAddr;
    s.Taken = QDateTime::currentDateTime();
    s.Link = link;
    s.OnCan = Ops->OnCan();
    if (!read.empty())
        s.LinkFailure = read.back().LinkFailure;
    for (const RowResult& r : read) {
        BackupRow row;
        row.Object = r.Row->Object;
        row.HasValue = r.Ok;
        if (r.Ok) {
            row.Raw = r.Value;
            row.Decoded = Access->Decode(*r.Row, r.Value);
            if (r.Row->ReadTag == ReadSVer)
                s.Version = ValueFormat::Version(r.Value.data());
        } else {
            row.Refusal = r.Why;
        }
        s.Rows.push_back(row);
    }
    return s;
}

static_assert(ParamOfReadTag(ReadBaud) < ParamOfReadTag(ReadNode),
              "a restore writes the bit rate before the node address");

std::vector<const ParamRow*> TParamBackup::RowsToWrite(const ParamSnapshot& file,
                                                       bool linkSettings)
{
    std::vector<const ParamRow*> rows;
    for (const ParamRow& row : TParamTable::Rows()) {
        const BackupRow* b = file.Find(row.Object);
        if (b && b->HasValue && TParamTable::Restorable(row))
            rows.push_back(&row);
    }
    if (linkSettings) {
        // In the table's order, the bit rate before the node address: after the address the
        // node answers elsewhere.
        for (const ParamRow& row : TParamTable::Rows()) {
            const BackupRow* b = TParamTable::LinkRow(row) ? file.Find(row.Object) : nullptr;
            if (b && b->HasValue)
                rows.push_back(&row);
        }
    }
    return rows;
}

std::optional<RowDifference> TParamBackup::Differs(const ParamRow& row, const ParamValue& wanted,
                                                   uint8_t priority)
{
    const RowResult r = Note(Access->ReadRow(row, Target(priority)));
    // Only the bits the row carries on this link: the rest of a reply is no part of it.
    if (r.Ok && Access->SameValue(row, wanted, r.Value))
        return std::nullopt;
    RowDifference d;
    d.Row = &row;
    d.Wanted = wanted;
    if (r.Ok)
        d.Found = r.Value;
    else
        d.Why = r.Why;
    return d;
}

bool TParamBackup::SaveAt(uint8_t node, uint8_t priority)
{
    return Ops->SaveConfig({node, priority}).Ok();
}

TParamBackup::RestoreResult TParamBackup::Restore(const ParamSnapshot& file,
                                                  const RestoreOptions& options,
                                                  uint8_t priority,
                                                  const TParamAccess::Progress& progress)
{
    RestoreRun run(*this, file, options, priority);
    // The progress's answer is not asked: see the header.
    run.RunToEnd([&](int done, int total) {
        if (progress)
            progress(done, total);
        return true;
    });
    return run.Result();
}

std::unique_ptr<TParamBackup::RestoreRun> TParamBackup::StartRestore(const ParamSnapshot& file,
                                                                     const RestoreOptions& options,
                                                                     uint8_t priority)
{
    return std::make_unique<RestoreRun>(*this, file, options, priority);
}

TParamBackup::RestoreRun::RestoreRun(TParamBackup& backup, const ParamSnapshot& file,
                                     const RestoreOptions& options, uint8_t priority)
    : B(backup), File(file), Options(options), Priority(priority), NewNode(backup.Settings.NodeAddr)
{
    B.Failure.clear();
}

bool TParamBackup::RestoreRun::LinkUp() const
{
    return B.LinkFailureText().isEmpty();
}

bool TParamBackup::RestoreRun::Check()
{
    if (Options.LinkSettings && File.OnCan && *File.OnCan != B.Ops->OnCan()) {
        Out.Why = TParamBackup::tr(
                      "备份取自 %1 连接，当前为 %2 连接，两者的波特率代码不同，未写入任何参数")
                      .arg(BusName(*File.OnCan), BusName(B.Ops->OnCan()));
        return false;
    }
    const ParamRow* versionRow = TParamTable::FindObject(NodeCatalogue::ReadObjects[ReadSVer]);
    const RowResult version = B.Note(B.Access->ReadRow(*versionRow, B.Target(Priority)));
    if (!version.Ok) {
        Out.LinkFailure = B.LinkFailureText();
        Out.Why = TParamBackup::tr("读不到节点的软件版本（%1），未写入任何参数").arg(version.Why);
        return false;
    }
    const QString nodeVersion = ValueFormat::Version(version.Value.data());
    if (nodeVersion != File.Version && !Options.Force) {
        Out.Why = TParamBackup::tr("备份来自软件版本 %1，节点为 %2，未写入任何参数")
                      .arg(File.Version, nodeVersion);
        return false;
    }
    for (const ParamRow* row : RowsToWrite(File, Options.LinkSettings))
        (TParamTable::LinkRow(*row) ? LinkRows : Rows).push_back(row);
    B.OrderRangeEnds(Rows, File, Priority);
    // Each row once written and once read back (link rows: only written).
    Steps = int(Rows.size() * 2 + LinkRows.size());
    return true;
}

// Every row is written once: a write the node turned down is not sent again.
void TParamBackup::RestoreRun::Write(const ParamRow* row)
{
    const ParamValue& raw = File.Find(row->Object)->Raw;
    // Written in part (the interval of 300 ms in RS485's one byte, a spare row's upper 16
    // bits), the row would hold another value than the backup's: it keeps its own instead.
    // A node that already holds the backup's value needs no write, so nothing is refused.
    if (!B.Access->WriteHolds(*row, raw) && !B.Differs(*row, raw, Priority)) {
        ++StepsDone;
        return;
    }
    if (!B.Access->WriteHolds(*row, raw)) {
        RowResult r;
        r.Row = row;
        r.Refused = true;
        r.Why = TParamBackup::tr("备份中的值 %1 超出本连接一次写入的位数，未写入")
                    .arg(TParamTable::RawText(raw));
        Out.Refused.push_back(r);
        ++StepsDone;
        return;
    }
    const uint16_t v = B.Access->WriteValueOf(*row, raw);
    const RowResult r = B.Note(B.Access->WriteRow(*row, v, B.Target(Priority)));
    if (r.Ok || r.Unconfirmed) {
        if (row->WriteTag == WriteNode)
            NewNode = uint8_t(v);
    }
    // A write that got no answer at all may still have taken: the read-back judges it, as
    // it judges every write the node took.
    const bool unanswered = !r.Ok && !r.Refused && !r.Unconfirmed && r.LinkFailure.isEmpty()
                            && !TParamTable::LinkRow(*row);
    if (unanswered)
        Unanswered.push_back(row);
    if (r.Ok || unanswered)
        Written.push_back(row);
    else if (r.Unconfirmed)
        Out.Unconfirmed.push_back(r);
    else
        Out.Refused.push_back(r);
    ++StepsDone;
}

bool TParamBackup::RestoreRun::Step()
{
    // Each pass of the loop that sends something returns; the others only move on.
    for (;;) {
        switch (At) {
        case Phase::Check:
            At = Check() ? Phase::Rows : Phase::Over;
            return At != Phase::Over;
        case Phase::Rows:
            // Nothing more is sent once the link failed; the rows not reached keep their values.
            if (Next < Rows.size() && LinkUp()) {
                Write(Rows[Next++]);
                return true;
            }
            At = Phase::ReadBack;
            Next = 0;
            break;
        case Phase::ReadBack:
            // Read back while the node still answers at the address and rate the rows went to.
            if (Next < Written.size() && LinkUp()) {
                const ParamRow* row = Written[Next++];
                if (auto d = B.Differs(*row, File.Find(row->Object)->Raw, Priority)) {
                    Out.Differences.push_back(*d);
                    NotTaken += int(std::count(Unanswered.begin(), Unanswered.end(), row));
                }
                ++StepsDone;
                return true;
            }
            // Bit rate and node address move the node: only once every other row is in, so a
            // restore that failed leaves the node where it can still be reached.
            OthersMatch = Out.Refused.empty() && Out.Differences.empty() && Out.Unconfirmed.empty();
            if (!OthersMatch)
                Out.LinkRowsHeld = int(LinkRows.size());
            At = OthersMatch ? Phase::LinkRows : Phase::Save;
            Next = 0;
            if (!OthersMatch)
                Conclude();
            break;
        case Phase::LinkRows:
            // Checked by their write alone: the bit rate cannot be read back at the old rate.
            if (Next < LinkRows.size() && LinkUp()) {
                Write(LinkRows[Next++]);
                return true;
            }
            At = Phase::Save;
            Conclude();
            break;
        case Phase::Save:
            Out.Saved = B.SaveAt(NewNode, Priority);
            if (!Out.Saved) {
                Out.Ok = false;
                Out.Why = TParamBackup::tr("保存配置失败");
            }
            At = Phase::Over;
            return false;
        case Phase::Over:
            return false;
        }
    }
}

void TParamBackup::RestoreRun::Conclude()
{
    At = Phase::Over;
    Out.Written = int(Written.size()) - NotTaken;
    if (!LinkUp()) {
        Out.Why = Out.LinkFailure = B.LinkFailureText();
        return;
    }
    StepsDone = Steps; // rows refused are never read back
    // A link row sent but not confirmed fails nothing: neither outcome can be told.
    Out.Ok = OthersMatch && Out.Refused.empty();
    if (!Out.Ok) {
        Out.Why = TParamBackup::tr("%1 行被拒绝，%2 行读回不符")
                      .arg(Out.Refused.size())
                      .arg(Out.Differences.size());
        if (!OthersMatch && !Out.Unconfirmed.empty())
            Out.Why += TParamBackup::tr("，%1 行未能确认").arg(Out.Unconfirmed.size());
        if (Out.LinkRowsHeld > 0)
            Out.Why += TParamBackup::tr("；波特率和节点号未写入");
        return;
    }
    if (Options.Save)
        At = Phase::Save;
}

void TParamBackup::OrderRangeEnds(std::vector<const ParamRow*>& rows, const ParamSnapshot& file,
                                  uint8_t priority)
{
    const auto at = [&](int tag) {
        return std::find_if(rows.begin(), rows.end(),
                            [tag](const ParamRow* r) { return r->WriteTag == tag; });
    };
    const auto low = at(WriteRangeL);
    const auto high = at(WriteRangeH);
    if (low == rows.end() || high == rows.end() || high < low)
        return;
    // A new low end above the node's high end is taken only once the high end moved up.
    const RowResult now = Note(Access->ReadRow(**high, Target(priority)));
    const int16_t newLow = NodeCatalogue::Int16At(file.Find((*low)->Object)->Raw.data());
    if (now.Ok && newLow > NodeCatalogue::Int16At(now.Value.data()))
        std::iter_swap(low, high);
}

std::vector<RowDifference> TParamBackup::Compare(const ParamSnapshot& file, bool linkSettings,
                                                 uint8_t priority,
                                                 const TParamAccess::Progress& progress,
                                                 QString* linkFailure)
{
    CompareRun run(*this, file, linkSettings, priority);
    run.RunToEnd([&](int done, int total) {
        if (progress)
            progress(done, total);
        return true;
    });
    if (linkFailure)
        *linkFailure = LinkFailureText();
    return run.Result();
}

std::unique_ptr<TParamBackup::CompareRun>
TParamBackup::StartCompare(const ParamSnapshot& file, bool linkSettings, uint8_t priority)
{
    return std::make_unique<CompareRun>(*this, file, linkSettings, priority);
}

TParamBackup::CompareRun::CompareRun(TParamBackup& backup, const ParamSnapshot& file,
                                     bool linkSettings, uint8_t priority)
    : B(backup), File(file), Priority(priority), Rows(RowsToWrite(File, linkSettings))
{
    B.Failure.clear();
}

bool TParamBackup::CompareRun::Step()
{
    // Stops when the link fails.
    if (Next == Rows.size() || !B.LinkFailureText().isEmpty())
        return false;
    const ParamRow* row = Rows[Next++];
    if (auto d = B.Differs(*row, File.Find(row->Object)->Raw, Priority))
        Out.push_back(*d);
    return Next < Rows.size();
}

QByteArray TParamBackup::ToJson(const ParamSnapshot& s)
{
    QJsonObject root;
    root.insert("format", FormatName);
    root.insert("formatVersion", FormatVersion);
    root.insert("node", ValueFormat::Hex2(s.Node));
    root.insert("version", s.Version);
    root.insert("taken", s.Taken.toString(Qt::ISODate));
    root.insert("link", s.Link);
    if (s.OnCan)
        root.insert("bus", *s.OnCan ? "can" : "rs485");
    QJsonArray rows;
    for (const BackupRow& r : s.Rows) {
        const ParamRow* p = TParamTable::FindObject(r.Object);
        QJsonObject o;
        o.insert("object", p ? p->ObjectText() : QString::number(r.Object, 16));
        o.insert("subIndex", p ? p->SubIndex : 0);
        if (p)
            o.insert("name", p->NameText());
        if (r.HasValue) {
            o.insert("raw", TParamTable::RawText(r.Raw));
            o.insert("decoded", r.Decoded);
        } else {
            o.insert("refused", r.Refusal);
        }
        rows.append(o);
    }
    root.insert("rows", rows);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<ParamSnapshot> TParamBackup::FromJson(const QByteArray& json, QString* why)
{
    auto fail = [why](const QString& what) -> std::optional<ParamSnapshot> {
        if (why)
            *why = Damaged(what);
        return std::nullopt;
    };
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        return fail(tr("第 %1 字节处 %2").arg(err.offset).arg(err.errorString()));
    if (!doc.isObject())
        return fail(tr("不是参数备份"));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != FormatName)
        return fail(tr("不是参数备份"));
    if (root.value("formatVersion").toInt(-1) != FormatVersion)
        return fail(tr("格式版本不受支持"));
    ParamSnapshot s;
    bool ok = false;
    const QString node = root.value("node").toString();
    const uint node8 = node.toUInt(&ok, 16);
    if (!ok || node.size() != 2 || node8 > 0xFF)
        return fail(tr("节点号无效"));
    s.Node = uint8_t(node8);
    if (!root.value("version").isString())
        return fail(tr("缺少软件版本"));
    s.Version = root.value("version").toString();
    s.Taken = QDateTime::fromString(root.value("taken").toString(), Qt::ISODate);
    if (!s.Taken.isValid())
        return fail(tr("日期时间无效"));
    s.Link = root.value("link").toString();
    const QString bus = root.value("bus").toString();
    if (bus == QLatin1String("can") || bus == QLatin1String("rs485"))
        s.OnCan = bus == QLatin1String("can");
    else if (root.contains("bus"))
        return fail(tr("总线“%1”无效").arg(bus));
    else
        s.OnCan = BusFromLinkText(s.Link);
    if (!root.value("rows").isArray() || root.value("rows").toArray().isEmpty())
        return fail(tr("没有参数行"));
    std::set<uint16_t> seen;
    for (const QJsonValue& v : root.value("rows").toArray()) {
        const QJsonObject o = v.toObject();
        const QString obj = o.value("object").toString();
        const uint index = obj.toUInt(&ok, 16);
        const ParamRow* row = ok && obj.size() == 4 ? TParamTable::FindObject(uint16_t(index))
                                                    : nullptr;
        if (!row || !row->Readable())
            return fail(tr("未知对象 '%1'").arg(obj));
        if (!seen.insert(row->Object).second)
            return fail(tr("对象 %1 出现两次").arg(obj));
        BackupRow b;
        b.Object = row->Object;
        if (o.contains("raw")) {
            const auto raw = RawFromText(o.value("raw").toString());
            if (!raw)
                return fail(tr("对象 %1 的原始值无效").arg(obj));
            b.HasValue = true;
            b.Raw = *raw;
            b.Decoded = o.value("decoded").toString();
        } else if (o.contains("refused")) {
            b.Refusal = o.value("refused").toString();
        } else {
            return fail(tr("对象 %1 没有值").arg(obj));
        }
        s.Rows.push_back(b);
    }
    return s;
}

bool TParamBackup::SaveFile(const QString& path, const ParamSnapshot& s, QString* why)
{
    QString notFile;
    const QString target = PlainFile::SaveTarget(path, &notFile);
    if (target.isEmpty()) {
        if (why)
            *why = tr("无法写入 %1：%2").arg(path, notFile);
        return false;
    }
    // Written beside and renamed over: a failed save leaves an older backup whole.
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(ToJson(s)) < 0 || !f.commit()) {
        if (why)
            *why = tr("无法写入 %1：%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

std::optional<ParamSnapshot> TParamBackup::LoadFile(const QString& path, QString* why,
                                                    QByteArray* content)
{
    const std::optional<QByteArray> text = PlainFile::ReadAll(path, PlainFile::SmallFileLimit, why);
    if (!text)
        return std::nullopt;
    if (content)
        *content = *text;
    return FromJson(*text, why);
}
