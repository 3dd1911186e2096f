#pragma once

// The program's name as the platform and the settings know it.
class AppIdentity {
public:
    // Names the application, its desktop entry and its icon. No display name is set: the platform would append it to every
    // window caption, and the captions must read exactly as given.
    static void Apply();
};
