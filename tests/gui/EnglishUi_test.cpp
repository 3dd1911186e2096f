#include "app/AppLanguage.h"
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/TempIniFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTranslator>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

bool HasCjk(const QString& text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// Every text a window shows: captions, titles, tabs, list entries, tips, column heads.
QStringList TextsOf(QWidget* window)
{
    QStringList texts{window->windowTitle(), window->toolTip()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->windowTitle();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            texts << e->text() << e->placeholderText();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        if (auto* v = qobject_cast<QTableView*>(w))
            for (int i = 0; i < v->model()->columnCount(); ++i)
                texts << v->model()->headerData(i, Qt::Horizontal).toString();
    }
    return texts;
}

// A caption that needs more room than its control has is cut off on screen.
void ExpectCaptionsFit(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The style sheet pads push buttons by 8 px on each side inside a 1 px border.
            const int need = b->fontMetrics().horizontalAdvance(b->text().remove(u'&')) + 18;
            EXPECT_LE(need, b->width()) << b->text().toStdString();
        } else if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)
                   || qobject_cast<QRadioButton*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        }
    }
}

class EnglishUi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AppLanguage::Install(*qApp, QStringLiteral("en"))); }
    void TearDown() override
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    TempIniFile file;
};

TEST_F(EnglishUi, NoWindowShowsChineseAndCaptionsFit)
{
    TMainForm form(file.Path());
    TRecForm rec(&form);
    rec.AddRecord(true, false, 0, false, 2, reinterpret_cast<const uint8_t*>("\x40\x01"));
    form.show();
    form.GetCommSetDlg()->show();
    rec.show();
    form.PlotForm()->AddPosition(0, 100);
    form.PlotForm()->AddSetpoint(0, 120);
    form.PlotForm()->show();
    QApplication::processEvents();

    for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.GetCommSetDlg()),
                            static_cast<QWidget*>(&rec), static_cast<QWidget*>(form.PlotForm())}) {
        for (const QString& text : TextsOf(window))
            EXPECT_FALSE(HasCjk(text)) << window->metaObject()->className() << ": "
                                       << text.toStdString();
        ExpectCaptionsFit(window);
    }
    for (int i = 0; i < rec.Model()->rowCount(); ++i)
        for (int c = 0; c < rec.Model()->columnCount(); ++c)
            EXPECT_FALSE(HasCjk(rec.Model()->index(i, c).data().toString()));
    QChart* chart = form.PlotForm()->Chart;
    QStringList chartTexts{chart->title()};
    for (QAbstractSeries* s : chart->series())
        chartTexts << s->name();
    for (QAbstractAxis* a : chart->axes())
        chartTexts << a->titleText();
    for (const QString& text : chartTexts)
        EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    // Each tab's captions fit too, not only the first one's.
    for (int i = 1; i < form.PWMPage->count(); ++i) {
        form.PWMPage->setCurrentIndex(i);
        QApplication::processEvents();
        ExpectCaptionsFit(form.PWMPage->currentWidget());
    }
}

TEST_F(EnglishUi, ChineseReturnsWithoutTheCatalogue)
{
    TearDown();
    TMainForm form(file.Path());
    EXPECT_EQ(form.CmdGroup->title(), QStringLiteral("手动命令"));
    EXPECT_EQ(form.ReadNodeBtn->text(), QStringLiteral("读"));
    EXPECT_EQ(form.GetCommSetDlg()->OkBtn->text(), QStringLiteral("确定(&O)"));
}

TEST(AppLanguageResolve, Cases)
{
    struct Case {
        const char* option;
        const char* setting;
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", "en_US", "zh"},          // neither says: Chinese, as always
        {"", "en", "zh_CN", "en"},        // the file's choice
        {"", " EN ", "zh_CN", "en"},      // as typed by hand
        {"", "fr", "en_US", "zh"},        // a value this version does not know
        {"zh", "en", "en_US", "zh"},      // the command line wins
        {"en", "zh", "zh_CN", "en"},
        {"system", "zh", "en_GB", "en"},  // the locale's
        {"system", "", "zh_TW", "zh"},
        {"", "system", "de_DE", "en"},
        {"", "system", "zh_CN", "zh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLanguage::Resolve(QString::fromLatin1(c.option), QString::fromLatin1(c.setting),
                                       QString::fromLatin1(c.locale)),
                  QString::fromLatin1(c.expected))
            << c.option << "/" << c.setting << "/" << c.locale;
}

} // namespace
