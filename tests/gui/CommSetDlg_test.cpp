#include "settings/Convert.h"
#include "settings/SettingsFile.h"
#include "settings/TCommSetDlg.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include "tests/support/TempIniFile.h"
#include "tests/support/FormControls.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class CommSetDlgTest : public ::testing::Test {
protected:
    TempIniFile file;
    QString ini = file.Path();

    void Put(const QByteArray& bytes) { ASSERT_TRUE(file.Put(bytes)); }
    QByteArray Get() { return file.Get(); }
    // A dialog over settings loaded from the file, as the main window holds them; each its own.
    std::unique_ptr<TCommSetDlg> Make()
    {
        CommSettings& s = *Loaded.emplace_back(std::make_unique<CommSettings>());
        s.IniFileName = ini;
        LoadSettingsFile(s);
        return std::make_unique<TCommSetDlg>(s);
    }
    std::vector<std::unique_ptr<CommSettings>> Loaded;
    static bool Shown(QWidget* w) { return !w->isHidden(); }
    // What the user does in a showing, ended with OK; the caller then runs SaveSettings.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(CommSetDlgTest, LayoutCaptionsAndTabOrder)
{
    auto d = Make();
    EXPECT_EQ(d->windowTitle(), "通信设置");
    // Taller than the original by the reply time-out's row.
    EXPECT_EQ(d->size(), QSize(456, 256));
    EXPECT_EQ(d->minimumSize(), d->maximumSize());
    EXPECT_EQ(d->font().pixelSize(), 13);
    struct Place {
        QWidget* w;
        QRect rect;
        QString caption;
    };
    const Place places[] = {
        {Controls(*d).SerialCheck, {24, 24, 73, 17}, "RS485"},
        {Controls(*d).CANCheck, {24, 48, 73, 17}, "CAN"},
        {Controls(*d).PortSel, {104, 24, 185, 21}, ""}, // wider, for device paths
        {Controls(*d).ExtCheck, {104, 48, 73, 17}, "扩展帧"},
        {Controls(*d).SerialBaudSel, {104, 72, 97, 21}, ""},
        {Controls(*d).CANBaudSel, {104, 72, 97, 21}, ""},
        {Controls(*d).CommNodeEdit, {104, 104, 97, 21}, ""},
        {Controls(*d).CardCheck, {104, 144, 97, 17}, "使用适配卡"},
        {Controls(*d).OkBtn, {304, 19, 97, 28}, "确定(&O)"},
        {Controls(*d).CancelBtn, {304, 69, 97, 28}, "取消(&C)"},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.w->geometry(), p.rect) << p.w->metaObject()->className();
        if (auto* b = qobject_cast<QAbstractButton*>(p.w)) {
            EXPECT_EQ(b->text(), p.caption);
        }
    }
    EXPECT_EQ(Controls(*d).Label1->pos(), QPoint(24, 80));
    EXPECT_EQ(Controls(*d).Label1->text(), "波特率：");
    EXPECT_EQ(Controls(*d).Label2->pos(), QPoint(24, 112));
    EXPECT_EQ(Controls(*d).Label2->text(), "节点号：");
    EXPECT_EQ(Controls(*d).CommNodeEdit->maxLength(), 3);
    EXPECT_TRUE(Controls(*d).PortSel->isEditable()); // a device path may be typed
    EXPECT_FALSE(Controls(*d).SerialBaudSel->isEditable());
    EXPECT_FALSE(Controls(*d).CANBaudSel->isEditable());
    // The added boxes sit clear of every original control and of each other.
    for (QWidget* added : {static_cast<QWidget*>(Controls(*d).CanDeviceSel),
                           static_cast<QWidget*>(Controls(*d).CanDeviceLabel),
                           static_cast<QWidget*>(Controls(*d).ReplyTimeoutEdit),
                           static_cast<QWidget*>(Controls(*d).ReplyTimeoutLabel)}) {
        for (const Place& p : places)
            EXPECT_FALSE(added->geometry().intersects(p.rect)) << added->objectName().toStdString();
        EXPECT_TRUE(d->rect().contains(added->geometry()));
    }
    EXPECT_FALSE(Controls(*d).CanDeviceSel->geometry().intersects(
        Controls(*d).ReplyTimeoutEdit->geometry()));

    const QWidget* order[] = {Controls(*d).SerialCheck,   Controls(*d).PortSel,
                              Controls(*d).CANCheck,      Controls(*d).ExtCheck,
                              Controls(*d).SerialBaudSel, Controls(*d).CANBaudSel,
                              Controls(*d).CommNodeEdit,  Controls(*d).CardCheck,
                              Controls(*d).OkBtn,         Controls(*d).CancelBtn};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        // Skip labels and a combo's inner widgets, which take no tab focus of their own.
        while (!(next->focusPolicy() & Qt::TabFocus) || next->focusProxy()
               || next->parentWidget() != d.get())
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(CommSetDlgTest, NoFileShowsRs485WithNothingSelected)
{
    auto d = Make();
    EXPECT_EQ(d->Settings().IniFileName, ini);
    EXPECT_TRUE(Controls(*d).SerialCheck->isChecked());
    EXPECT_FALSE(Controls(*d).CANCheck->isChecked());
    EXPECT_TRUE(Shown(Controls(*d).SerialBaudSel));
    EXPECT_FALSE(Shown(Controls(*d).CANBaudSel));
    EXPECT_FALSE(Shown(Controls(*d).CanDeviceSel));
    EXPECT_EQ(Controls(*d).PortSel->currentIndex(), -1);
    EXPECT_EQ(Controls(*d).SerialBaudSel->currentIndex(), -1);
    EXPECT_EQ(Controls(*d).CANBaudSel->currentIndex(), -1);
    EXPECT_EQ(Controls(*d).CommNodeEdit->text(), "00");
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first << Controls(*d).PortSel->itemText(i);
    EXPECT_EQ(first, QStringList({"COM1", "COM2", "COM3", "COM4"}));

    // OK with nothing picked stores the lists' defaults and port 0.
    d->SaveSettings();
    EXPECT_EQ(d->Settings().PortNo, 0);
    EXPECT_EQ(d->Settings().SerialBaud, 115200);
    EXPECT_EQ(d->Settings().CANBaud, 250000);
}

