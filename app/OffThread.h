#pragma once
#include <functional>

// Runs work on a thread of its own and returns when it is done. Meanwhile this thread's event
// loop goes on without user input: the report poll keeps reading the link and the windows keep
// painting, so a long file operation loses no frame. work must not touch widgets.
void RunOffThread(const std::function<void()>& work);
