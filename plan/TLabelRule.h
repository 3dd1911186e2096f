#pragma once
#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <optional>

// What a unit's label may be, the same for the command line and the test window. A label is a
// key of the history, a part of file names and a line of every report, so by default it is 1 to
// 64 printable characters, not only blanks, with no control characters (line break, tab, ...)
// and no format or writing-direction characters (U+202E and the like, which would show a label
// other than the one kept). A pattern (`LabelPattern=^SN[0-9]{6}$` in [Test] of the settings
// file, or `--label-pattern`) narrows that further and must match the whole label; it never
// lets through what the default refuses.
class TLabelRule {
    Q_DECLARE_TR_FUNCTIONS(TLabelRule)
public:
    static constexpr int MaxLength = 64; // characters (code points)
    static const QString Section;        // "Test"
    static const QString PatternKey;     // "LabelPattern"

    // The rule with pattern (empty: the default alone); nullopt with *why when pattern is not
    // a regular expression.
    static std::optional<TLabelRule> Make(const QString& pattern, QString* why);
    // The rule of a settings file: pattern when given (the command line's), else the file's
    // LabelPattern; nullopt with *why when that is not a regular expression.
    static std::optional<TLabelRule> Load(const QString& iniFile, const std::optional<QString>& pattern,
                                          QString* why);

    // The label as kept: ordinary spaces around it dropped (a scanner's padding), nothing else.
    static QString Tidy(const QString& typed);
    // Why label (as Tidy gives it) cannot be kept, in a sentence; empty when it can.
    QString Refusal(const QString& label) const;
    // The pattern as written; empty for none.
    QString Pattern() const { return Written; }
    // The rule in a sentence, for the label field's tooltip.
    QString Description() const;

private:
    QString Written;
    QRegularExpression Expr;
};