TEST_F(CommSetDlgTest, FileValuesAsShownAndTakenBack)
{
    Put("[Set]\nIsCard=1\nIsCAN=1\nIsExt=1\nPortNo=7\nSerialBaud=500000\nCANBaud=0x7A120\n"
        "NodeAddr=37\n[Timer]\nPWM1=-500\n");
    auto d = Make();
    EXPECT_TRUE(Controls(*d).CANCheck->isChecked());
    EXPECT_TRUE(Controls(*d).ExtCheck->isChecked());
    EXPECT_TRUE(Controls(*d).CardCheck->isChecked());
    EXPECT_TRUE(Shown(Controls(*d).CANBaudSel));
    EXPECT_FALSE(Shown(Controls(*d).SerialBaudSel));
    EXPECT_FALSE(Shown(Controls(*d).CanDeviceSel)); // the card carries CAN, no CAN device in use
    EXPECT_EQ(Controls(*d).PortSel->currentIndex(), -1);
    EXPECT_EQ(Controls(*d).CANBaudSel->currentText(), "500k");
    EXPECT_EQ(Controls(*d).SerialBaudSel->currentText(), "256k"); // a CAN rate lands on position 5
    EXPECT_EQ(Controls(*d).CommNodeEdit->text(), "25");

    d->SaveSettings();
    const CommSettings& s = d->Settings();
    EXPECT_EQ(s.PortNo, 0);
    EXPECT_EQ(s.SerialBaud, 256000);
    EXPECT_EQ(s.CANBaud, 500000);
    EXPECT_EQ(s.NodeAddr, 37);
    EXPECT_EQ(s.PWM1, -500);
    const QByteArray file = Get();
    EXPECT_TRUE(file.contains("NodeAddr=37\n")) << file.constData();
    EXPECT_TRUE(file.contains("PWM1=-500\n"));
    EXPECT_FALSE(file.contains("CanPlugin")); // the untouched device adds no keys
}

