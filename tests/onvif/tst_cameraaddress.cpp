// Which addresses are asked: those that people type, and those that cameras report.

#include "onvif/CameraAddress.h"

#include <QTest>

class TestCameraAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typed_data();
    void typed();
    void refused_data();
    void refused();
    void reported_data();
    void reported();
};

void TestCameraAddress::typed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("host") << "10.0.0.5"
                          << "http://10.0.0.5/onvif/device_service";
    QTest::newRow("name and port") << " camera.local:8080 "
                                   << "http://camera.local:8080/onvif/device_service";
    QTest::newRow("IPv6") << "fd00::5"
                          << "http://[fd00::5]/onvif/device_service";
    QTest::newRow("IPv6 and port") << "[fd00::5]:81"
                                   << "http://[fd00::5]:81/onvif/device_service";
    QTest::newRow("https") << "https://10.0.0.5"
                           << "https://10.0.0.5/onvif/device_service";
    QTest::newRow("path") << "http://10.0.0.5:81/onvif/x?y=1"
                          << "http://10.0.0.5:81/onvif/x?y=1";
}

void TestCameraAddress::typed()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QString error;
    const auto address = CameraAddress::deviceService(text, &error);
    QVERIFY2(address, qPrintable(error));
    QCOMPARE(address->toString(), url);
    QCOMPARE(error, QString());
}

void TestCameraAddress::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("nothing") << ""
                             << "host:port";
    QTest::newRow("another scheme") << "ftp://10.0.0.5"
                                    << "host:port";
    QTest::newRow("a stream") << "rtsp://10.0.0.5/live"
                              << "host:port";
    QTest::newRow("a file") << "file:///etc/passwd"
                            << "host:port";
    QTest::newRow("no host") << "http:///x"
                             << "host:port";
    QTest::newRow("port 0") << "10.0.0.5:0"
                            << "host:port";
    QTest::newRow("a large port") << "10.0.0.5:70000"
                                  << "host:port";
    QTest::newRow("blanks") << "10.0.0.5 now"
                            << "host:port";
    QTest::newRow("long") << QString(3000, 'a') << "host:port";
    QTest::newRow("a login") << "http://anna:geheim@10.0.0.5/"
                             << "given apart";
    QTest::newRow("a login without a scheme") << "anna:geheim@10.0.0.5"
                                              << "given apart";
}

void TestCameraAddress::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!CameraAddress::deviceService(text, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QVERIFY(!error.contains("geheim"));
}

void TestCameraAddress::reported_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url"); // empty when it is refused
    const QString far = "http://198.51.100.7:8080/onvif/device_service";
    const QString name = "http://gate.example:8080/onvif/device_service";
    const QString secure = "https://10.0.0.5/onvif/device_service";
    using namespace CameraAddress;
    const auto row = [](const char* title, const QString& device, Purpose purpose, const QString& address,
                        const QString& url) {
        QTest::newRow(title) << device << int(purpose) << address << url;
    };
    row("its own", far, Service, "http://198.51.100.7:9000/media?a=b", "http://198.51.100.7:9000/media?a=b");
    row("its own name", name, Service, "http://GATE.example/media", "http://gate.example/media");
    row("behind NAT", far, Service, "http://192.168.1.64/media", "http://198.51.100.7:8080/media");
    row("behind NAT, by name", name, Service, "http://10.1.2.3:80/media", "http://gate.example:8080/media");
    row("unspecified", far, Service, "http://0.0.0.0/media", "http://198.51.100.7:8080/media");
    row("loopback", far, Service, "http://127.0.0.1/media", "http://198.51.100.7:8080/media");
    row("link-local", far, Service, "http://[fe80::1]/media", "http://198.51.100.7:8080/media");
    row("a stream behind NAT", far, Stream, "rtsp://192.168.1.64:554/live", "rtsp://198.51.100.7:554/live");
    row("a stream", far, Stream, "rtsps://198.51.100.7/live?x=1", "rtsps://198.51.100.7/live?x=1");
    row("a stream with a login", far, Stream, "rtsp://anna:geheim@198.51.100.7/live",
        "rtsp://198.51.100.7/live");
    row("a still", far, Snapshot, " http://192.168.1.64/still.jpg\n", "http://198.51.100.7:8080/still.jpg");
    row("a weaker scheme", secure, Service, "http://10.0.0.5:80/media", "https://10.0.0.5/media");
    row("somebody else", far, Service, "http://203.0.113.9/media", "");
    row("somebody else by name", far, Service, "http://bank.example/media", "");
    row("a stream of somebody else", far, Stream, "rtsp://203.0.113.9/live", "");
    row("a file", far, Snapshot, "file:///etc/passwd", "");
    row("http for a stream", far, Stream, "http://198.51.100.7/live", "");
    row("rtsp for a still", far, Snapshot, "rtsp://198.51.100.7/live", "");
    row("a path", far, Service, "/media", "");
    row("nothing", far, Service, "", "");
    row("port 0", far, Service, "http://198.51.100.7:0/", "");
    row("long", far, Service, "http://198.51.100.7/" + QString(3000, 'x'), "");
}

void TestCameraAddress::reported()
{
    QFETCH(QString, device);
    QFETCH(int, purpose);
    QFETCH(QString, address);
    QFETCH(QString, url);
    const auto taken =
        CameraAddress::reported(address, QUrl(device), static_cast<CameraAddress::Purpose>(purpose));
    QCOMPARE(taken.value_or(QUrl()).toString(), url);
}

QTEST_GUILESS_MAIN(TestCameraAddress)
#include "tst_cameraaddress.moc"
