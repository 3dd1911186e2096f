#pragma once
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <map>

// A report's HTML laid out on A4 pages as PDF: a picture's heading (h3) goes over to the page
// its picture went to, and each page ends with a line naming what the report is about and the
// page of how many, so a page that comes loose still says where it belongs. Written to memory
// first, so a failed write leaves no half file. Needs a QGuiApplication.
class TPdfPages {
    Q_DECLARE_TR_FUNCTIONS(TPdfPages)
public:
    // images: the pictures the HTML names, by the names it uses.
    static bool Write(const QString& path, const QString& title, const QString& html,
                      const std::map<QString, QImage>& images, const QString& footer, QString* why);
};