TEST_F(CommSetDlgTest, NodeNumberIsHexCutToEightBits)
{
    auto d = Make();
    struct Case {
        const char* typed;
        const char* shown; // as the box holds it: upper case, three characters at most
        int addr;
    };
    const Case cases[] = {{"1ff", "1FF", 255}, {"100", "100", 0}, {"7", "7", 7},
                          {"abcd", "ABC", 0xBC}, {"25", "25", 0x25}};
    for (const Case& c : cases) {
        Type(Controls(*d).CommNodeEdit, c.typed);
        EXPECT_EQ(Controls(*d).CommNodeEdit->text(), c.shown);
        d->TakeSettings();
        EXPECT_EQ(d->Settings().NodeAddr, c.addr) << c.typed;
    }
    d->TakeSettings(); // 25 typed ...
    d->show();         // ... shows as two digits at the next showing
    Type(Controls(*d).CommNodeEdit, "7");
    d->TakeSettings();
    d->hide();
    d->show();
    EXPECT_EQ(Controls(*d).CommNodeEdit->text(), "07");
}

TEST_F(CommSetDlgTest, BadNodeNumberThrowsAfterTheOtherSteps)
{
    Put("[Set]\nNodeAddr=9\nPortNo=1\n");
    const QByteArray before = Get();
    auto d = Make();
    for (const char* typed : {"", "XYZ", "G"}) {
        Controls(*d).CANCheck->click();
        Controls(*d).PortSel->setCurrentIndex(2);
        Type(Controls(*d).CommNodeEdit, typed);
        try {
            d->SaveSettings();
            ADD_FAILURE() << typed;
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.Message(), QString("'$%1' is not a valid integer value").arg(typed));
        }
        EXPECT_TRUE(d->Settings().IsCAN);
        EXPECT_EQ(d->Settings().PortNo, 3);
        EXPECT_EQ(d->Settings().NodeAddr, 9);
        EXPECT_EQ(Get(), before); // nothing written
    }
}

TEST_F(CommSetDlgTest, ListSwitchingKeepsBothChoices)
{
    auto d = Make();
    d->show();
    Controls(*d).SerialBaudSel->setCurrentIndex(2);
    QTest::mouseClick(Controls(*d).CANCheck, Qt::LeftButton);
    EXPECT_TRUE(Controls(*d).CANBaudSel->isVisible());
    EXPECT_FALSE(Controls(*d).SerialBaudSel->isVisible());
    EXPECT_TRUE(Controls(*d).CanDeviceSel->isVisible());
    Controls(*d).CANBaudSel->setCurrentIndex(13);
    QTest::mouseClick(Controls(*d).CardCheck, Qt::LeftButton);
    EXPECT_FALSE(Controls(*d).CanDeviceSel->isVisible());
    QTest::mouseClick(Controls(*d).SerialCheck, Qt::LeftButton);
    EXPECT_TRUE(Controls(*d).SerialBaudSel->isVisible());
    EXPECT_FALSE(Controls(*d).CANBaudSel->isVisible());
    EXPECT_EQ(Controls(*d).CANBaudSel->currentIndex(), 13);
    Controls(*d).OkBtn->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    d->SaveSettings();
    EXPECT_FALSE(d->Settings().IsCAN);
    EXPECT_EQ(d->Settings().SerialBaud, 38400);
    EXPECT_EQ(d->Settings().CANBaud, 666000);
}

