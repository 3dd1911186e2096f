#include "plan/TPdfPages.h"

#include "plan/TResultFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

bool TPdfPages::Write(const QString& path, const QString& title, const QString& html,
                      const std::map<QString, QImage>& images, const QString& footer, QString* why)
{
    QByteArray pdf;
    {
        QBuffer buf(&pdf);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 12, 15, 10), QPageLayout::Millimeter);
        writer.setResolution(150);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("VeldrinE"));
        // Laid out for the page itself, so points are points on paper.
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&writer);
        for (const auto& [name, image] : images)
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        doc.setHtml(html);
        QFont small = doc.defaultFont();
        small.setPointSizeF(7.5);
        const double footerHeight = QFontMetricsF(small, &writer).height() * 2.5;
        const QSizeF body(writer.width(), writer.height() - footerHeight);
        doc.setPageSize(body);
        for (QTextBlock b = doc.begin(); b.isValid() && b.next().isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() != 3)
                continue;
            const auto pageOf = [&](double y) { return int(y / body.height()); };
            const QRectF heading = doc.documentLayout()->blockBoundingRect(b);
            const QRectF picture = doc.documentLayout()->blockBoundingRect(b.next());
            if (pageOf(picture.bottom() - 1) > pageOf(heading.top())) {
                QTextBlockFormat f = b.blockFormat();
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                QTextCursor(b).setBlockFormat(f);
            }
        }
        const int pages = doc.pageCount();
        QPainter p(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            p.save();
            p.translate(0, -page * body.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, page * body.height(), body.width(), body.height());
            p.setClipRect(context.clip);
            doc.documentLayout()->draw(&p, context);
            p.restore();
            const QRectF line(0, body.height() + footerHeight * 0.3, body.width(), footerHeight * 0.7);
            p.setPen(QPen(Qt::gray, 0));
            p.drawLine(line.topLeft(), line.topRight());
            p.setPen(Qt::black);
            p.setFont(small);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer);
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, tr("第 %1 页，共 %2 页").arg(page + 1).arg(pages));
        }
    }
    return TResultFiles::Write(path, pdf, why);
}
