#pragma once
#include <QIcon>

// The program's icon, the one of its menu entry (packaging/veldrine.svg), drawn here so that
// the windows carry it without an image plugin for SVG.
class AppIcon {
public:
    static QIcon Icon();
};
