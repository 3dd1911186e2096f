#pragma once
#include "node/NodeOutcome.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct CliContext;
class CliCommand;
class ExchangePrinter;
class LogFileSink;
class TCanLink;
class TNodeOps;
class TNodeSession;
class TSerialMod;

// The node session one node command works with, built from the effective settings, and how
// it speaks on stderr. With --simulate one in-process simulated node stands behind both links; with -v
// every frame is printed on stderr; with --log every frame goes to the file as well.
class CliSession {
public:
    CliSession(CliContext& context, const CliCommand& command);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Opens the link the settings select; false after a one-line reason on stderr.
    bool Open();
    // The usual frame of a node command: bad usage when the command got other than
    // argCount arguments, Failed when the link does not open, else what body returns.
    static int Run(CliContext& context, const CliCommand& command, int argCount,
                   const std::function<int(CliSession&)>& body);

    TNodeSession& Node() { return *Session; }
    TNodeOps& Ops();
    TSerialMod& SerialLink();
    TCanLink& CanLink();
    // The open link as the status bar names it.
    const QString& LinkState() const { return State; }
    ExchangePrinter& Exchanges() { return *Printer; }
    uint8_t Priority() const;
    // The node the settings name, at the priority of the options.
    NodeTarget Target() const;

    // Writes "veldrin-cli: COMMAND: why" on stderr and returns the exit status Failed; without
    // a reason, the link's loss when it was lost, said once for each loss.
    int Fail(const QString& why = {});
    // The same for an exchange that failed: the link's loss when it was lost, else what the
    // exchange came to.
    int Fail(const NodeOutcome& outcome);

    // True once the port or device of the open link failed.
    bool LinkLost() const;
    // Called (on this thread, from the event loop) when the port or device fails.
    void WhenLost(std::function<void()> handler) { LostHandler = std::move(handler); }
    // From now on a lost link is opened again every second, each step said on stderr; back
    // runs once it is open again. LinkLost() stays true until then.
    void KeepReconnecting(std::function<void()> back);

private:
    // A log that cannot be written is said on stderr and left off; the command goes on.
    void StartLog();
    void Warn(const QString& what);

    CliContext& C;
    const CliCommand& Command;
    std::unique_ptr<ExchangePrinter> Printer;
    std::unique_ptr<LogFileSink> Log;
    std::unique_ptr<TNodeSession> Session;
    std::function<void()> LostHandler;
    QString State;
    // The loss was said: the receive thread may report it between two looks, and a command
    // that looks again at its end must not say it twice, nor leave it unsaid.
    bool LossSaid = false;
};
