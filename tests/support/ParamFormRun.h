#pragma once
#include "app/TParamForm.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <utility>

// Starts a run of the parameter window as its button does and waits for its end: the run's
// ok, or false when it did not start. The rows follow from the event loop, one a tick, so the
// start returns before the end.
template <typename... Params, typename... Args>
bool RunAndWait(TParamForm& form, bool (TParamForm::*start)(Params...), Args&&... args)
{
    QSignalSpy ended(&form, &TParamForm::RunFinished);
    if (!(form.*start)(std::forward<Args>(args)...))
        return false;
    EXPECT_TRUE(ended.isEmpty()) << "the run ended inside the call that started it";
    if (ended.isEmpty() && !ended.wait(120000))
        return false;
    return ended.takeFirst().at(0).toBool();
}