TEST_F(CommSetDlgTest, CancelThenShowRestoresTheSettings)
{
    Put("[Set]\nIsCAN=0\nPortNo=2\nSerialBaud=9600\nNodeAddr=18\n");
    auto d = Make();
    d->show();
    Controls(*d).CANCheck->click();
    Controls(*d).ExtCheck->click();
    Controls(*d).PortSel->setCurrentIndex(0);
    Type(Controls(*d).CommNodeEdit, "77");
    Controls(*d).CancelBtn->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Settings().IsCAN); // the dialog itself changes no setting
    d->show();
    EXPECT_TRUE(Controls(*d).SerialCheck->isChecked());
    EXPECT_FALSE(Controls(*d).ExtCheck->isChecked());
    EXPECT_EQ(Controls(*d).PortSel->currentText(), "COM2");
    EXPECT_EQ(Controls(*d).SerialBaudSel->currentText(), "9600");
    EXPECT_EQ(Controls(*d).CommNodeEdit->text(), "12");
    EXPECT_TRUE(Controls(*d).SerialBaudSel->isVisible());
    EXPECT_FALSE(Controls(*d).ExtCheck->isVisible()); // extended frames are CAN only
    Controls(*d).CANCheck->click();
    EXPECT_TRUE(Controls(*d).ExtCheck->isVisible());
}

TEST_F(CommSetDlgTest, PortChoicesSetNumberOrDevicePath)
{
    Put("[Set]\nPortNo=2\nPortName=/dev/ttyNOSUCH7\n");
    auto d = Make();
    EXPECT_EQ(Controls(*d).PortSel->currentText(), "/dev/ttyNOSUCH7"); // added though not present
    EXPECT_GE(Controls(*d).PortSel->currentIndex(), 4);
    d->TakeSettings();
    EXPECT_EQ(d->Settings().PortName, "/dev/ttyNOSUCH7");
    EXPECT_EQ(d->Settings().PortNo, 2);

    Controls(*d).PortSel->setCurrentIndex(2); // COM3
    d->SaveSettings();
    EXPECT_EQ(d->Settings().PortNo, 3);
    EXPECT_TRUE(d->Settings().PortName.isEmpty());
    EXPECT_TRUE(Get().contains("PortName=\n")); // cleared in the file, so COM3 wins there too
}

TEST_F(CommSetDlgTest, CanDeviceIsStoredAsPluginAndInterface)
{
    Put("[Set]\nIsCAN=1\n");
    auto d = Make();
    EXPECT_TRUE(Shown(Controls(*d).CanDeviceSel));
    EXPECT_EQ(Controls(*d).CanDeviceSel->currentText(), "socketcan:can0");
    EXPECT_GE(Controls(*d).CanDeviceSel->findText("virtualcan:can0"), 0);
    Controls(*d).CanDeviceSel->setEditText("virtualcan:tcp://127.0.0.1:41234/can0");
    d->SaveSettings();
    EXPECT_EQ(d->Settings().CanPlugin, "virtualcan");
    EXPECT_EQ(d->Settings().CanInterface, "tcp://127.0.0.1:41234/can0");
    auto again = Make(); // read back from the file
    EXPECT_EQ(Controls(*again).CanDeviceSel->currentText(),
              "virtualcan:tcp://127.0.0.1:41234/can0");
}

TEST_F(CommSetDlgTest, LanguageIsWrittenOnlyOnceChosen)
{
    Put("[Set]\nIsCAN=0\n");
    auto d = Make();
    // The choice sits clear of the original controls, inside the dialog.
    for (QWidget* w : {static_cast<QWidget*>(Controls(*d).LanguageSel),
                       static_cast<QWidget*>(Controls(*d).LanguageLabel)}) {
        EXPECT_TRUE(d->rect().contains(w->geometry()));
        for (QWidget* other : {static_cast<QWidget*>(Controls(*d).CardCheck),
                               static_cast<QWidget*>(Controls(*d).CommNodeEdit),
                               static_cast<QWidget*>(Controls(*d).CanDeviceSel),
                               static_cast<QWidget*>(Controls(*d).CancelBtn)})
            EXPECT_FALSE(w->geometry().intersects(other->geometry()));
    }
    EXPECT_EQ(Controls(*d).LanguageSel->currentData().toString(), "zh");
    d->SaveSettings();
    EXPECT_FALSE(Get().contains("Language"));

    struct Case {
        const char* choice;
        const char* line;
    };
    for (const Case c : {Case{"en", "Language=en"}, Case{"system", "Language=system"},
                         Case{"zh", "Language=zh"}}) {
        Controls(*d).LanguageSel->setCurrentIndex(
            Controls(*d).LanguageSel->findData(QString::fromLatin1(c.choice)));
        d->SaveSettings();
        EXPECT_TRUE(Get().contains(c.line)) << c.choice;
        auto again = Make();
        EXPECT_EQ(Controls(*again).LanguageSel->currentData().toString(), c.choice);
    }
}

