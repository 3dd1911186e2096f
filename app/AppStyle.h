#pragma once
#include <QString>

class QApplication;

// The look of every window: the "Ruby Graphite" sheet over the Fusion style, with a palette
// for what the sheet leaves to the style.
class AppStyle {
public:
    // False, with the reason in why, when the sheet cannot be read; the default look stays.
    static bool Apply(QApplication& app, QString* why);
};
