#include "plan/TLabelRule.h"

#include "settings/IniFile.h"

#include <algorithm>

const QString TLabelRule::Section = QStringLiteral("Test");
const QString TLabelRule::PatternKey = QStringLiteral("LabelPattern");

namespace {

QString CodePoint(char32_t c)
{
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

} // namespace

std::optional<TLabelRule> TLabelRule::Make(const QString& pattern, QString* why)
{
    TLabelRule rule;
    if (pattern.isEmpty())
        return rule;
    rule.Written = pattern;
    rule.Expr = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                   QRegularExpression::UseUnicodePropertiesOption);
    if (!rule.Expr.isValid()) {
        if (why)
            // The offset is into the anchored form, which begins with "\A(?:"; one call of arg,
            // so a "%1" in the pattern stays as written.
            *why = tr("标签格式 %1 无效：%2（第 %3 个字符）")
                       .arg(pattern, rule.Expr.errorString(),
                            QString::number(std::clamp<qsizetype>(rule.Expr.patternErrorOffset() - 5 + 1, 1,
                                                                  pattern.size() + 1)));
        return std::nullopt;
    }
    return rule;
}

std::optional<TLabelRule> TLabelRule::Load(const QString& iniFile, const std::optional<QString>& pattern,
                                           QString* why)
{
    if (pattern)
        return Make(*pattern, why);
    if (iniFile.isEmpty())
        return Make(QString(), why);
    return Make(IniFile(iniFile).ReadString(Section, PatternKey, QString()).trimmed(), why);
}

QString TLabelRule::Tidy(const QString& typed)
{
    qsizetype from = 0, to = typed.size();
    while (from < to && typed[from] == u' ')
        ++from;
    while (to > from && typed[to - 1] == u' ')
        --to;
    return typed.mid(from, to - from);
}

QString TLabelRule::Refusal(const QString& label) const
{
    if (label.isEmpty())
        return tr("标签为空");
    // By code point; a half of a surrogate pair alone is kept as itself, so it is seen.
    QList<char32_t> chars;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        if (c.isHighSurrogate() && i + 1 < label.size() && label[i + 1].isLowSurrogate())
            chars << QChar::surrogateToUcs4(c, label[++i]);
        else
            chars << c.unicode();
    }
    if (chars.size() > MaxLength)
        return tr("标签有 %1 个字符，最多 %2 个").arg(chars.size()).arg(MaxLength);
    bool blank = true;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // U+FFFD stands where a character could not be read (a scanner in another encoding).
        if (c == QChar::ReplacementCharacter)
            return tr("标签的第 %1 个字符 %2 不可打印").arg(i + 1).arg(CodePoint(c));
        switch (QChar::category(c)) {
        case QChar::Other_Control:
            return tr("标签的第 %1 个字符 %2 是控制字符").arg(i + 1).arg(CodePoint(c));
        case QChar::Other_Format:
            return tr("标签的第 %1 个字符 %2 是格式或书写方向字符").arg(i + 1).arg(CodePoint(c));
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return tr("标签的第 %1 个字符 %2 不可打印").arg(i + 1).arg(CodePoint(c));
        case QChar::Separator_Space:
            break;
        default:
            blank = false;
        }
    }
    if (blank)
        return tr("标签只有空白");
    if (!Written.isEmpty() && !Expr.match(label).hasMatch())
        return tr("标签 %1 不符合格式 %2").arg(label, Written);
    return {};
}

QString TLabelRule::Description() const
{
    const QString basic = tr("1 到 %1 个可打印字符，不含控制字符和书写方向字符").arg(MaxLength);
    return Written.isEmpty() ? basic : tr("%1，并符合格式 %2").arg(basic, Written);
}
