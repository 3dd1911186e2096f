#pragma once
#include "sim/SimMotion.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct CommSettings;

// The global options of veldrin-cli and the command they precede. Options override the loaded
// settings for one call only; the settings file is never written because of them.
class CliOptions {
public:
    // args without the program name. Global options may stand before or after the command;
    // after the command, anything else (and everything after "--") goes to the command.
    // False with a one-line message in *error for bad usage.
    bool Parse(const QStringList& args, QString* error);
    // --ini PATH, else VeldrinE.INI in the folder of the executables (the GUI's file).
    QString IniFileName() const;
    // Puts the overrides into settings loaded from the file.
    void Apply(CommSettings& settings) const;
    static QString Usage(); // the global options, one a line
    // One line of the help: the syntax, then what it does in a column of its own, on the next
    // line when the syntax is too long for the column.
    static QString HelpLine(const QString& syntax, const QString& text);

    QString Command;
    QStringList CommandArgs;

    QString Ini;
    std::optional<bool> IsCAN;
    bool Card = false;
    bool Ext = false;
    std::optional<uint16_t> PortNo;     // from --port COMn
    std::optional<QString> PortName;    // from --port /dev/...
    std::optional<QString> TcpHost;     // from --tcp HOST:PORT
    uint16_t TcpPort = 0;
    std::optional<int32_t> SerialBaud;
    std::optional<int32_t> CANBaud;
    std::optional<uint8_t> NodeAddr;
    std::optional<int32_t> ReplyTimeout; // --timeout MS: ms a reply is awaited
    uint8_t Priority = 0;               // CAN priority byte (identifier bits 24 and up)
    std::optional<QString> CanPlugin;
    std::optional<QString> CanInterface;
    bool Simulate = false;
    // With --simulate: the node moves as this model (--sim-model) and has this fault (--sim-fault).
    std::optional<SimMotion::Model> SimModel;
    SimMotion::Fault SimFault = SimMotion::Fault::None;
    QString LogFile;                    // --log: every frame of the command goes there
    enum class OutputFormat { Text, Csv, Json };
    OutputFormat Format = OutputFormat::Text;
    int Verbose = 0;
    bool Help = false;
    bool Version = false;
    QString Language;                   // --lang zh|en, else the locale
};
