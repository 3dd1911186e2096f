<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>CliLanguage</name>
    <message>
        <source>usage: veldrin-cli [options] %1</source>
        <translation>用法：veldrin-cli [选项] %1</translation>
    </message>
    <message>
        <source>commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>%1 RS485 frames not written to the CAN log %2 (use .csv)</source>
        <translation>%1 个 RS485 帧未写入 CAN 日志 %2（请用 .csv）</translation>
    </message>
    <message>
        <source>log: %1</source>
        <translation>日志：%1</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多余的参数“%1”</translation>
    </message>
    <message>
        <source>missing argument</source>
        <translation>缺少参数</translation>
    </message>
    <message>
        <source>link lost: %1</source>
        <translation>链路中断：%1</translation>
    </message>
    <message>
        <source>one parameter expected</source>
        <translation>需要一个参数</translation>
    </message>
    <message>
        <source>unknown parameter &apos;%1&apos;</source>
        <translation>未知参数“%1”</translation>
    </message>
    <message>
        <source>bit-rate code outside the list of the active link</source>
        <translation>波特率代码不在当前链路的列表中</translation>
    </message>
    <message>
        <source>usage: veldrin-cli [options] COMMAND [ARGS]</source>
        <translation>用法：veldrin-cli [选项] 命令 [参数]</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>未给出命令</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>未知命令“%1”</translation>
    </message>
    <message>
        <source>Tx</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Rx</source>
        <translation>接收</translation>
    </message>
</context>
</TS>
