#pragma once
#include <QFont>

// The one font of every window: 13 pixels high, whatever the screen's density.
class AppFont {
public:
    static QFont Font();
};
