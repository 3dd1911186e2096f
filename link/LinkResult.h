#pragma once
#include <QString>

// What one exchange on a link came to, as every call of the link layer returns it: done, or
// why not in the port's or device's own words. The layer above judges it (node/NodeOutcome).
struct LinkResult {
    enum class Status {
        Ok,
        TimedOut,   // nothing (that answers) came within the wait
        SendFailed, // it did not go out: the device's reason, or none when it gave none
        Lost,       // the port or device failed; Why says how
        NotOpened,  // the port or device could not be opened; Why says why
    };
    Status Result = Status::Ok;
    QString Why;

    bool Ok() const { return Result == Status::Ok; }
    explicit operator bool() const { return Ok(); }

    static LinkResult Done() { return {}; }
    static LinkResult TimedOutAfter() { return {Status::TimedOut, {}}; }
    static LinkResult NotSent(QString why = {}) { return {Status::SendFailed, std::move(why)}; }
    static LinkResult LostBy(QString why) { return {Status::Lost, std::move(why)}; }
    static LinkResult NotOpenedBy(QString why) { return {Status::NotOpened, std::move(why)}; }
};
