// The result files of a run: JUnit XML, motion CSV, the HTML report with its plots and the PDF.
#include "plan/PlanLanguage.h"
#include "plan/TJUnitWriter.h"
#include "plan/TMotionPlot.h"
#include "plan/TResultFiles.h"
#include "plan/TRunReport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTranslator>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

RunResult Fixture()
{
    RunResult run;
    run.Uuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    run.Started = QDateTime(QDate(2026, 5, 4), QTime(8, 0), Qt::UTC);
    run.Finished = run.Started.addSecs(12);
    run.PlanName = "EOL";
    run.PlanFile = "plans/eol.yaml";
    run.PlanHash = QString(64, u'a');
    run.Node = "RS485 /dev/pts/3 01";
    run.Label = "SN<1>";
    run.Result = Verdict::Fail;
    StepResult version;
    version.Index = 1;
    version.Name = "read version";
    version.Kind = "read";
    version.Measures.push_back({"value", -1, {}, "V2.1", {}, {}, {}, "= V2.1", Verdict::Pass});
    StepResult move;
    move.Index = 2;
    move.Name = "move 50";
    move.Kind = "move";
    move.Result = Verdict::Fail;
    move.Measures.push_back({"time", -1, 912.0, "912", "ms", {}, 800.0, "≤ 800 ms", Verdict::Fail});
    move.Measures.push_back({"overshoot", -1, 0.0, "0", "%", {}, 5.0, "≤ 5 %", Verdict::Pass});
    for (int i = 0; i <= 100; ++i)
        move.Samples.push_back({i * 0.01, i < 5 ? 0.0 : 50.0, std::min(50.0, i * 0.6)});
    StepResult lost;
    lost.Index = 3;
    lost.Name = "save";
    lost.Kind = "save";
    lost.Result = Verdict::Error;
    lost.Message = "no reply";
    StepResult skipped;
    skipped.Index = 4;
    skipped.Name = "zero";
    skipped.Kind = "zero";
    skipped.Result = Verdict::Skipped;
    run.Steps = {version, move, lost, skipped};
    return run;
}

TEST(RunReport, JUnitHasOneTestcaseAStepWithMeasuredAgainstLimit)
{
    QXmlStreamReader x(TJUnitWriter::ToXml(Fixture()));
    int cases = 0;
    QStringList failures, errors, skipped;
    QString suiteFailures, labelProperty;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = x.attributes();
        if (x.name() == u"testsuite")
            suiteFailures = a.value("failures").toString() + "/" + a.value("errors").toString() + "/"
                            + a.value("skipped").toString() + "/" + a.value("tests").toString();
        else if (x.name() == u"property" && a.value("name") == u"label")
            labelProperty = a.value("value").toString();
        else if (x.name() == u"testcase")
            ++cases;
        else if (x.name() == u"failure")
            failures << a.value("message").toString();
        else if (x.name() == u"error")
            errors << a.value("message").toString();
        else if (x.name() == u"skipped")
            skipped << a.value("message").toString();
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(cases, 4);
    EXPECT_EQ(suiteFailures, "1/1/1/4");
    EXPECT_EQ(labelProperty, "SN<1>");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("912 ms")) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains("≤ 800 ms")) << failures[0].toStdString();
    EXPECT_EQ(errors, QStringList{"no reply"});
}

TEST(RunReport, MotionCsvHasEveryReport)
{
    const QList<QByteArray> lines = TResultFiles::MotionCsv(Fixture()).split('\n');
    EXPECT_EQ(lines[0], "step,name,time_s,setpoint_pct,position_pct");
    EXPECT_EQ(lines[1], "2,move 50,0.0000,0.0,0.0");
    EXPECT_EQ(lines[101], "2,move 50,1.0000,50.0,50.0");
    EXPECT_EQ(lines.size(), 1 + 101 + 1);
}

TEST(RunReport, PlotShowsPositionAndSetPoint)
{
    const QImage img = TMotionPlot::Draw(Fixture().Steps[1]);
    int blue = 0, red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            blue += c.blue() > c.red() + 40;
            red += c.red() > c.blue() + 40 && c.red() > c.green() + 40;
        }
    EXPECT_GT(blue, 500);
    EXPECT_GT(red, 200);
}

TEST(RunReport, PlotLegendStaysInsideTheFrameInEitherLanguage)
{
    // The legend's right end: left of the frame (x 780 at the default size), along its rows.
    auto inkNearTheFrame = [] {
        const QImage img = TMotionPlot::Draw(Fixture().Steps[1]);
        int dark = 0;
        for (int y = 24; y < 42; ++y)
            for (int x = 772; x < 779; ++x)
                dark += qGray(img.pixel(x, y)) < 160;
        return dark;
    };
    EXPECT_EQ(inkNearTheFrame(), 0) << "zh";
    ASSERT_TRUE(PlanLanguage::Install(*qApp, "en"));
    EXPECT_EQ(inkNearTheFrame(), 0) << "en";
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

TEST(RunReport, HtmlAndPdfAreWrittenWithThePlots)
{
    QTemporaryDir dir;
    // VELDRIN_REPORT_OUT=FOLDER keeps the files to look at.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("VELDRIN_REPORT_OUT"));
    QString why;
    const QString html = dir.filePath("out/SN1.html");
    ASSERT_TRUE(TRunReport::SaveHtml(html, Fixture(), &why)) << why.toStdString();
    EXPECT_TRUE(QImage(dir.filePath("out/SN1-step2.png")).width() > 0);
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("SN&lt;1&gt;"));
    EXPECT_TRUE(text.contains("src=\"SN1-step2.png\""));
    QTextDocument doc;
    doc.setHtml(text);
    EXPECT_TRUE(doc.toPlainText().contains("912 ms"));
    if (!dir.autoRemove()) { // the page as QTextDocument lays it out, to look at
        for (const auto& [name, image] : TRunReport::Plots(Fixture(), "SN1"))
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        doc.setTextWidth(900);
        QImage page(doc.size().toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        doc.drawContents(&p);
        page.save(dir.filePath("page.png"));
    }
    EXPECT_TRUE(doc.toPlainText().contains("≤ 800 ms"));

    const QString pdf = dir.filePath("SN1.pdf");
    ASSERT_TRUE(TRunReport::SavePdf(pdf, Fixture(), &why)) << why.toStdString();
    QFile p(pdf);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    const QByteArray bytes = p.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 20000); // text and a picture
    // A folder that cannot be made: said, nothing claimed.
    EXPECT_FALSE(TRunReport::SavePdf("/proc/none/x.pdf", Fixture(), &why));
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
