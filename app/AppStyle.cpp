#include "app/AppStyle.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

bool AppStyle::Apply(QApplication& app, QString* why)
{
    Q_INIT_RESOURCE(VeldrinE); // the sheet lives in the static windows library
    QFile sheet(QStringLiteral(":/styles/RubyGraphite.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (why)
            *why = sheet.errorString();
        return false;
    }
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // The palette covers what the sheet leaves to the style (slider ticks, arrows).
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2e, 0x33));
    p.setColor(QPalette::WindowText, QColor(0xe4, 0xe6, 0xea));
    p.setColor(QPalette::Base, QColor(0x1f, 0x21, 0x25));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x29, 0x2e));
    p.setColor(QPalette::Text, QColor(0xe4, 0xe6, 0xea));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3e, 0x45));
    p.setColor(QPalette::ButtonText, QColor(0xe4, 0xe6, 0xea));
    p.setColor(QPalette::Highlight, QColor(0xa3, 0x15, 0x3a));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x84, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x84, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0xc8, 0xcb, 0xd0));
    app.setPalette(p);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}
