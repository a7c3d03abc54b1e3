<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English names of the rules in data/rules.json, kept by hand: the
     rules are data, which lupdate does not read. A rule added there needs
     its English name here (tests/app checks every one). -->
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>RuleNames</name>
    <message>
        <source>Brave 代码缓存</source>
        <translation>Brave code cache</translation>
    </message>
    <message>
        <source>Brave 网页缓存</source>
        <translation>Brave web cache</translation>
    </message>
    <message>
        <source>Chrome 代码缓存</source>
        <translation>Chrome code cache</translation>
    </message>
    <message>
        <source>Chrome 网页缓存</source>
        <translation>Chrome web cache</translation>
    </message>
    <message>
        <source>Edge 代码缓存</source>
        <translation>Edge code cache</translation>
    </message>
    <message>
        <source>Edge 网页缓存</source>
        <translation>Edge web cache</translation>
    </message>
    <message>
        <source>Firefox 缩略图</source>
        <translation>Firefox thumbnails</translation>
    </message>
    <message>
        <source>Firefox 网页缓存</source>
        <translation>Firefox web cache</translation>
    </message>
    <message>
        <source>IE 临时文件</source>
        <translation>IE temporary files</translation>
    </message>
    <message>
        <source>Opera 网页缓存</source>
        <translation>Opera web cache</translation>
    </message>
    <message>
        <source>Vivaldi 网页缓存</source>
        <translation>Vivaldi web cache</translation>
    </message>
    <message>
        <source>Windows 日志文件</source>
        <translation>Windows log files</translation>
    </message>
    <message>
        <source>Windows 更新下载缓存</source>
        <translation>Windows Update cache</translation>
    </message>
    <message>
        <source>回收站</source>
        <translation>Recycle bin</translation>
    </message>
    <message>
        <source>用户临时文件</source>
        <translation>User temporary files</translation>
    </message>
    <message>
        <source>系统临时文件</source>
        <translation>System temporary files</translation>
    </message>
    <message>
        <source>系统预读文件</source>
        <translation>Prefetch files</translation>
    </message>
    <message>
        <source>缩略图缓存</source>
        <translation>Thumbnail cache</translation>
    </message>
    <message>
        <source>错误报告存档</source>
        <translation>Error report archive</translation>
    </message>
</context>
</TS>