TEST_F(CommSetDlgTest, FillBaudListFollowsTheSettingNotTheRadioButton)
{
    Put("[Set]\nIsCAN=1\nCANBaud=125000\nSerialBaud=57600\n");
    auto d = Make();
    QComboBox target;
    target.addItem("old");
    Controls(*d).SerialCheck->click(); // not yet taken
    d->FillBaudList(&target);
    EXPECT_EQ(target.count(), 14);
    EXPECT_EQ(target.currentText(), "125k");
    d->TakeSettings();
    d->FillBaudList(&target);
    EXPECT_EQ(target.count(), 8);
    EXPECT_EQ(target.currentText(), "57.6k");
}

TEST_F(CommSetDlgTest, UnwritableFileThrowsWithItsName)
{
    QFile blocker(file.FilePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CommSettings settings;
    settings.IniFileName = file.FilePath("file") + "/VeldrinE.INI";
    TCommSetDlg d(settings);
    try {
        d.SaveCurrentSettings();
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_TRUE(e.Message().startsWith("Error writing " + d.Settings().IniFileName))
            << e.Message().toStdString();
    }
}

// A device path is typed into the port box; COMn typed is the port number; a path used
// once stays offered after a COM port was chosen.
TEST_F(CommSetDlgTest, PortBoxTakesATypedPathAndKeepsItOffered)
{
    Put("[Set]\nPortNo=1\n");
    auto d = Make();
    struct Case {
        const char* Typed;
        uint16_t PortNo;
        const char* PortName;
    };
    const Case cases[] = {
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", 1,
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
        {"com3", 3, ""},
        {" /tmp/veldrin-node-link ", 3, "/tmp/veldrin-node-link"},
        {"COM12", 12, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        d->show();
        Controls(*d).PortSel->setEditText(QString::fromUtf8(c.Typed));
        d->SaveSettings();
        d->hide();
        EXPECT_EQ(d->Settings().PortNo, c.PortNo) << c.Typed;
        EXPECT_EQ(d->Settings().PortName, QString::fromUtf8(c.PortName)) << c.Typed;
        auto again = Make(); // as the file has it
        EXPECT_EQ(again->Settings().PortName, QString::fromUtf8(c.PortName)) << c.Typed;
    }
    // Shown again after COM3 and the others: both paths are still in the list, in full.
    d->show();
    for (const char* path : {cases[0].PortName, cases[2].PortName})
        EXPECT_GE(Controls(*d).PortSel->findText(QString::fromUtf8(path)), 4) << path;
    EXPECT_GE(Controls(*d).PortSel->view()->minimumWidth(),
              Controls(*d).PortSel->fontMetrics().horizontalAdvance(
                  QString::fromUtf8(cases[0].PortName)));
    Controls(*d).PortSel->setCurrentIndex(
        Controls(*d).PortSel->findText(QString::fromUtf8(cases[0].PortName)));
    EXPECT_TRUE(Controls(*d).PortSel->toolTip().startsWith(QString::fromUtf8(cases[0].PortName)));
    d->hide();
}

// Where the machine has them, the adapters are offered under their lasting names.
TEST_F(CommSetDlgTest, PortListOffersTheLastingNamesOfAdapters)
{
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    const QFileInfoList links = byId.entryInfoList(QDir::System | QDir::Files);
    auto d = Make();
    for (const QFileInfo& link : links)
        EXPECT_GE(Controls(*d).PortSel->findText(link.absoluteFilePath()), 4)
            << link.absoluteFilePath().toStdString();
    if (links.isEmpty())
        GTEST_SKIP() << "no serial adapter on this machine";
}

TEST_F(CommSetDlgTest, ReplyTimeoutIsShownAndWrittenOnlyOnceChanged)
{
    Put("[Set]\nIsCAN=0\n");
    auto d = Make();
    EXPECT_EQ(Controls(*d).ReplyTimeoutEdit->value(), 200);
    EXPECT_EQ(Controls(*d).ReplyTimeoutEdit->minimum(), 10);
    EXPECT_EQ(Controls(*d).ReplyTimeoutEdit->maximum(), 10000);
    d->SaveSettings();
    EXPECT_FALSE(Get().contains("ReplyTimeout"));
    EXPECT_EQ(d->Settings().ReplyTimeoutMs(), 200);

    Controls(*d).ReplyTimeoutEdit->setValue(600);
    d->SaveSettings();
    EXPECT_TRUE(Get().contains("ReplyTimeout=600\n"));
    EXPECT_EQ(d->Settings().ReplyTimeoutMs(), 600);
    auto again = Make();
    EXPECT_EQ(Controls(*again).ReplyTimeoutEdit->value(), 600);
}

// A network serial server instead of the local port: ticked, the address is taken and the port
// box rests; a typed address that names no server is refused with the text, changing nothing.
TEST_F(CommSetDlgTest, NetworkServerIsChosenWithItsAddress)
{
    Put("[Set]\nIsCAN=0\nPortNo=2\nSerialBaud=115200\nNodeAddr=1\n");
    auto d = Make();
    auto* tcp = d->findChild<QCheckBox*>("TcpCheck");
    auto* address = d->findChild<QLineEdit*>("TcpAddressEdit");
    auto* port = d->findChild<QComboBox*>("PortSel");
    ASSERT_TRUE(tcp && address && port);
    EXPECT_FALSE(tcp->isChecked());
    EXPECT_FALSE(address->isEnabled());
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(tcp->text(), "网络串口");

    tcp->setChecked(true);
    EXPECT_TRUE(address->isEnabled());
    EXPECT_FALSE(port->isEnabled());
    Type(address, " 192.168.1.200:4001 ");
    d->SaveSettings();
    EXPECT_TRUE(d->Settings().IsTcp);
    EXPECT_EQ(d->Settings().TcpAddress(), "192.168.1.200:4001");
    EXPECT_TRUE(Get().contains("IsTcp=1\nTcpHost=192.168.1.200\nTcpPort=4001\n")) << Get().toStdString();
    EXPECT_EQ(d->Settings().PortNo, 2); // the local port stays for the way back

    auto again = Make();
    EXPECT_TRUE(again->findChild<QCheckBox*>("TcpCheck")->isChecked());
    EXPECT_EQ(again->findChild<QLineEdit*>("TcpAddressEdit")->text(), "192.168.1.200:4001");

    for (const char* bad : {"192.168.1.200", "192.168.1.200:0", "host:70000", ":4001", "two words:23", ""}) {
        Type(address, bad);
        const QByteArray before = Get();
        try {
            d->SaveSettings();
            ADD_FAILURE() << "taken: " << bad;
        } catch (const UserError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("主机:端口")) << e.what();
        }
        EXPECT_EQ(Get(), before) << bad;
        EXPECT_EQ(d->Settings().TcpAddress(), "192.168.1.200:4001") << bad;
    }

    // Unticked, the local port is back and the address is kept for the next time.
    Type(address, "192.168.1.200:4001");
    tcp->setChecked(false);
    d->SaveSettings();
    EXPECT_FALSE(d->Settings().IsTcp);
    EXPECT_EQ(d->Settings().TcpHost, "192.168.1.200");
    EXPECT_TRUE(Get().contains("IsTcp=0\n"));

    // CAN straight on a CAN device has no serial line to carry.
    auto* can = d->findChild<QRadioButton*>("CANCheck");
    auto* card = d->findChild<QCheckBox*>("CardCheck");
    can->setChecked(true);
    card->setChecked(false);
    EXPECT_FALSE(Shown(tcp));
    EXPECT_FALSE(Shown(address));
    card->setChecked(true);
    EXPECT_TRUE(Shown(tcp));
}

} // namespace
